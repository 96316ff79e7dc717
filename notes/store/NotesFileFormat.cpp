/*
 * Converts the notes envelope to and from the bytes of the notes file. decode parses strict JSON,
 * judges the version, builds the envelope through nested decoders and hands it to validate; a
 * decoder takes a value and its path and returns a result or a JsonDecodeError, which decode
 * reduces to Damaged. encoded goes the other way with EnvelopeWriter, which appends text to a
 * single buffer. Both halves name the same keys by hand, so a new member needs a line in its
 * decoder and another in the writer.
 */
#include "notes/store/NotesEnvelope.h"

#include "core/CanonicalJson.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

// The notes file: the envelope as JSON, dates in RFC 3339 form with whole seconds.

namespace talvor {
namespace {

// --- Dates ----------------------------------------------------------------------------------

std::optional<int> digits(QStringView text, qsizetype from, qsizetype count)
{
    // from + count must lie within text, since the size is not checked here; parseDate's size test
    // ensures it. Signs and spaces are refused, and the callers ask for at most four digits, which
    // fit an int.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "2025-03-01T09:30:00Z" or with an offset ("+02:00"); no fraction of a second.
std::optional<Date> parseDate(QStringView text)
{
    // 20 characters is the form ending in Z, 25 the one ending in an offset. The fixed sizes make
    // the indexes below valid. A time ending in "00.5Z" has 22 characters and fails here.
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (text[19] != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = text[19];
        const auto offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || text[22] != u':' || !offsetHours || !offsetMinutes || *offsetHours > 23 ||
            *offsetMinutes > 59)
            return std::nullopt;
        // "+02:00" gives 7200 and "-05:30" gives -19800.
        offsetSeconds = (sign == u'-' ? -1 : 1) * (*offsetHours * 3600 + *offsetMinutes * 60);
    }
    // QDate refuses days that the calendar lacks, such as 30 February. A second of 60 is refused
    // as well, so a leap second does not parse.
    const QDate date(*year, *month, *day);
    if (!date.isValid() || *year == 0 || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    constexpr qint64 unixEpochJulianDay = 2440588;
    // The offset is how far local time runs ahead of UTC, so it is subtracted.
    // "1970-01-02T01:00:00+02:00" is one day after the epoch: 86400 + 3600 - 7200 = 82800, which
    // is 23:00 UTC on 1 January.
    const qint64 unixSeconds =
        (date.toJulianDay() - unixEpochJulianDay) * 86400 + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
    return Date::fromUnixSeconds(double(unixSeconds));
}

std::optional<QString> formatDate(Date date)
{
    if (!NotesSyncRecord::isStorableDate(date))
        return std::nullopt;
    // Floors as wholeSeconds does, so a date before 1970 also loses its fraction towards the past:
    // -0.5 becomes 23:59:59 on 31 December 1969. In UTC the text ends in Z, the 20-character form
    // that parseDate reads.
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(date.unixSeconds())), Qt::UTC).toString(Qt::ISODate);
}

// --- Reading --------------------------------------------------------------------------------

using Decoded = JsonDecodeError;

Date readDate(JsonObjectReader &reader, QLatin1StringView key)
{
    const QString text = reader.string(key);
    // Returning here keeps a failed read from being reported as a badly formed date. The default
    // date is only a filler; the error stays in the reader, whose result the calling decoder
    // returns.
    if (reader.error())
        return {};
    const std::optional<Date> date = parseDate(text);
    if (!date)
        reader.reject(key, u"Expected a date in RFC 3339 form without fractional seconds."_s);
    return date.value_or(Date());
}

// The first element that fails ends the whole list, and its path carries the index: the third
// element under "notes" is reported at "notes[2]".
template <typename T, typename DecodeElement>
Result<QList<T>, Decoded> decodeList(const QJsonValue &value, const QString &path, DecodeElement decodeElement)
{
    if (!value.isArray())
        return Failure {Decoded {Decoded::Kind::TypeMismatch, path, u"Expected an array."_s}};
    const QJsonArray array = value.toArray();
    QList<T> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto element = decodeElement(array.at(i), path + u'[' + QString::number(i) + u']');
        if (!element)
            return Failure {element.error()};
        list.append(std::move(element).value());
    }
    return list;
}

