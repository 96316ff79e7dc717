/*
 * Keeps a journal file of event edits that may change an event's identity. `recordEdit` opens a
 * receipt with the state before the edit; `updateReceipt` closes it with the state after, or
 * `removeReceipt` takes it back, and `adoptReceipt` deletes a closed one once its reader is done
 * with it. Each of them goes through `change`, which loads the file, edits the state and saves it,
 * so no state is held in memory between calls. A file that is damaged or not in the journal's own
 * form blocks them all.
 */
#include "store/gateway/EventIdentityJournal.h"

#include "core/LocalizedText.h"
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "links/storage/RecoverableJSONFile.h"
#include "core/json/JsonObjectReader.h"
#include "store/gateway/JsonFileForm.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

using Endpoint = EventIdentityJournal::Endpoint;
using Receipt = EventIdentityJournal::Receipt;
using State = EventIdentityJournal::State;
using Error = EventIdentityJournal::Error;

const QString fileName = u"event-identity-edits-v1.json"_s;

Failure<Error> failure(Error::Kind kind, QString path = {}, QString detail = {})
{
    return Failure{Error{kind, std::move(path), std::move(detail)}};
}

// The issue's own path comes first; the given one is the fallback, and is empty when the location
// itself could not be found.
Failure<Error> storageFailure(const LocalStoreIssue &issue, const QString &path)
{
    return failure(Error::Kind::Storage, issue.path.value_or(path), issue.message);
}

Result<Endpoint, JsonDecodeError> decodeEndpoint(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    Endpoint endpoint;
    // `EventLinkIdentity::fromJson` gives no reason when it fails, so the error with its path is
    // made here.
    endpoint.identity = reader.value<EventLinkIdentity>("identity"_L1, [](const QJsonValue &identity, const QString &at)
                                                            -> Result<EventLinkIdentity, JsonDecodeError> {
        if (std::optional<EventLinkIdentity> read = EventLinkIdentity::fromJson(identity))
            return *read;
        return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, at, u"Expected an event identity."_s}};
    });
    endpoint.provider = reader.string("provider"_L1);
    endpoint.title = reader.optionalString("title"_L1);
    return reader.result(endpoint);
}

Result<Receipt, JsonDecodeError> decodeReceipt(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    Receipt receipt;
    const QString id = reader.string("id"_L1);
    if (const std::optional<QUuid> uuid = parseUuidText(id))
        receipt.id = *uuid;
    else
        reader.failDataCorrupted("id"_L1, u"Attempted to decode UUID from invalid UUID string."_s);
    receipt.before = reader.value<Endpoint>("before"_L1, decodeEndpoint);
    // A missing and a null "after" both read as an open receipt here; `load` then refuses the null
    // because the journal never writes one. A present value must decode, so a broken one fails the
    // file instead of passing for an open edit.
    if (value.toObject().contains("after"_L1) && !value.toObject().value("after"_L1).isNull())
        receipt.after = reader.value<Endpoint>("after"_L1, decodeEndpoint);
    return reader.result(receipt);
}

Result<State, RecoverableJSONFile::DecodeFailure> decodeState(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{RecoverableJSONFile::DecodeFailure::damaged(error.errorString())};
    // Anything but an object is handed on as an array, which leaves the complaint to the reader.
    // The version is only read here; `validateReceipts` checks it.
    JsonObjectReader reader(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    State state;
    state.version = reader.integer("version"_L1);
    state.receipts = reader.values<Receipt>("receipts"_L1, decodeReceipt);
    auto decoded = reader.result(state);
    if (!decoded)
        return Failure{RecoverableJSONFile::DecodeFailure::damaged(decoded.error().detail)};
    return decoded.value();
}

QJsonObject endpointJson(const Endpoint &endpoint)
{
    QJsonObject object{{"identity"_L1, endpoint.identity.toJson()}, {"provider"_L1, endpoint.provider}};
    if (endpoint.title)
        object.insert("title"_L1, *endpoint.title);
    return object;
}

// `load` also holds the stored file against this output. Changing a key, the id's spelling or the
// treatment of unset values here can therefore block journals written before.
QByteArray encodeState(const State &state)
{
    QJsonArray receipts;
    for (const Receipt &receipt : state.receipts) {
        QJsonObject object{{"id"_L1, uuidText(receipt.id)}, {"before"_L1, endpointJson(receipt.before)}};
        if (receipt.after)
            object.insert("after"_L1, endpointJson(*receipt.after));
        receipts.append(object);
    }
    return QJsonDocument(QJsonObject{{"version"_L1, state.version}, {"receipts"_L1, receipts}}).toJson(QJsonDocument::Compact);
}

const RecoverableJSONFile::Codec<State> codec{
    decodeState,
    [](const State &state) -> Result<QByteArray, QString> { return encodeState(state); },
};

// A round trip: an identity read field by field from JSON must also survive being encoded to its
// text and read back.
bool isWellFormed(const Endpoint &endpoint)
{
    return EventLinkIdentity::fromEncoded(endpoint.identity.encoded()).has_value();
}

bool sameIdentity(const Endpoint &a, const Endpoint &b)
{
    // Provider and title do not count: an event whose title changed is still the same one.
    return a.identity == b.identity;
}

// The first receipt with the id when it is open; -1 otherwise.
qsizetype openReceiptIndex(const State &state, const QUuid &id)
{
    for (qsizetype index = 0; index < state.receipts.size(); ++index) {
        if (state.receipts.at(index).id == id)
            return state.receipts.at(index).after ? -1 : index;
    }
    return -1;
}

} // namespace

