#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "platform/notifications/NotificationError.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace talvor {

// When a pending notification is shown: at an instant, or a number of seconds after it was
// added. Only a time interval repeats (every `interval` seconds, at least a minute apart).
struct NotificationTrigger {
    enum class Kind { CalendarDate, TimeInterval };

    Kind kind = Kind::TimeInterval;
    // CalendarDate: the instant.
    Date date;
    // TimeInterval: seconds, greater than 0.
    double interval = 0;
    bool repeats = false;

    static NotificationTrigger calendarDate(Date date) { return {Kind::CalendarDate, date, 0, false}; }
    static NotificationTrigger timeInterval(double seconds, bool repeats = false)
    {
        return {Kind::TimeInterval, Date(), seconds, repeats};
    }

    bool operator==(const NotificationTrigger &) const = default;
};

// A local notification the program asks for. A request without a trigger is shown at once;
// one with a trigger waits among the pending requests until its moment.
struct NotificationRequest {
    // Chosen by the caller; a new request with the identifier of a pending one replaces it.
    QString identifier;
    QString title;
    QString body;
    // The desktop's default notification sound; none when false.
    bool sound = false;
    // Handed back when the user activates the notification.
    QJsonObject userInfo;
    std::optional<NotificationTrigger> trigger;

    // Limits, so that no caller can make the pending set or its file grow without bound.
    static constexpr qsizetype maximumIdentifierBytes = 256;
    static constexpr qsizetype maximumTextBytes = 16 * 1024;
    static constexpr qsizetype maximumUserInfoBytes = 16 * 1024;
    static constexpr double minimumRepeatInterval = 60;

    // A non-empty identifier and texts within the limits (UTF-8 bytes); a finite trigger with a
    // positive interval, repeating only as an interval of at least a minute.
    Result<void, NotificationError> validate() const;

    bool operator==(const NotificationRequest &) const = default;
};

} // namespace talvor