Result<QSet<QString>, Decoded> decodeStringSet(const QJsonValue &value, const QString &path)
{
    auto strings =
        decodeList<QString>(value, path, [](const QJsonValue &element, const QString &at) -> Result<QString, Decoded> {
            if (!element.isString())
                return Failure {Decoded {Decoded::Kind::TypeMismatch, at, u"Expected a string."_s}};
            return element.toString();
        });
    if (!strings)
        return Failure {strings.error()};
    // A string that occurs twice in the array becomes one member, without an error.
    return QSet<QString>(strings->begin(), strings->end());
}

Result<QMap<QString, QString>, Decoded> decodeStringMap(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        return Failure {Decoded {Decoded::Kind::TypeMismatch, path, u"Expected an object."_s}};
    const QJsonObject object = value.toObject();
    QMap<QString, QString> map;
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!member.value().isString())
            return Failure {Decoded {Decoded::Kind::TypeMismatch, path + u'.' + member.key(), u"Expected a string."_s}};
        map.insert(member.key(), member.value().toString());
    }
    return map;
}

Result<NotesSyncRecord, Decoded> decodeSyncRecord(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    NotesSyncRecord record;
    record.schemaVersion = reader.integer("schemaVersion"_L1);
    record.id = reader.string("id"_L1);
    const QString entity = reader.string("entity"_L1);
    // Skipped once the reader holds an error, since the string may then not be a value from the
    // file. An unknown name is rejected instead of falling back to the default, so that it is not
    // written back later as something else.
    if (!reader.error()) {
        if (const auto known = entityFromRawValue(entity))
            record.entity = *known;
        else
            reader.reject("entity"_L1, u"Unknown entity."_s);
    }
    record.folderID = reader.optionalString("folderID"_L1);
    record.name = reader.string("name"_L1);
    record.bodyHTML = reader.string("bodyHTML"_L1);
    const QString kind = reader.string("kind"_L1);
    if (!reader.error()) {
        if (const auto known = noteKindFromRawValue(kind))
            record.kind = *known;
        else
            reader.reject("kind"_L1, u"Unknown kind."_s);
    }
    record.deleted = reader.boolean("deleted"_L1);
    record.createdAt = readDate(reader, "createdAt"_L1);
    record.updatedAt = readDate(reader, "updatedAt"_L1);
    return reader.result(record);
}

Result<NoteTrashRecord, Decoded> decodeTrashRecord(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    NoteTrashRecord record;
    record.schemaVersion = reader.integer("schemaVersion"_L1);
    record.id = reader.string("id"_L1);
    record.originalID = reader.string("originalID"_L1);
    record.deletedAt = readDate(reader, "deletedAt"_L1);
    // Absent for an expired record. Only the shape is read here; whether the id fits the content
    // is tested for the records in trash by checkedIdentity, when decode calls validate.
    record.document = reader.optionalValue<NotesSyncRecord>("document"_L1, decodeSyncRecord);
    record.restored = reader.boolean("restored"_L1);
    record.expired = reader.boolean("expired"_L1);
    return reader.result(record);
}

Result<NotesFolderRecord, Decoded> decodeFolder(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    NotesFolderRecord folder;
    folder.id = reader.string("id"_L1);
    folder.name = reader.string("name"_L1);
    folder.revision = reader.unsignedInteger("revision"_L1);
    folder.createdAt = readDate(reader, "createdAt"_L1);
    folder.updatedAt = readDate(reader, "updatedAt"_L1);
    return reader.result(folder);
}