QString EventIdentityJournal::Error::description() const
{
    switch (kind) {
    case Kind::Invalid:
        // The path tells two cases of `Invalid` apart: `load` sets it for a file it refuses, while
        // the edits and `validateReceipts` leave it empty.
        if (!path.isEmpty())
            return localizedFormat(
                u"Файл журнала идентичности событий повреждён: %@. Изменения календаря, режима «весь день» и повторения событий заблокированы, пока файл не будет исправлен или удалён."_s,
                u"The event identity journal file is damaged: %@. Changes of an event's calendar, all-day setting or repetition are blocked until the file is repaired or removed."_s,
                {QFileInfo(path).absoluteFilePath()});
        return localized(u"Журнал идентичности событий не содержит эту правку в ожидаемом состоянии."_s,
                                          u"The event identity journal does not hold this edit in the expected state."_s);
    case Kind::Conflict:
        return localized(u"Предыдущее изменение этого события ещё не завершено."_s,
                                          u"An earlier change of this event is still unfinished."_s);
    case Kind::Storage:
        return localizedFormat(u"Не удалось сохранить журнал идентичности событий (%@): %@"_s,
                                            u"The event identity journal could not be saved (%@): %@"_s, {path, detail});
    }
    return {};
}

EventIdentityJournal::EventIdentityJournal(std::optional<QString> file) : m_file(std::move(file)) {}

Result<QString, EventIdentityJournal::Error> EventIdentityJournal::location() const
{
    if (m_file)
        return *m_file;
    auto location = RecoverableJSONFile::fileURL(fileName);
    if (!location)
        return storageFailure(location.error().issue, QString());
    return location.value();
}

// Reads and checks the file anew on each call. The checks run from coarse to fine: it decodes, its
// receipts are valid, and its content matches what the journal would write itself.
Result<EventIdentityJournal::State, EventIdentityJournal::Error> EventIdentityJournal::load() const
{
    const auto path = location();
    if (!path)
        return Failure{path.error()};
    auto loaded = RecoverableJSONFile::load(path.value(), codec);
    if (!loaded.allowsWrites)
        return failure(Error::Kind::Invalid, path.value());
    // Nothing was loaded, yet writing is allowed: the journal starts with no receipts.
    if (!loaded.value)
        return State();
    // The inner error has no path, so a new one is made that names the file.
    if (!validateReceipts(*loaded.value))
        return failure(Error::Kind::Invalid, path.value());
    // Only the journal's own form is trusted: an unknown key, a null or a lower-case id blocks it.
    const auto stored = readWholeFile(path.value());
    if (!stored)
        return failure(Error::Kind::Storage, path.value(), stored.error().description);
    // A comparison that fails counts the same as a difference.
    const auto sameForm = holdsWrittenForm(stored.value(), encodeState(*loaded.value));
    if (!sameForm || !sameForm.value())
        return failure(Error::Kind::Invalid, path.value());
    return std::move(*loaded.value);
}

Result<void, EventIdentityJournal::Error> EventIdentityJournal::save(const State &state) const
{
    // Checked before the folder or the file is touched, so an invalid state never reaches the
    // disk.
    if (auto valid = validateReceipts(state); !valid)
        return valid;
    const auto path = location();
    if (!path)
        return Failure{path.error()};
    if (auto folder = makeFolder(QFileInfo(path.value()).absolutePath()); !folder)
        return failure(Error::Kind::Storage, path.value(), folder.error().description);
    // Looks at the bytes found at saving time, so a file that became damaged after `load` is not
    // overwritten.
    const RecoverableJSONFile::CheckExisting check = [](const QByteArray &bytes) {
        const auto existing = decodeState(bytes);
        return existing && validateReceipts(existing.value());
    };
    if (auto saved = RecoverableJSONFile::save(state, path.value(), codec, false, check); !saved)
        return storageFailure(saved.error().issue, path.value());
    return {};
}

