/*
 * Writes the planning state as canonical JSON and reads it back, either as one document or member
 * by member for its collections. Both ways go through the same write and decode functions, so a
 * member has the same JSON and meets the same rules in either. What is left beside the members
 * comes from withoutMembers, and feeding the members back through readMember fills it up again. A
 * document that fails to decode gives an error and no state; a member that fails leaves the state
 * as it was.
 */
#include "planning/store/PlanningStoreState.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"
#include "core/json/CanonicalObjectWriter.h"
#include "planning/store/Base64Member.h"
#include "planning/store/CodePointOrder.h"

#include <QJsonObject>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// `map` as a JSON object whose values `writeValue(text, value)` writes.
template <typename Value, typename WriteValue>
void writeMap(CanonicalJsonText &out, const QMap<QString, Value> &map, WriteValue writeValue)
{
    CanonicalObjectWriter object(out);
    // The map's own order compares UTF-16 units, which differs from code point order beyond
    // U+FFFF: U+1F600 starts with the unit D83D and so sorts before U+FF5E in the map, but has to
    // come after it here.
    for (const auto &member : inCodePointOrder(map))
        writeValue(object.member(member.key()), member.value());
}

// The values of the collections, as the whole document and a single member write them.
void writeCandidate(CanonicalJsonText &to, const PlanningCandidate &candidate)
{
    candidate.writeCanonicalJson(to);
}

void writeText(CanonicalJsonText &to, const QString &value)
{
    appendCanonicalText(to.bytes, value);
}

void writePayloads(CanonicalJsonText &to, const QList<QByteArray> &payloads)
{
    CanonicalObjectWriter::writeArray(to, payloads,
                                      [](CanonicalJsonText &item, const QByteArray &payload) { appendCanonicalBytes(item.bytes, payload); });
}

void writeEntry(CanonicalJsonText &to, const PlanningStoreEntry &entry)
{
    entry.writeCanonicalJson(to);
}

// A set has no fixed order of its own; sorting makes equal sets give equal bytes.
QStringList sortedTexts(const QSet<QString> &texts)
{
    QStringList sorted(texts.cbegin(), texts.cend());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return codePointLess(a, b); });
    return sorted;
}

// "records" and "a" give "records.a"; at the top level, where the path is empty, the key stands
// alone. Dots within a key are not escaped, so the path serves to locate an error and cannot be
// split back into keys.
QString memberPath(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + u'.' + key;
}

// A JSON object of values that `decode(value, path, key)` reads.
template <typename Value, typename Decode>
Result<QMap<QString, Value>, JsonDecodeError> decodeMap(const QJsonValue &json, const QString &path, Decode decode)
{
    if (!json.isObject())
        return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, path,
                                       u"Expected to decode Dictionary<String, Any> but found another value instead."_s}};
    const QJsonObject object = json.toObject();
    QMap<QString, Value> map;
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        // The first member that fails ends the whole map with its own error, so a caller never
        // gets a map with members left out.
        Result<Value, JsonDecodeError> value = decode(member.value(), memberPath(path, member.key()), member.key());
        if (!value)
            return Failure{value.error()};
        map.insert(member.key(), std::move(value).value());
    }
    return map;
}

// A record under its own name: an entry stored under another key would be read, synced and
// written under a name it does not carry.
Result<PlanningStoreEntry, JsonDecodeError> decodeEntry(const QJsonValue &json, const QString &path, const QString &key)
{
    Result<PlanningStoreEntry, JsonDecodeError> entry = PlanningStoreEntry::fromJson(json, path);
    // A failed entry is passed on with its own error, as it has no name to compare. An entry named
    // "b" under the key "a" fails at the path "records.a.name".
    if (entry && entry->name != key)
        return Failure{JsonDecodeError{JsonDecodeError::Kind::DataCorrupted, memberPath(path, u"name"_s),
                                       u"The entry's name differs from its key."_s}};
    return entry;
}

Result<PlanningCandidate, JsonDecodeError> decodeCandidate(const QJsonValue &json, const QString &path, const QString &)
{
    return PlanningCandidate::fromJson(json, path);
}

Result<QString, JsonDecodeError> decodeText(const QJsonValue &json, const QString &path, const QString &)
{
    // A null is reported as a missing value, anything else that is not a string as a wrong type.
    if (!json.isString())
        return Failure{JsonDecodeError{json.isNull() ? JsonDecodeError::Kind::ValueNotFound : JsonDecodeError::Kind::TypeMismatch,
                                       path, u"Expected to decode String but found another value instead."_s}};
    return json.toString();
}