Result<LocalNoteDocument, Decoded> decodeNote(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    LocalNoteDocument note;
    note.id = reader.string("id"_L1);
    note.folderID = reader.string("folderID"_L1);
    note.title = reader.string("title"_L1);
    note.bodyHTML = reader.string("bodyHTML"_L1);
    note.revision = reader.unsignedInteger("revision"_L1);
    note.createdAt = readDate(reader, "createdAt"_L1);
    note.updatedAt = readDate(reader, "updatedAt"_L1);
    // Optional for a note, unlike the kind of a sync record. An absent kind stays absent and the
    // writer leaves it out again, so the difference survives a round trip.
    if (const auto kind = reader.optionalString("kind"_L1); kind && !reader.error()) {
        note.documentKind = noteKindFromRawValue(*kind);
        if (!note.documentKind)
            reader.reject("kind"_L1, u"Unknown kind."_s);
    }
    return reader.result(note);
}

// Turns the decoder of one element into the decoder of a list, with T taken from the function's
// return type: listOf(decodeFolder) gives a QList<NotesFolderRecord>. The pointer is captured by
// value, so the lambda can outlive this call.
template <typename T> auto listOf(Result<T, Decoded> (*decodeElement)(const QJsonValue &, const QString &))
{
    return [decodeElement](const QJsonValue &value, const QString &path) {
        return decodeList<T>(value, path, decodeElement);
    };
}

Result<NotesEnvelope, Decoded> decodeEnvelope(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    NotesEnvelope envelope;
    envelope.schemaVersion = reader.integer("schemaVersion"_L1);
    envelope.storeRevision = reader.unsignedInteger("storeRevision"_L1);
    envelope.folders = reader.value<QList<NotesFolderRecord>>("folders"_L1, listOf(decodeFolder));
    envelope.notes = reader.value<QList<LocalNoteDocument>>("notes"_L1, listOf(decodeNote));
    // An absent optional member is not the same as an empty one: the writer omits the first and
    // writes the second as [] or {}.
    envelope.syncBaselines = reader.optionalValue<QMap<QString, QString>>("syncBaselines"_L1, decodeStringMap);
    envelope.tombstones = reader.optionalValue<QList<NotesSyncRecord>>("tombstones"_L1, listOf(decodeSyncRecord));
    envelope.cloudAccount = reader.optionalString("cloudAccount"_L1);
    envelope.trash = reader.optionalValue<QList<NoteTrashRecord>>("trash"_L1, listOf(decodeTrashRecord));
    envelope.knownCloudZones = reader.optionalValue<QSet<QString>>("knownCloudZones"_L1, decodeStringSet);
    envelope.trashBaselines = reader.optionalValue<QMap<QString, QString>>("trashBaselines"_L1, decodeStringMap);
    envelope.cloudQuarantinedKeys = reader.optionalValue<QSet<QString>>("cloudQuarantinedKeys"_L1, decodeStringSet);
    envelope.localTrashCopies =
        reader.optionalValue<QList<NoteTrashRecord>>("localTrashCopies"_L1, listOf(decodeTrashRecord));
    return reader.result(envelope);
}

// --- Writing --------------------------------------------------------------------------------

// Writes the envelope as indented JSON straight into bytes, each object's members in
// ascending order of their keys, so that a file of many long notes is not built as a JSON
// tree first. The first date that cannot be written stops it.
class EnvelopeWriter {
public:
    // Set by date() and read by encoded() once writing is done. When it is set, the bytes hold an
    // empty string in place of a date and must not be used.
    std::optional<QString> failure;

    explicit EnvelopeWriter(qsizetype expectedSize) { m_out.reserve(expectedSize); }

    // Gives up the buffer, so it is called once, after envelope().
    QByteArray take()
    {
        m_out += '\n';
        return std::move(m_out);
    }

