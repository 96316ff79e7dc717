#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The slot marker: a last line "slot-id:" and a UUID at the end of an event's notes, naming
// the meeting the program sent as an invitation. Older notes carry a participants block
// instead: a header line "⎯ Slot · участники ⎯", an optional line of guest addresses
// separated by commas, and a line "uid:" with the UUID.
struct SlotMarker {
    // The notes without the marker.
    QString notes;
    // The guests of a participants block; none for the "slot-id:" form.
    QStringList participants;
    // As written in the notes; none without a valid marker.
    std::optional<QString> slotIdentifier;

    bool operator==(const SlotMarker &) const = default;
};

// Splits a trailing marker off the notes. Never fails: notes without a valid marker come
// back unchanged. Lines may end with a line feed or a carriage return and line feed.
SlotMarker parseSlotMarker(const QString &notes);

// The notes, a blank line and "slot-id:" with the identifier (the marker alone for empty
// notes); the notes unchanged without an identifier.
QString appendSlotMarker(const QString &notes, const std::optional<QString> &slotIdentifier);

} // namespace talvor