Result<QList<QByteArray>, JsonDecodeError> decodePayloads(const QJsonValue &json, const QString &path, const QString &)
{
    return base64ListFromJson(json, path);
}

// The value of member `key` of `map`, written by `write`.
template <typename Value, typename Write>
QByteArray memberOf(const QMap<QString, Value> &map, const QString &key, Write write)
{
    CanonicalJsonText text;
    // A key the map does not hold is written as a default-constructed value and not reported, so
    // the key has to be one that is present.
    write(text, map.value(key));
    // A member of a local is not moved by a plain return, so the move is spelled out to avoid a
    // copy.
    return std::move(text.bytes);
}

// Decodes `json` with `decode` into `map` under `key`.
template <typename Value, typename Decode>
Result<void, JsonDecodeError> readInto(QMap<QString, Value> &map, const QString &collection, const QString &key,
                                       const QByteArray &json, Decode decode)
{
    // The map is touched only after both the parsing and the decoding succeeded. A key already
    // present then gets the new value.
    const Result<QJsonValue, JsonDecodeError> parsed = parseStrictJson(json);
    if (!parsed)
        return Failure{parsed.error()};
    Result<Value, JsonDecodeError> value = decode(*parsed, memberPath(collection, key), key);
    if (!value)
        return Failure{value.error()};
    map.insert(key, std::move(value).value());
    return {};
}

} // namespace

void PlanningStoreState::upsertRecord(const QString &name, QStringView type, const QByteArray &payload)
{
    // This find detaches the map from other copies of the state, so the writes through the
    // iterator below do not reach them.
    const auto stored = records.find(name);
    if (stored == records.end()) {
        records.insert(name, PlanningStoreEntry{name, type.toString(), payload, 1, true, std::nullopt});
        return;
    }
    // Leaving here keeps the dirty flag as it is too: a clean entry at generation 3 given its own
    // payload again stays clean at 3, while another payload makes it dirty at 4.
    if (stored->payload == payload)
        return;
    stored->payload = payload;
    stored->generation += 1;
    stored->dirty = true;
}

// An entry with an empty payload gives empty bytes, which differs from the absent value for an
// unknown name.
std::optional<QByteArray> PlanningStoreState::storedPayload(const QString &name) const
{
    const auto stored = records.constFind(name);
    if (stored == records.cend())
        return std::nullopt;
    return stored->payload;
}

QByteArray PlanningStoreState::canonicalJson() const
{
    CanonicalJsonText text;
    {
        // The writer lives only within this block, so it is done with the text before the bytes
        // are moved out. The members are written in sorted key order, and a new one has to go in
        // at its place.
        CanonicalObjectWriter object(text);
        object.optionalText(u"account", account);
        writeMap(object.member(u"bindings"), bindings, writeCandidate);
        object.optionalText(u"blockedReason", blockedReason);
        writeMap(object.member(u"calendarBindings"), calendarBindings, writeText);
        object.optionalBytes(u"engineState", engineState);
        // Absent markers leave the key out, while an empty set is written as an empty array, so
        // the two stay apart when read back.
        if (importMarkers)
            object.texts(u"importMarkers", sortedTexts(*importMarkers));
        object.texts(u"knownZones", sortedTexts(knownZones));
        object.optionalText(u"migrationDigest", migrationDigest);
        writeMap(object.member(u"quarantine"), quarantine, writePayloads);
        writeMap(object.member(u"records"), records, writeEntry);
        object.integer(u"version", version);
    }
    return std::move(text.bytes);
}