    // The keys are sorted only by the order of these statements, here and in the record methods
    // below, so a new member has to be put in its place by hand. A key that is the start of
    // another comes first: "trash" before "trashBaselines".
    void envelope(const NotesEnvelope &envelope)
    {
        open('{');
        if (envelope.cloudAccount)
            text("cloudAccount", *envelope.cloudAccount);
        if (envelope.cloudQuarantinedKeys)
            stringSet("cloudQuarantinedKeys", *envelope.cloudQuarantinedKeys);
        list("folders", envelope.folders, [this](const NotesFolderRecord &folder) { this->folder(folder); });
        if (envelope.knownCloudZones)
            stringSet("knownCloudZones", *envelope.knownCloudZones);
        if (envelope.localTrashCopies)
            list("localTrashCopies", *envelope.localTrashCopies,
                 [this](const NoteTrashRecord &record) { trashRecord(record); });
        list("notes", envelope.notes, [this](const LocalNoteDocument &note) { this->note(note); });
        integer("schemaVersion", envelope.schemaVersion);
        integer("storeRevision", qint64(envelope.storeRevision));
        if (envelope.syncBaselines)
            stringMap("syncBaselines", *envelope.syncBaselines);
        if (envelope.tombstones)
            list("tombstones", *envelope.tombstones, [this](const NotesSyncRecord &record) { syncRecord(record); });
        if (envelope.trash)
            list("trash", *envelope.trash, [this](const NoteTrashRecord &record) { trashRecord(record); });
        if (envelope.trashBaselines)
            stringMap("trashBaselines", *envelope.trashBaselines);
        close('}');
    }

private:
    void folder(const NotesFolderRecord &folder)
    {
        open('{');
        date("createdAt", folder.createdAt);
        text("id", folder.id);
        text("name", folder.name);
        integer("revision", qint64(folder.revision));
        date("updatedAt", folder.updatedAt);
        close('}');
    }

    void note(const LocalNoteDocument &note)
    {
        open('{');
        text("bodyHTML", note.bodyHTML);
        date("createdAt", note.createdAt);
        text("folderID", note.folderID);
        text("id", note.id);
        if (note.documentKind)
            text("kind", rawValue(*note.documentKind));
        integer("revision", qint64(note.revision));
        text("title", note.title);
        date("updatedAt", note.updatedAt);
        close('}');
    }

    void syncRecord(const NotesSyncRecord &record)
    {
        open('{');
        text("bodyHTML", record.bodyHTML);
        date("createdAt", record.createdAt);
        boolean("deleted", record.deleted);
        text("entity", rawValue(record.entity));
        if (record.folderID)
            text("folderID", *record.folderID);
        text("id", record.id);
        text("kind", rawValue(record.kind));
        text("name", record.name);
        integer("schemaVersion", record.schemaVersion);
        date("updatedAt", record.updatedAt);
        close('}');
    }

    void trashRecord(const NoteTrashRecord &record)
    {
        open('{');
        date("deletedAt", record.deletedAt);
        if (record.document) {
            // key() has already written the comma, the indentation and the name, so syncRecord
            // adds just the value.
            key("document");
            syncRecord(*record.document);
        }
        boolean("expired", record.expired);
        text("id", record.id);
        text("originalID", record.originalID);
        boolean("restored", record.restored);
        integer("schemaVersion", record.schemaVersion);
        close('}');
    }

    void stringSet(const char *name, const QSet<QString> &set)
    {
        // A QSet has no fixed order of iteration; sorting makes equal sets give equal bytes.
        QStringList members(set.begin(), set.end());
        members.sort();
        list(name, members, [this](const QString &member) { appendCanonicalJsonString(m_out, member); });
    }

    void stringMap(const char *name, const QMap<QString, QString> &map)
    {
        key(name);
        open('{');
        // QMap iterates in ascending order of its keys, so no sorting is needed here.
        for (auto entry = map.begin(); entry != map.end(); ++entry)
            text(entry.key(), entry.value());
        close('}');
    }

    // `write` must append exactly one value and no separator; nextEntry supplies the comma, line
    // break and indentation before it.
    template <typename List, typename Write> void list(const char *name, const List &elements, Write write)
    {
        key(name);
        open('[');
        for (const auto &element : elements) {
            nextEntry();
            write(element);
        }
        close(']');
    }

