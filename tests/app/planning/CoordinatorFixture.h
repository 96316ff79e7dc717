#pragma once

#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "links/model/LinksViewModel.h"
#include "app/planning/LocalPlanningCoordinator.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/PlanningStore.h"
#include "planning/store/ScheduleStore.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/eventstore/EventStore.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "store/gateway/StoreGateway.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace talvor::test {

// Holds a coroutine until the test opens it.
class Gate : public QObject {
    Q_OBJECT

public:
    bool isOpen() const { return m_open; }
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    QCoro::Task<> passed()
    {
        if (!m_open)
            co_await qCoro(this, &Gate::opened);
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// The notes as a pass sees them, with places where a test acts while the pass waits: inside
// each candidate scan's read of the notes, and inside the read of the notes trash.
class TestNotes final : public PlanningNotesSource {
public:
    bool syncEnabled = false;
    QList<PlanningNote> list;
    PlanningNotesRecovery trash;
    std::optional<PlanningNotesError> trashFailure;
    // Awaited inside the read, with the number of reads so far (1 for the first).
    std::function<QCoro::Task<>(int)> duringNotes;
    std::function<QCoro::Task<>()> duringTrash;
    int notesReads = 0;

    bool cloudSyncEnabled() const override { return syncEnabled; }

    QCoro::Task<QList<PlanningNote>> notes() override
    {
        ++notesReads;
        if (duringNotes) {
            auto acting = duringNotes(notesReads);
            co_await acting;
        }
        // A copy: GCC 12 moves from a member named in co_return.
        QList<PlanningNote> notes = list;
        co_return notes;
    }

    QCoro::Task<Result<PlanningNotesRecovery, PlanningNotesError>> recovery() override
    {
        if (duringTrash) {
            auto acting = duringTrash();
            co_await acting;
        }
        if (trashFailure)
            co_return Failure {*trashFailure};
        PlanningNotesRecovery recovery = trash;
        co_return recovery;
    }
};

// Wall-clock time in Berlin, the zone the tests pin.
inline Date berlinTime(int year, int month, int day, int hour = 0, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin")));
}

// One computer in the test's home: a calendar tree with full access, the schedule store on
// its object store, the links, the list order, the undo journal, and the coordinator over
// them on fake clocks, its planning folder and cloud container in the data folder.
class PlanningDesk {
public:
    explicit PlanningDesk(const BundleInfo &bundle = BundleInfo::main())
        : access(std::make_shared<StoreAccess>(folder.filePath(QStringLiteral("access.json")),
                                               std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess))),
          timerClock(Date(1000)),
          wallClock(berlinTime(2025, 3, 1, 12))
    {
        // The planning folder, the cloud container and the identity journal live in the data
        // folder, which every desk of a test run would otherwise share.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        grant(EntityType::Event, AuthorizationStatus::FullAccess);
        grant(EntityType::Reminder, AuthorizationStatus::FullAccess);
        EventStore::Options options;
        options.root = folder.filePath(QStringLiteral("calendars"));
        options.access = access;
        options.clock = &wallClock;
        options.changeDelayMilliseconds = 20;
        storeGateway = std::make_unique<StoreGateway>(diagnostics, options);
        storeGateway->refreshAccess();
        // Creates the tree with its first account, calendar and list.
        std::ignore = storeGateway->store().sources();
        local.emplace(openLocalObjectStore(false, folder.filePath(QStringLiteral("Slot.sqlite"))));
        ObjectContext *context = local->context.get();
        schedules = std::make_unique<ScheduleStore>(
            local->context, local->status,
            [this, context]() -> Result<void, ObjectStoreError> {
                if (failScheduleSaves)
                    return Failure {ObjectStoreError {}};
                return context->save();
            },
            ScheduleStore::PlanningJournal(), wallClock, diagnostics);
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
        listIcons = std::make_unique<ListIconStore>(*defaults);
        links = std::make_unique<LinksViewModel>(
            std::make_unique<LinkStore>(folder.filePath(QStringLiteral("object-links.json"))));
        RecentlyDeletedStore::Options deletedOptions;
        deletedOptions.file = folder.filePath(QStringLiteral("recently-deleted.json"));
        recentlyDeleted = std::make_unique<RecentlyDeletedStore>(*defaults, deletedOptions);
        LocalPlanningCoordinator::Options coordinatorOptions;
        coordinatorOptions.timerClock = &timerClock;
        coordinatorOptions.wallClock = &wallClock;
        coordinator = std::make_unique<LocalPlanningCoordinator>(bundle, coordinatorOptions);
        countPasses();
    }

    ~PlanningDesk()
    {
        waitForIdle();
        coordinator.reset();
    }

    LocalPlanningCoordinator::Services services()
    {
        PlanningScreens screens {[this] { return contacts; },
                                 [] {
                                     return PlanningVisibleRange {berlinTime(2025, 3, 1), berlinTime(2025, 4, 1)};
                                 },
                                 [this] { return language; },
                                 [this]() -> QCoro::Task<> {
                                     ++reloads;
                                     co_return;
                                 }};
        return {*schedules, *listIcons, *links, *storeGateway, *recentlyDeleted, notes, std::move(screens)};
    }

    // The next run of the program over the same files: a new coordinator, the stores
    // without the old one's hooks.
    void restartCoordinator()
    {
        waitForIdle();
        coordinator.reset();
        schedules->setPlanningJournal({});
        listIcons->setPlanningJournal({});
        waitForTask(links->store().setPlanningJournal({}));
        LocalPlanningCoordinator::Options coordinatorOptions;
        coordinatorOptions.timerClock = &timerClock;
        coordinatorOptions.wallClock = &wallClock;
        coordinator = std::make_unique<LocalPlanningCoordinator>(BundleInfo::main(), coordinatorOptions);
        countPasses();
    }

    // Counts the passes of the coordinator now in place, also while it is being destroyed.
    void countPasses()
    {
        LocalPlanningCoordinator *counted = coordinator.get();
        QObject::connect(counted, &LocalPlanningCoordinator::runningChanged, counted,
                         [this, counted] { passes += counted->running() ? 1 : 0; });
    }

    // Starts the coordinator and waits for the loop's first pass.
    void start()
    {
        waitForTask(coordinator->start(services()));
        waitForIdle();
    }

    // Until no pass runs.
    void waitForIdle()
    {
        if (coordinator)
            QTRY_VERIFY_WITH_TIMEOUT(!coordinator->running(), 60000);
    }

    // Moves the timer clock and runs what is due, then waits for the passes it started.
    void advance(double seconds)
    {
        timerClock.advance(seconds);
        coordinator->fireDueTimers();
        waitForIdle();
    }

    // Runs a pass by hand and waits for it (and for any it started at once).
    void pass()
    {
        waitForTask(coordinator->syncRound());
        waitForIdle();
    }

    // Every pass owed now (requests and repeats), until none is left.
    void settle()
    {
        for (int round = 0; round < 10; ++round) {
            const int before = passes;
            advance(0.5);
            if (passes == before)
                return;
        }
        QFAIL("planning sync does not settle");
    }

    void grant(EntityType type, AuthorizationStatus status)
    {
        if (!access->setStatus(type, status))
            qFatal("cannot set the access");
    }

    StoreCalendar list() { return *storeGateway->store().defaultCalendar(EntityType::Reminder); }
    StoreCalendar calendar() { return *storeGateway->store().defaultCalendar(EntityType::Event); }

    ReminderPtr addReminder(const QString &title)
    {
        Result<ReminderPtr, StoreError> reminder =
            storeGateway->createReminder(title, list(), std::nullopt, QString(), std::nullopt, std::nullopt);
        if (!reminder)
            qFatal("cannot create a reminder");
        return *reminder;
    }

    EventPtr addEvent(const QString &title, Date start)
    {
        EventPtr event = storeGateway->store().newEvent();
        event->setTitle(title);
        event->setCalendar(calendar());
        event->setStartDate(start);
        event->setEndDate(start.addingSeconds(3600));
        if (!storeGateway->saveEvent(event))
            qFatal("cannot create an event");
        return event;
    }

    void place(const QString &externalID, std::optional<Date> start, double duration)
    {
        if (!schedules->setSchedule(externalID, start, duration, start.has_value()))
            qFatal("the schedule store refused a change");
    }

    // A second account of `type` with one reminder list.
    StoreCalendar addAccount(const QString &type, const QString &listTitle)
    {
        const QString account = treeRoot() + QStringLiteral("/") + type;
        writeJson(account + QStringLiteral("/source.json"),
                  {{QStringLiteral("identifier"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                   {QStringLiteral("title"), type},
                   {QStringLiteral("type"), type},
                   {QStringLiteral("addresses"), QJsonArray()}});
        const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        writeJson(account + QStringLiteral("/tasks/calendar.json"),
                  {{QStringLiteral("identifier"), identifier},
                   {QStringLiteral("entityTypes"), QJsonArray {QStringLiteral("reminder")}},
                   {QStringLiteral("readOnly"), false}});
        QFile name(account + QStringLiteral("/tasks/displayname"));
        if (!name.open(QIODevice::WriteOnly) || name.write(listTitle.toUtf8()) < 0)
            qFatal("cannot name the list");
        name.close();
        storeGateway->store().refreshSources();
        return *storeGateway->store().calendar(identifier);
    }

    // Turns the account the tree starts with into one of another kind.
    void setLocalAccountType(const QString &type)
    {
        const QString path = treeRoot() + QStringLiteral("/local/source.json");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the account");
        QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        json.insert(QStringLiteral("type"), type);
        writeJson(path, json);
        storeGateway->store().refreshSources();
    }

    QString treeRoot() const { return folder.filePath(QStringLiteral("calendars")); }

    // The folder of a collection, found by the identifier in its calendar.json.
    QString folderOf(const StoreCalendar &collection) const
    {
        QDirIterator files(treeRoot(), {QStringLiteral("calendar.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) &&
                QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("identifier")).toString() ==
                    collection.identifier)
                return QFileInfo(path).absolutePath();
        }
        qFatal("no such collection");
        return {};
    }

    // Writes an item file into a collection as another program would.
    void putItem(const StoreCalendar &collection, const QString &fileName, const QString &component)
    {
        QFile file(folderOf(collection) + QStringLiteral("/") + fileName);
        const QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Test//EN\r\n") +
            component + QStringLiteral("END:VCALENDAR\r\n");
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
            qFatal("cannot write an item");
        file.close();
        storeGateway->store().reset();
    }

    static QString todo(const QString &uid, const QString &title)
    {
        return QStringLiteral("BEGIN:VTODO\r\nUID:%1\r\nDTSTAMP:20250301T120000Z\r\nSUMMARY:%2\r\nEND:VTODO\r\n")
            .arg(uid, title);
    }

    // A one-hour event in Berlin time; `start` as "20250305T090000".
    static QString vevent(const QString &uid, const QString &title, const QString &start)
    {
        QString end = start;
        end.replace(9, 2, QStringLiteral("%1").arg(start.mid(9, 2).toInt() + 1, 2, 10, QLatin1Char('0')));
        return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20250301T120000Z\r\nDTSTART;TZID=Europe/Berlin:%3\r\n"
                              "DTEND;TZID=Europe/Berlin:%4\r\nSUMMARY:%2\r\nEND:VEVENT\r\n")
            .arg(uid, title, start, end);
    }

    QList<ScheduleStore::SyncRecord> rows() { return schedules->syncRecords().value(); }

    PlanningStoreState planningState() { return waitForTask(coordinator->bridge()->store().load()).value(); }

    QString dataFolder() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

    static void writeJson(const QString &path, const QJsonObject &json)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(json).toJson()) < 0)
            qFatal("cannot write %s", qPrintable(path));
    }

    QTemporaryDir folder;
    DiagnosticsCenter diagnostics;
    std::shared_ptr<StoreAccess> access;
    FakeClock timerClock;
    FakeClock wallClock;
    std::unique_ptr<StoreGateway> storeGateway;
    std::optional<LocalObjectStore> local;
    std::unique_ptr<ScheduleStore> schedules;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ListIconStore> listIcons;
    std::unique_ptr<LinksViewModel> links;
    std::unique_ptr<RecentlyDeletedStore> recentlyDeleted;
    TestNotes notes;
    QList<PlanningContact> contacts;
    QLocale language {QLocale::English, QLocale::UnitedStates};
    int reloads = 0;
    int passes = 0;
    // The schedule store's saves fail while set.
    bool failScheduleSaves = false;
    std::unique_ptr<LocalPlanningCoordinator> coordinator;
};

} // namespace talvor::test