Result<PlanningStoreState, JsonDecodeError> PlanningStoreState::fromCanonicalJson(const QByteArray &document)
{
    const Result<QJsonValue, JsonDecodeError> parsed = parseStrictJson(document);
    if (!parsed)
        return Failure{parsed.error()};
    JsonObjectReader reader(*parsed);
    // Needed only to look at "importMarkers" before the reader is asked for it; for a document
    // that is not an object this is just an empty object.
    const QJsonObject top = parsed->toObject();
    PlanningStoreState state;
    state.version = reader.integer("version"_L1);
    state.account = reader.optionalString("account"_L1);
    state.records = reader.value<QMap<QString, PlanningStoreEntry>>("records"_L1, [](const QJsonValue &json, const QString &path) {
        return decodeMap<PlanningStoreEntry>(json, path, decodeEntry);
    });
    state.bindings = reader.value<QMap<QString, PlanningCandidate>>("bindings"_L1, [](const QJsonValue &json, const QString &path) {
        return decodeMap<PlanningCandidate>(json, path, decodeCandidate);
    });
    state.calendarBindings = reader.value<QMap<QString, QString>>("calendarBindings"_L1, [](const QJsonValue &json, const QString &path) {
        return decodeMap<QString>(json, path, decodeText);
    });
    state.engineState = readOptionalBase64(reader, "engineState"_L1);
    state.migrationDigest = reader.optionalString("migrationDigest"_L1);
    state.quarantine = reader.value<QMap<QString, QList<QByteArray>>>("quarantine"_L1, [](const QJsonValue &json, const QString &path) {
        return decodeMap<QList<QByteArray>>(json, path, decodePayloads);
    });
    state.blockedReason = reader.optionalString("blockedReason"_L1);
    const QStringList zones = reader.strings("knownZones"_L1);
    // A zone listed twice is kept once, and the order of the array is not kept.
    state.knownZones = QSet<QString>(zones.cbegin(), zones.cend());
    // The reader's strings() is the call for a required list, so it is made only when there is a
    // value. A missing key and a null both leave the markers absent; an empty array makes them
    // present and empty.
    if (const QJsonValue markers = top.value("importMarkers"_L1); !markers.isUndefined() && !markers.isNull()) {
        const QStringList list = reader.strings("importMarkers"_L1);
        state.importMarkers = QSet<QString>(list.cbegin(), list.cend());
    }
    // Failures of the reads above come out here, in place of the partly filled state.
    return reader.result(state);
}

QStringView PlanningStoreState::jsonKey(Collection collection)
{
    // Without a default branch, a compiler that warns about unhandled enumerators can point out a
    // collection added later and forgotten here.
    switch (collection) {
    case Collection::Bindings:
        return u"bindings";
    case Collection::CalendarBindings:
        return u"calendarBindings";
    case Collection::ImportMarkers:
        return u"importMarkers";
    case Collection::Quarantine:
        return u"quarantine";
    case Collection::Records:
        return u"records";
    }
    return {};
}

std::optional<PlanningStoreState::Collection> PlanningStoreState::collectionWithKey(QStringView key)
{
    // Searching through jsonKey keeps a single table of keys for both directions. A new collection
    // must also be added to `collections`, or its key is not found here.
    for (const Collection collection : collections) {
        if (jsonKey(collection) == key)
            return collection;
    }
    return std::nullopt;
}

PlanningStoreState PlanningStoreState::withoutMembers() const
{
    // The copy shares its data with this state, and clearing the copy's maps leaves this state's
    // members in place.
    PlanningStoreState head = *this;
    head.records.clear();
    head.bindings.clear();
    head.calendarBindings.clear();
    head.quarantine.clear();
    // No marker row can tell absent markers from an empty set, so this remainder has to carry the
    // difference.
    if (head.importMarkers)
        head.importMarkers->clear();
    return head;
}

QByteArray PlanningStoreState::memberJson(Collection collection, const QString &key) const
{
    switch (collection) {
    case Collection::Bindings:
        return memberOf(bindings, key, writeCandidate);
    case Collection::CalendarBindings:
        return memberOf(calendarBindings, key, writeText);
    case Collection::ImportMarkers:
        // The marker is its own key, so there is nothing more to write.
        return {};
    case Collection::Quarantine:
        return memberOf(quarantine, key, writePayloads);
    case Collection::Records:
        return memberOf(records, key, writeEntry);
    }
    return {};
}

Result<void, JsonDecodeError> PlanningStoreState::readMember(Collection collection, const QString &key, const QByteArray &json)
{
    // Errors then name the collection as well as the member, such as "bindings.x" for the member
    // "x".
    const QString path = jsonKey(collection).toString();
    switch (collection) {
    case Collection::Bindings:
        return readInto(bindings, path, key, json, decodeCandidate);
    case Collection::CalendarBindings:
        return readInto(calendarBindings, path, key, json, decodeText);
    case Collection::ImportMarkers:
        // The first marker read creates the set, since inserting needs one that is present; later
        // markers join it.
        if (!importMarkers)
            importMarkers = QSet<QString>();
        // The JSON is not looked at for a marker, so this case cannot fail, and a marker read
        // twice is kept once.
        importMarkers->insert(key);
        return {};
    case Collection::Quarantine:
        return readInto(quarantine, path, key, json, decodePayloads);
    case Collection::Records:
        return readInto(records, path, key, json, decodeEntry);
    }
    return {};
}

} // namespace talvor
