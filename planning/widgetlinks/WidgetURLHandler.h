#pragma once

#include "core/Clock.h"
#include "store/widgetcontract/WidgetLink.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class StoreGateway;
class WidgetLinkTarget;

// Answers the links a widget opens the application with (see WidgetLink) and ignores every
// other URL:
// - "new-task" opens the quick task window and nothing else;
// - any other host first switches to the calendar workspace and re-reads the store access;
// - "calendar" shows the day of "date" (seconds since 1970) when that lies less than a year
//   from now, else today, then brings the application forward;
// - "item" opens the editor on the reminder or event that "id" and "kind" name, or shows a
//   toast that the item is unavailable; without "id" it only brings the application forward;
// - any other host brings the application forward.
// Main thread. The handler, the gateway and the target outlive every call.
class WidgetURLHandler {
public:
    // Links whose date lies this far from now or farther show today.
    static constexpr double maximumDistanceSeconds = 31'536'000;

    // The user's reminder duration in minutes, read at each new task.
    using ReminderDurationMinutes = std::function<qint64()>;

    WidgetURLHandler(StoreGateway &storeGateway, ReminderDurationMinutes reminderDurationMinutes,
                     WidgetLinkTarget &target, QString scheme = WidgetLink::urlScheme(),
                     const Clock &clock = Clock::system());

    // `url`'s scheme must equal the widget scheme exactly.
    QCoro::Task<> handleWidgetURL(QUrl url);

private:
    void openItem(const QUrlQuery &query);
    // Whether the item of `identifier` and `kind` was found and opened in the editor.
    bool openEditor(const QString &identifier, const QString &kind);
    // The instant of a "date" value, when it reads as a number and lies near enough to now.
    std::optional<Date> linkedDay(const QString &value) const;
    Date now() const { return m_clock.now(); }

    StoreGateway &m_storeGateway;
    const ReminderDurationMinutes m_reminderDurationMinutes;
    WidgetLinkTarget &m_target;
    const QString m_scheme;
    const Clock &m_clock;
};

} // namespace talvor
