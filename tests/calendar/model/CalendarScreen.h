#pragma once

#include "calendar/model/CalendarViewModel.h"
#include "core/async/BlockingWait.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "planning/store/TravelTimeStore.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/HolidayService.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <optional>

namespace talvor::test {

// Holiday lists in a folder of the test's own.
class FolderHolidays : public HolidayService {
public:
    explicit FolderHolidays(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }

    std::optional<QString> cacheDirectory() const override { return m_folder; }

    // The list of one country and year, as the holiday download leaves it.
    void put(const QString &code, int year, const QStringList &days) const
    {
        QFile file(QDir(m_folder).filePath(QStringLiteral("%1-%2.json").arg(code).arg(year)));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write a holiday list");
        file.write("[\"" + days.join(QStringLiteral("\",\"")).toUtf8() + "\"]");
    }

private:
    QString m_folder;
};

// The calendar model over a fresh calendar tree and schedule store; weeks start on Monday.
// The fixture's clock stands on Saturday 1 March 2025, 13:00 in Berlin.
struct CalendarScreen {
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway storeGateway{diagnostics, tree.options()};
    UserDefaults defaults{QDir(temporaryHome()).filePath(QStringLiteral("defaults-%1.json").arg(++s_count))};
    AppSettings settings{defaults, diagnostics};
    TravelTimeStore travelTimes{defaults};
    FolderHolidays holidays{QDir(temporaryHome()).filePath(QStringLiteral("holidays-%1").arg(s_count))};
    LocalObjectStore local =
        openLocalObjectStore(false, QDir(temporaryHome()).filePath(QStringLiteral("Slot-%1.sqlite").arg(s_count)));
    ScheduleStore schedules{local.context,
                            local.status,
                            [context = local.context]() -> Result<void, ObjectStoreError> { return context->save(); },
                            {},
                            tree.clock(),
                            diagnostics};
    QStringList toasts;
    // "permission" and "refresh", in the order the model asked.
    QStringList notificationCalls;
    CalendarViewModel model{storeGateway,
                            schedules,
                            settings,
                            tree.clock(),
                            CivilCalendar(QLocale(QStringLiteral("de_DE"))),
                            [this](const QString &message) { toasts.append(message); },
                            services()};

    CalendarScreen() { storeGateway.refreshAccess(); }

    CalendarViewModel::Services services()
    {
        CalendarViewModel::Services services;
        services.travelTimes = &travelTimes;
        services.holidays = &holidays;
        services.diagnostics = &diagnostics;
        services.requestNotificationPermission = [this]() -> QCoro::Task<> {
            notificationCalls.append(QStringLiteral("permission"));
            co_return;
        };
        services.refreshNotificationsAndWidgets = [this]() -> QCoro::Task<> {
            notificationCalls.append(QStringLiteral("refresh"));
            co_return;
        };
        return services;
    }

    static QString utcStamp(Date date) { return date.toDateTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); }

    // An event file in `calendar`, with further lines of its own.
    void putEvent(const QString &title, Date start, Date end, const std::optional<StoreCalendar> &calendar = {},
                  const QString &moreLines = {})
    {
        tree.put(calendar.value_or(tree.calendar()), title + QStringLiteral(".ics"),
                 GatewayFixture::calendarFile({QStringLiteral("BEGIN:VEVENT\nUID:%1\nDTSTAMP:20250301T120000Z\n"
                                                              "DTSTART:%2\nDTEND:%3\nSUMMARY:%1\n%4END:VEVENT")
                                                   .arg(title, utcStamp(start), utcStamp(end), moreLines)}));
    }

    // A reminder file named after its title, due at a floating time in Berlin; the store lists
    // the reminders of a list by file name.
    void putReminder(const QString &title, std::optional<Date> due, const std::optional<StoreCalendar> &list = {},
                     bool completed = false, const QString &moreLines = {})
    {
        QString lines = QStringLiteral("BEGIN:VTODO\nUID:%1\nDTSTAMP:20250301T120000Z\nSUMMARY:%1\n").arg(title);
        if (due)
            lines += QStringLiteral("DUE:%1\n")
                         .arg(due->toDateTime().toLocalTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss")));
        if (completed)
            lines += QStringLiteral("STATUS:COMPLETED\nCOMPLETED:20250301T120000Z\n");
        tree.put(list.value_or(tree.calendar(EntityType::Reminder)), title + QStringLiteral(".ics"),
                 GatewayFixture::calendarFile({lines + moreLines + QStringLiteral("END:VTODO")}));
    }

    QByteArray eventFile(const QString &title, const std::optional<StoreCalendar> &calendar = {})
    {
        return tree.read(calendar.value_or(tree.calendar()), title + QStringLiteral(".ics"));
    }

    QByteArray reminderFile(const QString &title)
    {
        return tree.read(tree.calendar(EntityType::Reminder), title + QStringLiteral(".ics"));
    }

    // A reminder written through the store, while a reload may be reading.
    ReminderPtr addReminder(const QString &title, std::optional<Date> due,
                            const std::optional<StoreCalendar> &list = std::nullopt)
    {
        auto created = storeGateway.createReminder(title, list, due, QString(), std::nullopt, std::nullopt);
        if (!created)
            qFatal("cannot create a reminder");
        return *created;
    }

    // The schedule store's database as loading, unavailable or open.
    void setScheduleMode(PersistenceStoreStatus::Mode mode)
    {
        PersistenceStoreStatus::Snapshot snapshot = local.status->snapshot();
        snapshot.mode = mode;
        local.status->store(snapshot);
    }

    ReminderPtr reminderNamed(const QString &title)
    {
        tree.clock().advance(1);
        storeGateway.resetStore();
        return waitForTask(storeGateway.reminder(title));
    }

    // The events overlapping the day of `day`, as the store has them now.
    QList<EventPtr> eventsOn(Date day)
    {
        const CivilCalendar &calendar = model.calendar();
        storeGateway.store().reset();
        return storeGateway.events(calendar.startOfDay(day), *calendar.addingDays(calendar.startOfDay(day), 1));
    }

    // The item of the first event with that title on the day of `day`.
    std::optional<PlannedItem> eventItem(const QString &title, Date day)
    {
        for (const EventPtr &event : eventsOn(day)) {
            if (event->title() == title)
                return PlannedItem::event(event);
        }
        return std::nullopt;
    }

    // The reminder as the calendar shows it.
    std::optional<PlannedItem> reminderItem(const QString &title)
    {
        const ReminderPtr reminder = reminderNamed(title);
        return reminder ? model.plannedItem(reminder) : std::nullopt;
    }

    // Reloads from what the tree holds now.
    void reload()
    {
        tree.clock().advance(1);
        waitForTask(model.reload());
    }

    QList<PlannedItem> dayItems(Date day, bool includeUndated = true)
    {
        return waitForTask(model.loadDayItems(day, includeUndated));
    }

    static inline int s_count = 0;
};

} // namespace talvor::test
