/*
 * Converts the three drag payloads to JSON and back, and moves them through QMimeData. Writing
 * goes from toJson through encode to a format named by the payload's contentType. Reading goes the
 * other way: read checks where the drag came from and its format, decode checks the size and
 * parses, and the payload's fromJson checks the shape. Each of these steps can end in a
 * DragPayloadError, so a caller gets either a complete payload or the reason for the refusal.
 */
#include "links/drag/DragPayloads.h"

#include "core/LocalizedText.h"
#include "core/json/StrictJson.h"

#include <QJsonDocument>
#include <QMimeData>

#include <array>
#include <optional>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

Failure<DragPayloadError> malformed(const QString &detail)
{
    return Failure{DragPayloadError{DragPayloadError::Kind::Malformed, detail}};
}

// Reads the string fields of one object; a missing field or one of another JSON type fails.
class Fields {
public:
    // `path` is the prefix of the error details, so a missing id in a note reads "note.id: key not
    // found". A value that isn't an object sets the error at once, and the empty object kept in
    // its place is not read.
    Fields(const QJsonValue &value, QString path) : m_path(std::move(path))
    {
        if (!value.isObject())
            m_error = m_path + u": expected an object"_s;
        m_object = value.toObject();
    }

    QString text(const QString &key)
    {
        // The first error stays: later calls return an empty string and don't overwrite it. That
        // lets callers read all fields in a row and check once, in result.
        if (m_error)
            return {};
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            m_error = m_path + u'.' + key + u": key not found"_s;
        else if (!value.isString())
            m_error = m_path + u'.' + key + u": expected a string"_s;
        return value.toString();
    }

    // Has to be the last step of a fromJson, because only here does a recorded error replace the
    // partly filled value.
    template <typename T>
    Result<T, DragPayloadError> result(T value) const
    {
        if (m_error)
            return malformed(*m_error);
        return value;
    }

private:
    QString m_path;
    QJsonObject m_object;
    std::optional<QString> m_error;
};

// The one case key present at the top level of a tagged union.
template <std::size_t Count>
Result<QString, DragPayloadError> caseKey(const QJsonObject &object, const std::array<QString, Count> &cases)
{
    // Only the listed keys are counted, so an unknown extra key doesn't matter. With the cases
    // "note" and "contact", an object holding both gives 2 and one holding neither gives 0, and
    // both are refused.
    std::optional<QString> found;
    int present = 0;
    for (const QString &key : cases) {
        if (object.contains(key)) {
            found = key;
            ++present;
        }
    }
    if (present != 1)
        return malformed(u"Invalid number of keys found, expected one."_s);
    // Holds a value here, since a count of exactly one means that the loop has set it.
    return *found;
}

} // namespace

// write and read both take the format name from these constants, so the two sides of a drag agree
// on it.
const QString ReminderDragPayload::contentType = u"com.ostrelvandrik.Talvor.reminder"_s;
const QString NotesDrag::contentType = u"com.ostrelvandrik.Talvor.notesdrag"_s;
const QString ContextDrag::contentType = u"com.ostrelvandrik.Talvor.contextdrag"_s;

Result<ReminderDragPayload, DragPayloadError> ReminderDragPayload::fromJson(const QJsonObject &object)
{
    // This payload has no case key, so "payload" serves as the prefix of its error details.
    Fields fields(object, u"payload"_s);
    ReminderDragPayload payload{fields.text(u"externalID"_s)};
    return fields.result(payload);
}

Result<NotesDrag, DragPayloadError> NotesDrag::fromJson(const QJsonObject &object)
{
    const auto key = caseKey(object, std::array{u"note"_s, u"folder"_s});
    if (!key)
        return Failure{key.error()};
    // The case key picks the inner object and also becomes the error prefix. If its value isn't an
    // object, Fields records that and result returns it.
    Fields fields(object.value(key.value()), key.value());
    if (key.value() == u"note"_s) {
        NotesDrag::Note note;
        note.id = fields.text(u"id"_s);
        note.folder = fields.text(u"folder"_s);
        return fields.result(NotesDrag{note});
    }
    NotesDrag::Folder folder{fields.text(u"id"_s)};
    return fields.result(NotesDrag{folder});
}

// Works like NotesDrag::fromJson, but with a contact as the second case and a title that a note
// has to carry as well.
Result<ContextDrag, DragPayloadError> ContextDrag::fromJson(const QJsonObject &object)
{
    const auto key = caseKey(object, std::array{u"note"_s, u"contact"_s});
    if (!key)
        return Failure{key.error()};
    Fields fields(object.value(key.value()), key.value());
    if (key.value() == u"note"_s) {
        ContextDrag::Note note;
        note.id = fields.text(u"id"_s);
        note.folder = fields.text(u"folder"_s);
        note.title = fields.text(u"title"_s);
        return fields.result(ContextDrag{note});
    }
    ContextDrag::Contact contact;
    contact.id = fields.text(u"id"_s);
    contact.name = fields.text(u"name"_s);
    return fields.result(ContextDrag{contact});
}

