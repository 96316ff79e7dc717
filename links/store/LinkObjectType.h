#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// The kind of object at either end of an object link; the raw value is what the links file
// stores.
enum class LinkObjectType {
    // A people-map project's identifier.
    Project,
    // A reminder list's calendar identifier.
    ReminderList,
    // A reminder's calendar-item external identifier.
    Reminder,
    // A note's identifier.
    Note,
    // A contact identifier of the contacts store.
    Contact,
    // The text form of an event occurrence's EventLinkIdentity.
    Event,
};

// "project", "reminderList", "reminder", "note", "contact", "event".
QString rawValue(LinkObjectType type);
// None for any other text, including another case or spacing.
std::optional<LinkObjectType> linkObjectTypeFromRawValue(QStringView text);

inline size_t qHash(LinkObjectType type, size_t seed = 0) noexcept
{
    return ::qHash(int(type), seed);
}

} // namespace talvor
