#pragma once

#include "core/Date.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace talvor {

// One row of the widget: an event or a reminder of today, as the snapshot carries it and as a
// command copies it.
struct WidgetTask {
    // "reminder-" + the reminder's calendar item identifier, or the event's planned-item id.
    QString id;
    QString title;
    // A reminder's due date, an event's start.
    std::optional<Date> time;
    bool isReminder = false;
    bool isAllDay = false;
    bool done = false;
    // "#RRGGBB" of the calendar or list.
    std::optional<QString> colorHex;
    // The reminder's calendar item identifier, the event's event identifier.
    std::optional<QString> itemIdentifier;
    std::optional<QString> externalIdentifier;
    // A reminder's due signature; never absent for a reminder, absent for an event.
    std::optional<QString> dueSignature;

    // Compact JSON object; absent optionals have no key.
    QJsonObject toJson() const;
    // None when a required key is missing or a key has the wrong type.
    static std::optional<WidgetTask> fromJson(const QJsonObject &object);

    // The text that pins a reminder occurrence to its due date: "none" without components;
    // otherwise year, month, day, hour, minute and second as plain decimals, "_" for each that
    // is absent, joined by ":", then "|" and the time-zone identifier or "_"
    // ("2025:3:14:9:30:_|Europe/Moscow"). Takes any components value with those optional fields
    // (`year` ... `second`, `timeZoneIdentifier`), such as the calendar store's.
    template <typename Components>
    static QString makeDueSignature(const std::optional<Components> &components)
    {
        if (!components)
            return dueSignatureText(std::nullopt, std::nullopt);
        return dueSignatureText(DueFields{components->year, components->month, components->day, components->hour,
                                          components->minute, components->second},
                                components->timeZoneIdentifier);
    }

    bool operator==(const WidgetTask &) const = default;

private:
    using DueFields = std::array<std::optional<int>, 6>;
    static QString dueSignatureText(const std::optional<DueFields> &fields, const std::optional<QString> &timeZone);
};

} // namespace talvor
