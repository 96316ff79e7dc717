/*
 * Sets up the deletion, undo and restore operations on real stores and view models, with files in
 * a folder of each fixture's own. The constructor loads the links and calls start(), which builds
 * the journal and the operations and settles restores that an earlier run left open. Tests write
 * calendar files, delete or restore through the blocking helpers, and then look items up by title
 * in a freshly read store. Public switches make journal writes fail, answer the deletion question
 * or end a restore after a chosen step. Calling start() again replaces the journal and the
 * operations, while the stores, view models and switches stay as they are.
 */
#pragma once

#include "app/operations/DeletedItemRestore.h"
#include "app/operations/EventLinkRekeying.h"
#include "app/operations/ItemDeletion.h"
#include "app/operations/LinksModelKeys.h"
#include "app/operations/UndoCopies.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/async/BlockingWait.h"
#include "links/model/LinksViewModel.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "planning/store/TravelTimeStore.h"
#include "platform/defaults/UserDefaults.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "preferences/AppSettings.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/StoreGateway.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QDir>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace talvor::test {

// The environment's operations over a fresh calendar tree, schedule store, links file and
// undo journal in the test's home, with the toasts written down. The journal and the
// operations can be dropped and made again over the same files, as the next run of the
// program after a crash does.
struct OperationsFixture {
    // Members are built in the order they are declared and destroyed in reverse. Many initialisers
    // below use earlier members, so moving one up can hand out an object that does not exist yet.
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway storeGateway {diagnostics, tree.options()};
    // The counter gives each fixture in the process another folder, operations-1, operations-2 and
    // so on, so journals, drafts and links of different tests don't mix.
    QString folder = QDir(temporaryHome()).filePath(QStringLiteral("operations-%1").arg(++s_count));
    UserDefaults defaults {folder + QStringLiteral("/defaults.json")};
    AppSettings settings {defaults, diagnostics};
    TravelTimeStore travelTimes {defaults};
    LocalObjectStore local = openLocalObjectStore(false, folder + QStringLiteral("/Slot.sqlite"));
    // The save callback holds its own copy of the context handle and does not reach back into the
    // fixture.
    ScheduleStore schedules {local.context,
                             local.status,
                             [context = local.context]() -> Result<void, ObjectStoreError> { return context->save(); },
                             {},
                             tree.clock(),
                             diagnostics};
    ToastCenter toastCenter {tree.clock()};
    QStringList toasts;
    ReminderDraftStore draftStore {ReminderDraftFileOptions {folder + QStringLiteral("/reminder-drafts.json")}};
    RemindersViewModel reminders {
        RemindersViewModel::Services {storeGateway, schedules, draftStore, diagnostics, &toastCenter},
        RemindersPreferences {}, tree.clock(), CivilCalendar(QLocale(QStringLiteral("de_DE")))};
    // The message callback captures the fixture and reaches toastCenter, which is declared above
    // and so outlives the calendar.
    CalendarViewModel calendar {storeGateway,
                                schedules,
                                settings,
                                tree.clock(),
                                CivilCalendar(QLocale(QStringLiteral("de_DE"))),
                                [this](const QString &message) { toastCenter.show(message, true); },
                                calendarServices()};
    LinksViewModel links {std::make_unique<LinkStore>(folder + QStringLiteral("/object-links.json"), tree.clock())};

    // Journal writes fail while set; a count of failing writes runs down to 0.
    bool journalWritesFail = false;
    // With 2 here, the next two writes fail and the third goes through. While journalWritesFail is
    // set, the count is not used up.
    int journalWriteFailures = 0;
    // Declared after everything they are built from, so they are destroyed first, with restore and
    // deletion going before the journal.
    std::unique_ptr<RecentlyDeletedStore> journal;
    std::unique_ptr<UndoCopies> undoCopies;
    std::unique_ptr<ItemDeletion> deletion;
    std::unique_ptr<DeletedItemRestore> restore;

    // The answer to "Delete only this occurrence?", and what happens while it is open.
    bool confirmOccurrence = true;
    // Runs after the question is counted and before confirmOccurrence is read, so it can still
    // change the answer as well as the store.
    std::function<void()> whileAsking;
    int questionsAsked = 0;
    // The restore ends after this step, as an interrupted run does.
    std::optional<RestoreStep> stopAfter;
    // Called for each reported step before stopAfter is compared, so a callback may set stopAfter
    // for the very step it is told about.
    std::function<void(RestoreStep)> onStep;
    int rekeyRuns = 0;
    int syncRequests = 0;