QJsonObject ReminderDragPayload::toJson() const
{
    return QJsonObject{{u"externalID"_s, externalID}};
}

// Has to write the shape that fromJson reads: one case key around the fields, as in
// {"note":{"id":"a","folder":"b"}}.
QJsonObject NotesDrag::toJson() const
{
    if (const auto *note = std::get_if<Note>(&value))
        return QJsonObject{{u"note"_s, QJsonObject{{u"id"_s, note->id}, {u"folder"_s, note->folder}}}};
    return QJsonObject{{u"folder"_s, QJsonObject{{u"id"_s, std::get<Folder>(value).id}}}};
}

QJsonObject ContextDrag::toJson() const
{
    if (const auto *note = std::get_if<Note>(&value))
        return QJsonObject{
            {u"note"_s, QJsonObject{{u"id"_s, note->id}, {u"folder"_s, note->folder}, {u"title"_s, note->title}}}};
    const Contact &contact = std::get<Contact>(value);
    return QJsonObject{{u"contact"_s, QJsonObject{{u"id"_s, contact.id}, {u"name"_s, contact.name}}}};
}

// Gives the text for the user by kind alone; the technical `detail` isn't part of it.
QString DragPayloadError::description() const
{
    switch (kind) {
    case Kind::ForeignDrag:
        return localized(u"Перетаскивание пришло из другой программы", u"The drag came from another program");
    case Kind::MissingContentType:
        return localized(u"Перетаскиваемый объект нельзя положить сюда", u"The dragged item can't be dropped here");
    case Kind::TooLarge:
        return localized(u"Перетаскиваемые данные слишком велики", u"The dragged data is too large");
    case Kind::Malformed:
        return localized(u"Перетаскиваемые данные повреждены", u"The dragged data is damaged");
    }
    // Every kind listed above returns, so a new kind needs its own case here or control would
    // reach this point.
    Q_UNREACHABLE();
}

namespace DragPayload {

template <typename Payload>
QByteArray encode(const Payload &payload)
{
    return QJsonDocument(payload.toJson()).toJson(QJsonDocument::Compact);
}

// Turns bytes into a payload, with the cheapest check first: oversized data is refused before it
// is parsed. Exactly maximumBytes is still accepted.
template <typename Payload>
Result<Payload, DragPayloadError> decode(const QByteArray &bytes)
{
    if (bytes.size() > maximumBytes)
        return Failure{DragPayloadError{DragPayloadError::Kind::TooLarge, u"%1 bytes"_s.arg(bytes.size())}};
    const auto parsed = parseStrictJson(bytes);
    if (!parsed)
        return malformed(parsed.error().detail);
    // Valid JSON can also be an array, for instance, which toObject would turn into an empty
    // object and so hide the real cause.
    if (!parsed->isObject())
        return malformed(u"expected an object"_s);
    return Payload::fromJson(parsed->toObject());
}

template <typename Payload>
void write(QMimeData &data, const Payload &payload)
{
    data.setData(Payload::contentType, encode(payload));
}

// Qt gives a drop no source object when the drag began in another application, so a null `source`
// means a foreign drag. It is tested first, before the format or the data is looked at, and the
// pointer isn't used for anything else.
template <typename Payload>
Result<Payload, DragPayloadError> read(const QMimeData &data, const QObject *source)
{
    if (!source)
        return Failure{DragPayloadError{DragPayloadError::Kind::ForeignDrag, {}}};
    if (!data.hasFormat(Payload::contentType))
        return Failure{DragPayloadError{DragPayloadError::Kind::MissingContentType, Payload::contentType}};
    return decode<Payload>(data.data(Payload::contentType));
}

// The templates above are defined in this source file, so other files can link only to the
// instances made here. Each payload type needs all four functions.
#define TALVOR_DRAG_PAYLOAD(Payload)                                                                         \
    template QByteArray encode<Payload>(const Payload &);                                                    \
    template Result<Payload, DragPayloadError> decode<Payload>(const QByteArray &);                          \
    template void write<Payload>(QMimeData &, const Payload &);                                              \
    template Result<Payload, DragPayloadError> read<Payload>(const QMimeData &, const QObject *);

// A further payload type needs its own line here, along with a contentType, toJson and fromJson;
// without the line, its use elsewhere fails at link time.
TALVOR_DRAG_PAYLOAD(ReminderDragPayload)
TALVOR_DRAG_PAYLOAD(NotesDrag)
TALVOR_DRAG_PAYLOAD(ContextDrag)

#undef TALVOR_DRAG_PAYLOAD

} // namespace DragPayload

} // namespace talvor
