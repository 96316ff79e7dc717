#include "settings/localdata/LocalDataInventory.h"
#include "tests/app/scenes/AppFixture.h"
#include "tests/support/CalDAVServers.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

const QString &user = CalDAVServers::user;
const QString &password = CalDAVServers::password;
using Destination = SettingsDestination;

// The program whose CalDAV requests trust the suite's own Radicale server.
struct TrustingApplication {
    EnvironmentFixture world;
    SingleInstance instance{u"talvor"_s, QString()};
    // What the program does where it would end; nothing by default.
    std::function<void()> quitting = [] {};
    std::unique_ptr<TalvorApp> app;

    TrustingApplication()
    {
        world.trustTestServers();
        app = std::make_unique<TalvorApp>(instance, world.options(), [this] { quitting(); });
        if (!QTest::qWaitForWindowExposed(&app->mainWindow()) || !QTest::qWaitFor([this] { return app->launched(); }))
            qFatal("the main window did not start");
    }

    AppEnvironment &environment() { return app->environment(); }

    // The control of the settings window shown, once the rows an earlier change replaced are gone.
    template <typename T> T *control(const QString &name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget *window = shownSettingsWindow();
        return window ? window->findChild<T *>(name) : nullptr;
    }
    // Stores a password for both providers.
    void signInBoth()
    {
        InviteAccount &account = environment().invitations().account();
        for (InviteProvider provider : {InviteProvider::Exchange, InviteProvider::CalDAV})
            QVERIFY(waitForTask(account.saveCredential(
                provider, {2, user, std::nullopt, u"source"_s, password, environment().clock().now()})));
    }
    // Chooses only the passwords in the local data section and confirms their deletion.
    void deleteOnlyThePasswords()
    {
        environment().interfaceState().openSettings(Destination::Trash);
        QTRY_VERIFY(shownSettingsWindow());
        control<QPushButton>(u"settings.localData.refresh"_s)->click();
        const std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations();
        QVERIFY(locations);
        for (const LocalDataInventory::Entry &entry : LocalDataInventory::buildInventory(*locations))
            if (auto *toggle = control<QCheckBox>(u"settings.localData.toggle."_s + entry.id()))
                toggle->setChecked(false);
        auto *passwords = control<QCheckBox>(u"settings.localData.toggle.credentials"_s);
        QVERIFY(passwords);
        passwords->setChecked(true);
        control<QPushButton>(u"settings.localData.deleteSelected"_s)->click();
        control<QPushButton>(u"settings.localData.confirm"_s)->click();
    }
    // Closes the window and lets its content go at once.
    void closeSettings()
    {
        control<QPushButton>(u"settings.done"_s)->click();
        QVERIFY(!environment().interfaceState().settingsShown());
        QTRY_VERIFY(!shownSettingsWindow());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidgetList widgets = QApplication::allWidgets();
        QVERIFY(std::none_of(widgets.cbegin(), widgets.cend(),
                             [](const QWidget *widget) { return widget->objectName() == u"settings.content"_s; }));
    }
};

// What a later launch would find in the keyring under the provider's name.
bool keyringHolds(InviteProvider provider)
{
    const SecretResult read = waitForTask(SecretStore(InviteAccount::secretService).read(rawValue(provider)));
    return read.ok();
}

} // namespace

// The settings window's actions that wait for the secret service or a calendar server run to
// their end when the window closes meanwhile.
class SettingsAccountsTest : public QObject {
    Q_OBJECT

    CalDAVServers m_servers;

private Q_SLOTS:
    void initTestCase()
    {
        if (!CalDAVServers::isInstalled())
            QSKIP("radicale or gnome-keyring-daemon is not installed");
        QVERIFY2(m_servers.start(), m_servers.failure().constData());
        QVERIFY(m_servers.radicale().makeCalendar(user, u"work"_s, u"Work"_s));
    }

