#pragma once

#include "app/AppEnvironment.h"
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/eventstore/StoreAccess.h"
#include "store/widgetcontract/WidgetSharedStore.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/RecordingNotificationServer.h"
#include "tests/support/TemporaryHome.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace talvor::test {

// Answers each access question with a status the test sets, and counts the questions.
class CountingAuthorizer final : public AccessAuthorizer {
public:
    QCoro::Task<AuthorizationStatus> authorize(EntityType) override
    {
        ++questions;
        co_return answer;
    }

    AuthorizationStatus answer = AuthorizationStatus::FullAccess;
    int questions = 0;
};

// A world of the test's own for AppEnvironment: a fresh calendar tree (its first start makes
// one calendar and one list) with an access file and an authorizer of the test's, a clock that
// stands still, a private bus with a notification server, preferences in a temporary file, and
// an empty app-group folder in the temporary home. The environment is built on first use.
class EnvironmentFixture {
public:
    explicit EnvironmentFixture(std::optional<AuthorizationStatus> access = AuthorizationStatus::FullAccess)
        : m_root(QDir(temporaryHome()).filePath(QStringLiteral("calendars/tree-%1").arg(++s_count))),
          m_authorizer(std::make_shared<CountingAuthorizer>()),
          m_access(std::make_shared<StoreAccess>(m_root + QStringLiteral("-access.json"), m_authorizer)),
          m_clock(Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(8, 0), QTimeZone("Europe/Berlin"))))
    {
        if (access)
            grant(*access);
        if (const std::optional<WidgetSharedStore> folder = WidgetSharedStore::open())
            QDir(folder->root()).removeRecursively();
    }

    AppEnvironment::Options options()
    {
        AppEnvironment::Options options;
        options.defaults = &m_defaults;
        options.diagnostics = &diagnostics;
        options.clock = &m_clock;
        options.timerClock = &m_timerClock;
        options.eventStore.root = m_root;
        options.eventStore.access = m_access;
        options.eventStore.changeDelayMilliseconds = 20;
        options.notifications.stateFilePath = m_folder.filePath(QStringLiteral("notifications.json"));
        options.invitations.outboxPath = outboxPath();
        options.invitations.network = invitationNetwork;
        // Long enough that the centre never shows a request on its own during a test.
        options.notifications.checkInterval = std::chrono::hours(1);
        options.notifications.authorizer = [](NotificationAuthorizationOptions) -> QCoro::Task<bool> { co_return true; };
        options.bus = m_program;
        options.localModel = localModel;
        options.bundle = bundle;
        options.contactStore.rootPath = m_root + QStringLiteral("-contacts");
        options.contactStore.accessFilePath = m_root + QStringLiteral("-contacts-access.json");
        options.contactStore.authorizer = [this]() -> QCoro::Task<ContactAuthorizationStatus> {
            ++contactQuestions;
            co_return contactsAnswer;
        };
        return options;
    }

    AppEnvironment &environment()
    {
        if (!m_environment)
            m_environment = std::make_unique<AppEnvironment>(options());
        return *m_environment;
    }

    // Lets the notification centre post, as the user's first access step does.
    void allowNotifications()
    {
        QCoro::Task<bool> asking = environment().notifications().requestAuthorization();
        waitForTask(asking);
    }

    // Sets both access states as the system settings would.
    void grant(AuthorizationStatus status)
    {
        std::ignore = m_access->setStatus(EntityType::Event, status);
        std::ignore = m_access->setStatus(EntityType::Reminder, status);
    }

    void run(QCoro::Task<> task) { waitForTask(task); }

    CountingAuthorizer &authorizer() { return *m_authorizer; }
    StoreAccess &access() { return *m_access; }
    const std::shared_ptr<StoreAccess> &shareAccess() const { return m_access; }
    FakeClock &clock() { return m_clock; }
    // The reload chain's quiet time.
    FakeClock &timerClock() { return m_timerClock; }
    const QString &root() const { return m_root; }
    // The invitation outbox of the environment, in the fixture's own folder.
    QString outboxPath() const { return m_folder.filePath(QStringLiteral("invite-outbox.json")); }
    const RecordingNotificationServer &server() const { return m_server; }
    WidgetSharedStore widgetFolder() { return *environment().widgetFolder(); }
    // Another program on the environment's bus.
    QDBusConnection connectOtherProgram(const QString &name) { return m_bus.connect(name); }

    RecordingDiagnostics diagnostics;
    // The network settings of the invitation accounts (a test trusts its own server here).
    CalDAVClient::Options invitationNetwork;
    // The invitation accounts trust the suite's own HTTPS servers and give up after five seconds.
    void trustTestServers()
    {
        invitationNetwork.ssl = LoopbackHttpServer::clientConfiguration();
        invitationNetwork.timeoutMilliseconds = 5000;
    }
    // The answer to the contacts access question, and how often it was asked.
    ContactAuthorizationStatus contactsAnswer = ContactAuthorizationStatus::FullAccess;
    int contactQuestions = 0;
    // The program's information dictionary unless a test names another.
    const BundleInfo *bundle = nullptr;
    // The chat model unless a test names one: the program's shared runner, which finds no
    // installed model in the temporary home.
    LocalModel *localModel = nullptr;

private:
    static inline int s_count = 0;
    QString m_root;
    std::shared_ptr<CountingAuthorizer> m_authorizer;
    std::shared_ptr<StoreAccess> m_access;
    FakeClock m_clock;
    FakeClock m_timerClock {Date(1000)};
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath(QStringLiteral("defaults.json"))};
    PrivateSessionBus m_bus;
    RecordingNotificationServer m_server{m_bus.connect(QStringLiteral("server-%1").arg(s_count)), {QStringLiteral("body")}};
    QDBusConnection m_program = m_bus.connect(QStringLiteral("program-%1").arg(s_count));
    std::unique_ptr<AppEnvironment> m_environment;
};

} // namespace talvor::test