    void open(char bracket)
    {
        m_out += bracket;
        // One flag for each open bracket, true until its first entry is written. The number of
        // flags is also the depth for the indentation, so each open needs its close.
        m_first.push_back(true);
    }
    void close(char bracket)
    {
        // The level is popped before the line break, which puts the closing bracket one step
        // further left than the entries. With no entries it follows the opening one directly,
        // giving [] or {}.
        const bool empty = m_first.back();
        m_first.pop_back();
        if (!empty)
            newLine();
        m_out += bracket;
    }
    // Starts the next member or element of the open object or array.
    void nextEntry()
    {
        // The comma is written together with the entry that follows it, so none trails the last
        // entry.
        if (!m_first.back())
            m_out += ',';
        m_first.back() = false;
        newLine();
    }
    void newLine()
    {
        m_out += '\n';
        // Four spaces for each open bracket: a folder stands inside the outer object and the list,
        // so it starts at 8 and its members at 12.
        m_out.append(qsizetype(m_first.size()) * 4, ' ');
    }
    void key(QStringView name)
    {
        nextEntry();
        appendCanonicalJsonString(m_out, name);
        m_out += ": ";
    }
    void key(const char *name) { key(QString::fromLatin1(name)); }
    void text(const char *name, QStringView value)
    {
        key(name);
        appendCanonicalJsonString(m_out, value);
    }
    void text(QStringView name, QStringView value)
    {
        key(name);
        appendCanonicalJsonString(m_out, value);
    }
    void integer(const char *name, qint64 value)
    {
        key(name);
        appendCanonicalJsonInteger(m_out, value);
    }
    void boolean(const char *name, bool value)
    {
        key(name);
        m_out += value ? "true" : "false";
    }
    void date(const char *name, Date value)
    {
        // Writing goes on after a date that can't be formatted, with an empty string as filler.
        // Only the first failure is kept, so the message names the first such date.
        const std::optional<QString> formatted = formatDate(value);
        if (!formatted && !failure)
            failure = u"a date outside the years 1 to 9999 can't be written (%1)"_s.arg(value.secondsSinceReference());
        text(name, formatted.value_or(QString()));
    }

    QByteArray m_out;
    std::vector<bool> m_first;
};

} // namespace

Result<NotesEnvelope, LocalNotesStoreError> NotesEnvelope::decode(const QByteArray &bytes)
{
    const auto parsed = parseStrictJson(bytes);
    if (!parsed)
        return Failure {LocalNotesStoreError::of(LocalNotesStoreError::Kind::Damaged)};
    // The version is judged before the rest, so that a file of a later version whose layout
    // changed is reported as such and not as damaged.
    const QJsonValue version = parsed->toObject().value("schemaVersion"_L1);
    // Only a whole number is judged here: 7 is reported as unsupported, 4 goes on. A missing
    // version, a string or 2.5 skips the test and is left to decodeEnvelope.
    if (version.isDouble() && std::trunc(version.toDouble()) == version.toDouble()) {
        const qint64 number = version.toInteger(qint64(version.toDouble()));
        if (number < oldestReadVersion || number > currentVersion)
            return Failure {LocalNotesStoreError::unsupportedVersion(number)};
    }
    // The path and reason of the decoding error are dropped; the caller learns only that the file
    // is damaged.
    auto envelope = decodeEnvelope(*parsed);
    if (!envelope)
        return Failure {LocalNotesStoreError::of(LocalNotesStoreError::Kind::Damaged)};
    // Runs last because it compares the finished lists with each other. Its error is passed on
    // unchanged, so a broken rule stays distinct from damage.
    if (auto valid = envelope->validate(); !valid)
        return Failure {valid.error()};
    return std::move(envelope).value();
}

Result<QByteArray, LocalNotesStoreError> NotesEnvelope::encoded() const
{
    // Room for the bodies and the rest of each record, so that the bytes rarely move.
    qsizetype expected = 4096;
    // An estimate, as the sizes count UTF-16 units and not bytes; the quarter added below leaves
    // room for longer encodings and escapes. One note with a body of 1000 and a title of 20 gives
    // 4096 + 1276 = 5372, and 6715 bytes are reserved. The other lists are not counted, and the
    // buffer grows if they need more.
    for (const LocalNoteDocument &note : notes)
        expected += note.bodyHTML.size() + note.title.size() + 256;
    EnvelopeWriter writer(expected + expected / 4);
    writer.envelope(*this);
    // Tested before take(), so that bytes with a filler date are not returned.
    if (writer.failure)
        return Failure {LocalNotesStoreError::saveFailed(*writer.failure)};
    return writer.take();
}

} // namespace talvor