    void aCheckRunningWhenTheWindowClosesStillSignsIn()
    {
        TrustingApplication a;
        InviteAccount &account = a.environment().invitations().account();
        const StoreCalendar calendar = *a.environment().storeGateway().store().defaultCalendar(EntityType::Event);
        account.setCalDAVServer(m_servers.radicale().baseUrl());
        account.setCalDAVEmail(user);
        account.setSourceIdentifier(InviteProvider::CalDAV, calendar.source.identifier);

        a.environment().interfaceState().openSettings(Destination::Invites);
        QTRY_VERIFY(shownSettingsWindow());
        auto *field = a.control<QLineEdit>(u"invitations.caldav.password"_s);
        QVERIFY(field);
        QTest::keyClicks(field, password);
        QPushButton *save = a.control<QPushButton>(u"invitations.caldav.save"_s);
        QVERIFY(save->isEnabled());
        save->click();
        QCOMPARE(account.status(InviteProvider::CalDAV), InviteAccountStatus::checking());
        a.closeSettings();
        QCOMPARE(account.status(InviteProvider::CalDAV), InviteAccountStatus::checking());

        QTRY_COMPARE_WITH_TIMEOUT(account.status(InviteProvider::CalDAV), InviteAccountStatus::verified(), 10000);
        QCOMPARE(account.calDAVCalendarCount(), 1);
        const std::optional<InviteCredential> stored = waitForTask(account.loadCredential(InviteProvider::CalDAV));
        QVERIFY(stored);
        QCOMPARE(stored->password, password);
        QCOMPARE(stored->sourceIdentifier, calendar.source.identifier);

        // Opened again, the pane offers the sign-out of the stored account.
        a.environment().interfaceState().openSettings(Destination::Invites);
        QTRY_VERIFY(a.control<QPushButton>(u"invitations.caldav.signOut"_s)
                    && a.control<QPushButton>(u"invitations.caldav.signOut"_s)->isVisible());
        QVERIFY(a.control<QLineEdit>(u"invitations.caldav.password"_s)->text().isEmpty());
        a.closeSettings();
    }

    // The passwords are the one part of the local data deleted at once: gone from the keyring
    // when the deletion ends, even with the window closed before the keyring answered.
    void deletingThePasswordsEmptiesTheKeyring()
    {
        TrustingApplication a;
        a.signInBoth();
        QVERIFY(keyringHolds(InviteProvider::Exchange) && keyringHolds(InviteProvider::CalDAV));
        a.deleteOnlyThePasswords();
        a.closeSettings();

        QTRY_VERIFY(!keyringHolds(InviteProvider::Exchange) && !keyringHolds(InviteProvider::CalDAV));
        QVERIFY(!waitForTask(a.environment().invitations().account().loadCredential(InviteProvider::CalDAV)));
        // Nothing else was chosen: no deletion waits for the next launch.
        QVERIFY(!QFileInfo::exists(LocalDataInventory::defaultLocations()->dataDirectory
                                   + u"/.pending-local-data-erasure.json"_s));
    }

    // A quit right after the confirmation ends the program only once the keyring has answered:
    // the keyring is asked at the moment the program would end, before anything else runs.
    void aQuitRightAfterTheDeletionWaitsForTheKeyring()
    {
        TrustingApplication a;
        a.signInBoth();
        std::optional<bool> heldAtQuit;
        a.quitting = [&, &keyring = m_servers.keyring()] {
            heldAtQuit = keyring.holdsNow(InviteAccount::secretService, rawValue(InviteProvider::Exchange))
                || keyring.holdsNow(InviteAccount::secretService, rawValue(InviteProvider::CalDAV));
        };
        QVERIFY(!a.environment().invitations().account().signingOut());
        a.deleteOnlyThePasswords();
        QVERIFY(a.environment().invitations().account().signingOut());
        QCOMPARE(a.app->delegate().applicationShouldTerminate(), QuitGuard::Reply::Later);

        QTRY_VERIFY(heldAtQuit);
        QVERIFY(!*heldAtQuit);
        a.app.reset();
    }
};

TALVOR_TEST_MAIN(SettingsAccountsTest)
#include "tst_settingsaccounts.moc"
