#include "store/gateway/EventLookupHints.h"

#include "links/storage/RecoverableJSONFile.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"
#include "store/gateway/EventLinkIdentity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSet>

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

const QString fileName = u"event-lookup-hints-v1.json"_s;
constexpr double startLimitSeconds = 1e12;

using State = EventLookupHints::State;
using Hint = EventLookupHints::Hint;

bool hasValidStart(const Hint &hint)
{
    const double seconds = hint.start.unixSeconds();
    return std::isfinite(seconds) && std::fabs(seconds) < startLimitSeconds;
}

bool isIdentityText(const QString &key)
{
    return EventLinkIdentity::fromEncoded(key).has_value();
}

Result<Hint, JsonDecodeError> decodeHint(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    Hint hint;
    hint.nativeIdentifier = reader.optionalString("nativeIdentifier"_L1);
    hint.start = Date(reader.number("start"_L1));
    return reader.result(hint);
}

Result<QList<Hint>, JsonDecodeError> decodeHints(const QJsonValue &value, const QString &path)
{
    if (!value.isArray())
        return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, path, u"Expected an array."_s}};
    QList<Hint> hints;
    const QJsonArray array = value.toArray();
    for (qsizetype index = 0; index < array.size(); ++index) {
        auto hint = decodeHint(array.at(index), u"%1[%2]"_s.arg(path).arg(index));
        if (!hint)
            return Failure{hint.error()};
        hints.append(hint.value());
    }
    return hints;
}

Result<QMap<QString, QList<Hint>>, JsonDecodeError> decodeValues(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, path, u"Expected an object."_s}};
    QMap<QString, QList<Hint>> values;
    const QJsonObject object = value.toObject();
    for (auto member = object.begin(); member != object.end(); ++member) {
        auto hints = decodeHints(member.value(), path + u'.' + member.key());
        if (!hints)
            return Failure{hints.error()};
        values.insert(member.key(), hints.value());
    }
    return values;
}

Result<State, JsonDecodeError> decodeDocument(const QJsonValue &document)
{
    JsonObjectReader reader(document);
    State state;
    const qint64 version = reader.integer("version"_L1);
    state.version = int(version);
    if (version != state.version)
        reader.failDataCorrupted("version"_L1, u"The version does not fit."_s);
    state.values = reader.value<QMap<QString, QList<Hint>>>("values"_L1, decodeValues);
    state.order = reader.strings("order"_L1);
    return reader.result(state);
}