    OperationsFixture()
    {
        storeGateway.refreshAccess();
        // The signal may also come when no toast is left, hence the check. It is connected before
        // start(), so toasts shown while restores are being settled are recorded too.
        QObject::connect(&toastCenter, &ToastCenter::currentChanged, [this] {
            if (toastCenter.current())
                toasts.append(toastCenter.current()->message);
        });
        // The links must be read before start(), whose undo copies and rekeying work on this
        // model.
        waitForTask(links.reload());
        start();
    }

    CalendarViewModel::Services calendarServices()
    {
        // Called while the fixture is still being constructed, to initialise calendar. It may
        // touch only members declared before that one, as travelTimes and diagnostics are.
        CalendarViewModel::Services services;
        services.travelTimes = &travelTimes;
        services.diagnostics = &diagnostics;
        return services;
    }

    // The path stays the same for the fixture's whole life, which is how a journal made by a later
    // start() finds what the earlier one wrote.
    QString journalPath() const { return folder + QStringLiteral("/recently-deleted.json"); }

    // A new run over the same files.
    void start()
    {
        // The users go before what they use: restore and deletion are built on the journal, and
        // deletion on the undo copies as well. The old journal is destroyed further down, when the
        // new one is assigned, and by then nothing built on it is left.
        restore.reset();
        deletion.reset();
        undoCopies.reset();
        RecentlyDeletedStore::Options options;
        options.file = journalPath();
        options.clock = &tree.clock();
        options.write = [this](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            // The decrement sits in the condition and yields the old value, so a count of 1 still
            // fails this write and leaves 0. The right side of the "or" is skipped while the
            // switch is on.
            if (journalWritesFail || (journalWriteFailures > 0 && journalWriteFailures--))
                return Failure {FileError {5, QStringLiteral("Input/output error")}};
            // Writes that are not made to fail take the real durable path, so the bytes are on
            // disk for the next start().
            return RecoverableJSONFile::writeDurably(bytes, path);
        };
        journal = std::make_unique<RecentlyDeletedStore>(defaults, options);
        undoCopies = std::make_unique<UndoCopies>(UndoCopies::Sources {storeGateway.store(), links, schedules, travelTimes, tree.clock()});
        deletion = std::make_unique<ItemDeletion>(
            ItemDeletion::Services {storeGateway, *journal, *undoCopies, calendar, reminders, toastCenter, tree.clock(),
                                    [this](OccurrenceDeletionQuestion) -> QCoro::Task<bool> {
                                        ++questionsAsked;
                                        if (whileAsking)
                                            whileAsking();
                                        co_return confirmOccurrence;
                                    }});
        restore = std::make_unique<DeletedItemRestore>(DeletedItemRestore::Services {
            storeGateway, schedules, travelTimes, *journal, reminders, calendar, toastCenter, diagnostics, tree.clock(),
            [this]() -> QCoro::Task<> {
                // The keys and the rekeying live in this coroutine's frame, so they remain valid
                // until the awaited run is over. The receipts are read through the journal member
                // at the time of the call, not from a journal captured earlier.
                ++rekeyRuns;
                LinksModelKeys keys(links);
                EventLinkRekeying rekeying(keys, storeGateway, [this] { return journal->recreationReceipts(); });
                QCoro::Task<> running = rekeying.run();
                co_await running;
            },
            [this] { ++syncRequests; },
            [this](RestoreStep step) {
                if (onStep)
                    onStep(step);
                // False ends the restore after this step. With stopAfter empty the comparison is
                // true for every step, so the restore runs through.
                return stopAfter != step;
            }});
        // Picks up what an interrupted run left in the journal. stopAfter keeps its value across
        // start(), so a test that wants the next run undisturbed clears it first.
        waitForTask(restore->settleInterruptedRestores());
    }

    // Hands over the list and leaves it empty, so the next look shows just the toasts that came
    // since.
    QStringList takeToasts() { return std::exchange(toasts, {}); }

    StoreCalendar eventCalendar() { return tree.calendar(); }
    StoreCalendar reminderList() { return tree.calendar(EntityType::Reminder); }

