#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <variant>

class QMimeData;
class QObject;

namespace talvor {

// The payloads of drags inside the program's windows. Only identifiers and a few display
// values travel, as one compact JSON object under the payload's own content type; the drop
// target looks the objects up again in its own model. Identifiers are look-up keys, never
// parts of a path.

// Why a drop carried no usable payload.
struct DragPayloadError {
    enum class Kind {
        // The drag did not begin in this program.
        ForeignDrag,
        // The drag does not carry the payload's content type.
        MissingContentType,
        // Larger than maximumBytes.
        TooLarge,
        // Not one JSON object of the payload's shape.
        Malformed,
    };

    Kind kind = Kind::Malformed;
    // What was wrong with the data, for diagnostics.
    QString detail;

    // In the interface language.
    QString description() const;
    bool operator==(const DragPayloadError &) const = default;
};

// A reminder dragged onto a list or a day: {"externalID": "..."}.
struct ReminderDragPayload {
    static const QString contentType;

    // The reminder's calendar-item external identifier; empty when it has none.
    QString externalID;

    QJsonObject toJson() const;
    // Fields as DragPayload::decode reads them.
    static Result<ReminderDragPayload, DragPayloadError> fromJson(const QJsonObject &object);
    bool operator==(const ReminderDragPayload &) const = default;
};

// A note or a notes folder dragged inside the notes sidebar: {"note": {"id", "folder"}} or
// {"folder": {"id"}}.
struct NotesDrag {
    static const QString contentType;

    struct Note {
        QString id;
        QString folder;
        bool operator==(const Note &) const = default;
    };
    struct Folder {
        QString id;
        bool operator==(const Folder &) const = default;
    };

    std::variant<Note, Folder> value;

    QJsonObject toJson() const;
    // Fields as DragPayload::decode reads them.
    static Result<NotesDrag, DragPayloadError> fromJson(const QJsonObject &object);
    bool operator==(const NotesDrag &) const = default;
};

// A note or a contact dropped on an event or a task: {"note": {"id", "folder", "title"}} or
// {"contact": {"id", "name"}}.
struct ContextDrag {
    static const QString contentType;

    struct Note {
        QString id;
        QString folder;
        // As stored, possibly empty.
        QString title;
        bool operator==(const Note &) const = default;
    };
    struct Contact {
        QString id;
        QString name;
        bool operator==(const Contact &) const = default;
    };

    std::variant<Note, Contact> value;

    QJsonObject toJson() const;
    // Fields as DragPayload::decode reads them.
    static Result<ContextDrag, DragPayloadError> fromJson(const QJsonObject &object);
    bool operator==(const ContextDrag &) const = default;
};

namespace DragPayload {

// Payloads of this program are a few hundred bytes; anything larger is refused unread.
constexpr qsizetype maximumBytes = 4096;

// The payload's compact JSON.
template <typename Payload>
QByteArray encode(const Payload &payload);

// Strict decoding of one payload: one RFC 8259 JSON object; every field a string and
// present; members that are not fields are ignored; a tagged union needs exactly one case
// key at the top level ("Invalid number of keys found, expected one.").
template <typename Payload>
Result<Payload, DragPayloadError> decode(const QByteArray &bytes);

// Puts the payload under its content type, replacing what `data` held there.
template <typename Payload>
void write(QMimeData &data, const Payload &payload);

// The payload of a drop. `source` is the drop event's source(), which Qt sets only for drags
// that began in this program; any other drag is refused, whatever it offers, as is data over
// maximumBytes.
template <typename Payload>
Result<Payload, DragPayloadError> read(const QMimeData &data, const QObject *source);

} // namespace DragPayload

} // namespace talvor