Result<State, JsonDecodeError> decodeState(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{JsonDecodeError{JsonDecodeError::Kind::DataCorrupted, {}, error.errorString()}};
    return decodeDocument(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
}

// Whether a document that decodes holds no member a save would not write for what it decodes
// to: none but the three of the root, and in each hint its start and, when it has one, its
// native identifier (a null one is not written).
bool holdsOnlyWrittenMembers(const QJsonObject &root)
{
    if (root.size() != 3)
        return false;
    const QJsonObject values = root.value("values"_L1).toObject();
    for (auto entry = values.begin(); entry != values.end(); ++entry) {
        const QJsonArray hints = entry.value().toArray();
        for (const QJsonValue &hint : hints) {
            const QJsonObject members = hint.toObject();
            if (members.size() != (members.value("nativeIdentifier"_L1).isString() ? 2 : 1))
                return false;
        }
    }
    return true;
}

// What a load read: the state, and whether the file holds exactly what a save writes for it.
struct Stored {
    State state;
    bool writtenForm = false;
};

// A file is read with one parse. One in the written form keeps to the JSON grammar (which Qt's
// parser alone does not hold it to) and holds only the members a save writes; any other file
// that decodes is read as Qt reads it, and is not taken.
Result<Stored, JsonDecodeError> decodeStored(const QByteArray &bytes)
{
    const auto strict = parseStrictJson(bytes);
    if (!strict || !strict->isObject()) {
        auto state = decodeState(bytes);
        if (!state)
            return Failure{state.error()};
        return Stored{std::move(state).value(), false};
    }
    auto state = decodeDocument(*strict);
    if (!state)
        return Failure{state.error()};
    return Stored{std::move(state).value(), holdsOnlyWrittenMembers(strict->toObject())};
}

QByteArray encodeState(const State &state)
{
    QJsonObject values;
    for (auto entry = state.values.begin(); entry != state.values.end(); ++entry) {
        QJsonArray hints;
        for (const Hint &hint : entry.value()) {
            QJsonObject object{{"start"_L1, hint.start.secondsSinceReference()}};
            if (hint.nativeIdentifier)
                object.insert("nativeIdentifier"_L1, *hint.nativeIdentifier);
            hints.append(object);
        }
        values.insert(entry.key(), hints);
    }
    const QJsonObject root{
        {"version"_L1, state.version},
        {"values"_L1, values},
        {"order"_L1, QJsonArray::fromStringList(state.order)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

const RecoverableJSONFile::Codec<State> codec{
    [](const QByteArray &bytes) -> Result<State, RecoverableJSONFile::DecodeFailure> {
        auto state = decodeState(bytes);
        if (!state)
            return Failure{RecoverableJSONFile::DecodeFailure::damaged(state.error().detail)};
        return state.value();
    },
    [](const State &state) -> Result<QByteArray, QString> { return encodeState(state); },
};

// Only loads read with it: a save writes a state with `codec`.
const RecoverableJSONFile::Codec<Stored> storedCodec{
    [](const QByteArray &bytes) -> Result<Stored, RecoverableJSONFile::DecodeFailure> {
        auto stored = decodeStored(bytes);
        if (!stored)
            return Failure{RecoverableJSONFile::DecodeFailure::damaged(stored.error().detail)};
        return std::move(stored).value();
    },
    {},
};

bool isValid(const State &state)
{
    if (state.version != 1 || state.order.size() > EventLookupHints::maximumHints)
        return false;
    const QSet<QString> ordered(state.order.begin(), state.order.end());
    if (ordered.size() != state.order.size() || ordered.size() != state.values.size())
        return false;
    for (auto entry = state.values.begin(); entry != state.values.end(); ++entry) {
        if (!ordered.contains(entry.key()) || !isIdentityText(entry.key())
            || entry.value().size() > EventLookupHints::maximumHints
            || !std::ranges::all_of(entry.value(), hasValidStart))
            return false;
    }
    return true;
}

qsizetype hintCount(const State &state)
{
    qsizetype count = 0;
    for (const QList<Hint> &hints : state.values)
        count += hints.size();
    return count;
}

// What merging one sighting did to the values.
struct Merge {
    bool changed = false;
    // The identity was not among the values before.
    bool newIdentity = false;
    // A hint was appended rather than one replaced.
    bool appended = false;
};

// Merges one sighting into the values of `state`. An identity already among the values was
// checked when it came.
Merge merge(State &state, const QString &identity, const Hint &hint)
{
    if (!hasValidStart(hint))
        return {};
    const auto known = state.values.find(identity);
    const bool newIdentity = known == state.values.end();
    if (newIdentity && !isIdentityText(identity))
        return {};
    QList<Hint> hints = newIdentity ? QList<Hint>() : *known;
    if (hints.contains(hint))
        return {};
    const auto sameNative = std::ranges::find_if(hints, [&hint](const Hint &seen) {
        return hint.nativeIdentifier && seen.nativeIdentifier == hint.nativeIdentifier;
    });
    const bool appended = sameNative == hints.end();
    if (!appended)
        *sameNative = hint;
    else if (hints.size() < EventLookupHints::maximumHints)
        hints.append(hint);
    else
        return {};
    state.values.insert(identity, hints);
    return {true, newIdentity, appended};
}

// Moves the identities changed, in the order of their last change, to the end of the order.
// Identities new to the order are only appended: the order is walked only when `someOrdered`.
void moveToEnd(QStringList &order, const QStringList &changes, bool someOrdered)
{
    QSet<QString> moved;
    QStringList last;
    for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
        if (!moved.contains(*change)) {
            moved.insert(*change);
            last.prepend(*change);
        }
    }
    if (someOrdered)
        order.removeIf([&moved](const QString &identity) { return moved.contains(identity); });
    order.append(last);
}

} // namespace

EventLookupHints::EventLookupHints(std::optional<QString> file, const Clock &clock)
    : m_file(std::move(file)), m_clock(clock)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.callOnTimeout([this] { save(); });
    m_writer.setMaxThreadCount(1);
}

bool EventLookupHints::allowsWrites() const
{
    return m_allowsWrites && !m_writeFailed->load();
}

EventLookupHints::~EventLookupHints()
{
    flush();
}

std::optional<QString> EventLookupHints::location() const
{
    if (m_file)
        return m_file;
    auto location = RecoverableJSONFile::fileURL(fileName);
    if (!location)
        return std::nullopt;
    return location.value();
}

EventLookupHints::Loaded EventLookupHints::read(const std::optional<QString> &path)
{
    if (!path)
        return {};
    auto loaded = RecoverableJSONFile::load(*path, storedCodec);
    if (!loaded.value)
        return {State(), loaded.allowsWrites};
    if (!loaded.value->writtenForm || !isValid(loaded.value->state))
        return {};
    return {std::move(loaded.value->state), loaded.allowsWrites};
}

void EventLookupHints::readAhead()
{
    m_writer.start([this] {
        std::lock_guard reading(m_readLock);
        if (!m_loadBegun)
            m_readAhead = read(location());
    });
}

const EventLookupHints::State &EventLookupHints::loadState()
{
    if (m_cached)
        return *m_cached;
    std::optional<Loaded> loaded;
    {
        std::lock_guard taking(m_readLock);
        m_loadBegun = true;
        loaded.swap(m_readAhead);
    }
    if (!loaded)
        loaded = read(location());
    m_allowsWrites = loaded->allowsWrites;
    m_cached = std::move(loaded->state);
    m_hintCount = hintCount(*m_cached);
    return *m_cached;
}

QList<EventLookupHints::Hint> EventLookupHints::hints(const QString &identity)
{
    return loadState().values.value(identity);
}

void EventLookupHints::record(const QList<Sighting> &sightings)
{
    loadState();
    if (!allowsWrites())
        return;
    State &state = *m_cached;
    // A read of a range records every event it shows: the work follows the sightings, not
    // the thousands of hints held.
    QStringList changes;
    QSet<QString> newIdentities;
    bool someOrdered = false;
    for (const auto &[identity, hint] : sightings) {
        const Merge merged = merge(state, identity, hint);
        if (!merged.changed)
            continue;
        changes.append(identity);
        if (merged.newIdentity)
            newIdentities.insert(identity);
        else
            someOrdered = someOrdered || !newIdentities.contains(identity);
        if (merged.appended)
            ++m_hintCount;
    }
    if (changes.isEmpty())
        return;
    moveToEnd(state.order, changes, someOrdered);
    while (m_hintCount > maximumHints && !state.order.isEmpty())
        m_hintCount -= state.values.take(state.order.takeFirst()).size();
    m_unsaved = true;
    saveSoon();
}

void EventLookupHints::flush()
{
    save();
    waitForSaves();
}

void EventLookupHints::waitForSaves()
{
    m_writer.waitForDone();
}

void EventLookupHints::saveSoon()
{
    const double sinceLastSave = m_lastSave ? m_clock.now().secondsSince(*m_lastSave) : saveIntervalSeconds;
    if (sinceLastSave >= saveIntervalSeconds) {
        save();
        return;
    }
    if (!m_saveTimer.isActive())
        m_saveTimer.start(int(std::ceil(std::clamp(saveIntervalSeconds - sinceLastSave, 0.0, saveIntervalSeconds) * 1000)));
}

void EventLookupHints::save()
{
    m_saveTimer.stop();
    if (!m_unsaved || !allowsWrites())
        return;
    m_unsaved = false;
    m_lastSave = m_clock.now();
    const std::optional<QString> path = location();
    if (!path) {
        m_allowsWrites = false;
        return;
    }
    // The copy shares the state's data until the next change, so the save costs this thread
    // next to nothing.
    m_writer.start([state = *m_cached, path = *path, failed = m_writeFailed] {
        if (failed->load())
            return;
        if (!RecoverableJSONFile::save(state, path, codec, false, validateFormat))
            failed->store(true);
    });
}

bool EventLookupHints::validateFormat(const QByteArray &bytes)
{
    const auto state = decodeState(bytes);
    return state && state.value().version == 1;
}

} // namespace talvor