    // An event file written as another program would, named after its UID.
    void putEvent(const QString &uid, Date start, Date end, const QString &moreLines = {},
                  const std::optional<StoreCalendar> &in = std::nullopt)
    {
        // The UID is also the summary, which is why eventTitled() finds the event by it. The
        // additional lines stand directly before END:VEVENT, so each must end in a line break, as
        // in "LOCATION:Office\n". All four values are filled in by a single arg() call, so a
        // percent sign with a digit in those lines is not taken for a placeholder.
        tree.put(in.value_or(eventCalendar()), uid + QStringLiteral(".ics"),
                 GatewayFixture::calendarFile({QStringLiteral("BEGIN:VEVENT\nUID:%1\nDTSTAMP:20250301T120000Z\n"
                                                              "DTSTART;TZID=Europe/Berlin:%2\n"
                                                              "DTEND;TZID=Europe/Berlin:%3\nSUMMARY:%1\n%4END:VEVENT")
                                                   .arg(uid, berlinStamp(start), berlinStamp(end), moreLines)}));
    }

    void putReminder(const QString &uid, std::optional<Date> due = std::nullopt, const QString &moreLines = {},
                     const std::optional<StoreCalendar> &in = std::nullopt)
    {
        // Without a due date no DUE line is written. With one, it carries the Berlin wall time
        // without naming a zone, unlike the event's times. Here too the additional lines must end
        // in a line break.
        QString lines = QStringLiteral("BEGIN:VTODO\nUID:%1\nDTSTAMP:20250301T120000Z\nSUMMARY:%1\n").arg(uid);
        if (due)
            lines += QStringLiteral("DUE:%1\n").arg(berlinStamp(*due));
        tree.put(in.value_or(reminderList()), uid + QStringLiteral(".ics"),
                 GatewayFixture::calendarFile({lines + moreLines + QStringLiteral("END:VTODO")}));
    }

    static QString berlinStamp(Date date)
    {
        // Converts the moment to Berlin wall time, summer time included: 07:00 UTC becomes
        // 20250305T080000 on 5 March 2025 and 20250401T090000 on 1 April.
        return date.toDateTime().toTimeZone(QTimeZone("Europe/Berlin")).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    }

    // What the store holds now, read afresh.
    void freshen()
    {
        // Each lookup by title passes through here and moves the shared test clock on by 1. Tests
        // that compare exact times have to allow for that.
        tree.clock().advance(1);
        storeGateway.store().reset();
        storeGateway.store().refreshSources();
    }

    QList<EventPtr> eventsTitled(const QString &title, Date from = berlin(2025, 3, 1), Date to = berlin(2025, 5, 1))
    {
        // Only events in the given span are looked at, by default March and April 2025, so an
        // event outside needs its own bounds. A repeating event can appear once for each
        // occurrence.
        freshen();
        QList<EventPtr> found;
        for (const EventPtr &event : storeGateway.events(from, to)) {
            if (event->title() == title)
                found.append(event);
        }
        return found;
    }

    EventPtr eventTitled(const QString &title, Date from = berlin(2025, 3, 1), Date to = berlin(2025, 5, 1))
    {
        const QList<EventPtr> found = eventsTitled(title, from, to);
        // The first match in the order the gateway returns them, or null when nothing has that
        // title, so callers can check for a deleted event.
        return found.isEmpty() ? nullptr : found.first();
    }

    QList<ReminderPtr> remindersTitled(const QString &title)
    {
        // Unlike the event lookup this has no time span, so reminders without a due date are found
        // as well.
        freshen();
        QList<ReminderPtr> found;
        for (const ReminderPtr &reminder : waitForTask(storeGateway.allReminders())) {
            if (reminder->title() == title)
                found.append(reminder);
        }
        return found;
    }

    ReminderPtr reminderTitled(const QString &title)
    {
        const QList<ReminderPtr> found = remindersTitled(title);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Shown on the calendar: the event as the store hands it out now, its revision remembered.
    PlannedItem shown(const EventPtr &event) { return PlannedItem::event(storeGateway.refetchedEvent(event)); }

    // Blocks until the deletion has finished, including the question about a single occurrence if
    // one is asked.
    bool deleteEvent(const PlannedItem &item) { return waitForTask(deletion->deleteEvent(item)); }
    // Without its confirmation toast, which tst_itemdeletion checks.
    bool deleteReminder(const ReminderPtr &reminder)
    {
        const bool deleted = waitForTask(deletion->deleteReminder(reminder));
        // Filters the whole recorded list, so matching toasts from earlier deletions that were not
        // taken yet go too. Other messages, such as one about a failure, stay for the test to see.
        toasts.removeIf([](const QString &toast) { return toast.endsWith(QStringLiteral(" Undo: Ctrl+Z.")); });
        return deleted;
    }
    bool restoreLast() { return waitForTask(restore->restoreLastDeleted()); }
    bool restoreCopy(const DeletedItem &copy) { return waitForTask(restore->restoreDeletedItem(copy)); }

    static inline int s_count = 0;
};

} // namespace talvor::test