// The one way to alter the journal. A failing `edit` returns before `save` and leaves the file as
// it was, even if the loaded state was already altered.
Result<void, EventIdentityJournal::Error> EventIdentityJournal::change(const std::function<Result<void, Error>(State &)> &edit) const
{
    auto state = load();
    if (!state)
        return Failure{state.error()};
    if (auto edited = edit(state.value()); !edited)
        return edited;
    return save(state.value());
}

// The id is handed out only after the receipt is saved, so a caller holding an id can rely on it
// being in the file.
Result<QUuid, EventIdentityJournal::Error> EventIdentityJournal::recordEdit(const Endpoint &before) const
{
    const QUuid id = QUuid::createUuid();
    auto recorded = change([&](State &state) -> Result<void, Error> {
        // An identity may have one open receipt at a time; closed ones do not count. With an open
        // receipt for A, a second edit of A is a `Conflict`; once the first is updated to B, A can
        // be recorded again. This rule is kept here, not in `validateReceipts`.
        for (const Receipt &receipt : state.receipts) {
            if (!receipt.after && sameIdentity(receipt.before, before))
                return failure(Error::Kind::Conflict);
        }
        state.receipts.append(Receipt{id, before, std::nullopt});
        return {};
    });
    if (!recorded)
        return Failure{recorded.error()};
    return id;
}

Result<void, EventIdentityJournal::Error> EventIdentityJournal::updateReceipt(const QUuid &id, const Endpoint &after) const
{
    return change([&](State &state) -> Result<void, Error> {
        const qsizetype index = openReceiptIndex(state, id);
        if (index < 0)
            return failure(Error::Kind::Invalid);
        Receipt &receipt = state.receipts[index];
        // With identity and provider unchanged there is nothing to follow up, so the receipt goes;
        // a new title alone does not keep it. Otherwise storing `after` closes it, for example
        // when the event moved from identity A to B. `receipt` refers into the list and must not
        // be used after `removeAt`.
        if (sameIdentity(receipt.before, after) && receipt.before.provider == after.provider)
            state.receipts.removeAt(index);
        else
            receipt.after = after;
        return {};
    });
}

// Takes back an edit that is still open, for instance one that did not happen; closed receipts
// leave through `adoptReceipt`.
Result<void, EventIdentityJournal::Error> EventIdentityJournal::removeReceipt(const QUuid &id) const
{
    return change([&](State &state) -> Result<void, Error> {
        const qsizetype index = openReceiptIndex(state, id);
        if (index < 0)
            return failure(Error::Kind::Invalid);
        state.receipts.removeAt(index);
        return {};
    });
}

Result<void, EventIdentityJournal::Error> EventIdentityJournal::adoptReceipt(const Receipt &receipt) const
{
    return change([&](State &state) -> Result<void, Error> {
        // The receipt as its reader loaded it: one that changed or vanished since is refused.
        const qsizetype index = state.receipts.indexOf(receipt);
        // An open receipt is refused even if it is in the list, as its edit has no outcome yet.
        if (!receipt.after || index < 0)
            return failure(Error::Kind::Invalid);
        state.receipts.removeAt(index);
        return {};
    });
}

// Run on both sides of the file: on what `load` read, and in `save` on the new state and on the
// file about to be replaced.
Result<void, EventIdentityJournal::Error> EventIdentityJournal::validateReceipts(const State &state)
{
    if (state.version != 1)
        return failure(Error::Kind::Invalid);
    // Unique ids let the look-up by id stop at its first match.
    QSet<QUuid> ids;
    for (const Receipt &receipt : state.receipts) {
        if (ids.contains(receipt.id))
            return failure(Error::Kind::Invalid);
        ids.insert(receipt.id);
    }
    for (const Receipt &receipt : state.receipts) {
        if (!isWellFormed(receipt.before) || (receipt.after && !isWellFormed(*receipt.after)))
            return failure(Error::Kind::Invalid);
    }
    // A provider is required on both sides, because `updateReceipt` compares them to decide
    // whether anything changed.
    for (const Receipt &receipt : state.receipts) {
        if (receipt.before.provider.isEmpty() || (receipt.after && receipt.after->provider.isEmpty()))
            return failure(Error::Kind::Invalid);
    }
    return {};
}

} // namespace talvor
