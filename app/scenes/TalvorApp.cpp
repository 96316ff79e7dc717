#include "app/scenes/TalvorApp.h"

#include "app/scenes/AccessConsentDialog.h"
#include "app/scenes/AccessPrompt.h"
#include "app/scenes/TrayEntry.h"
#include "platform/desktop/SingleInstance.h"
#include "store/widgetcontract/WidgetLink.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QPointer>

namespace talvor {
namespace {
QAction *panelActionWithoutTray(MenuBarPanel &panel, QObject *owner)
{
    if (TrayEntry::isAvailable())
        return nullptr;
    auto *action = new QAction(owner);
    QObject::connect(action, &QAction::triggered, &panel, [&panel] { panel.popUp(QCursor::pos()); });
    return action;
}

std::function<void()> orEventLoopQuit(std::function<void()> quit)
{
    return quit ? std::move(quit) : [] { QCoreApplication::quit(); };
}
} // namespace

TalvorApp::TalvorApp(SingleInstance &instance, AppEnvironment::Options options, std::function<void()> quitApplication,
                     QObject *parent)
    : QObject(parent),
      m_delegate(orEventLoopQuit(std::move(quitApplication))),
      m_environment(std::move(options)),
      m_appearance(m_systemAppearance),
      m_theme(m_systemAppearance, m_appearance, m_dockBadge),
      m_mainWindow(m_commands, panelActionWithoutTray(m_panel, this)),
      m_linkTarget(m_environment, [this] { m_mainWindow.present(); }),
      m_linkHandler(m_environment.eventKit(), [this] { return m_environment.settings().reminderDurationMinutes(); },
                    m_linkTarget, WidgetLink::urlScheme())
{
    // The program asks for access only through its own dialog, and only when the user asked.
    m_environment.eventKit().store().access().setAuthorizer(std::make_shared<CalendarAccessAuthorizer>(&m_mainWindow));
    auto *prompt = new AccessPrompt(m_environment.eventKit());
    connect(prompt, &AccessPrompt::accessRequested, this, [this] { requestAccess(); });
    m_mainWindow.setCentralWidget(prompt);

    connect(&m_commands, &AppCommands::quitRequested, &m_delegate, &AppDelegate::applicationShouldTerminate);
    connect(&m_mainWindow, &MainWindow::quitRequested, &m_delegate, &AppDelegate::applicationShouldTerminate);
    connect(&m_mainWindow, &MainWindow::firstShown, this, &TalvorApp::onMainWindowFirstShown);
    connect(&instance, &SingleInstance::activationRequested, &m_mainWindow, &MainWindow::present);
    connect(&instance, &SingleInstance::urlReceived, this, [this](const QUrl &url) { m_linkHandler.handleWidgetURL(url); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_launched)
            m_environment.reloadAll();
    });

    if (TrayEntry::isAvailable()) {
        m_tray = std::make_unique<TrayEntry>(m_panel, m_commands);
        connect(m_tray.get(), &TrayEntry::openMainWindowRequested, &m_mainWindow, &MainWindow::present);
        m_tray->show();
    }
    // Without a tray nothing would be left to bring the closed window back.
    m_mainWindow.setClosingQuits(!m_tray);
    m_mainWindow.present();
    m_delegate.applicationDidFinishLaunching();
}

TalvorApp::~TalvorApp() = default;

void TalvorApp::onMainWindowFirstShown()
{
    AppSettings &settings = m_environment.settings();
    m_theme.followSystemAppearance(settings);
    m_theme.applyAppearance(settings.theme());
    connect(&settings, &AppSettings::themeChanged, this, [this] { m_theme.applyAppearance(m_environment.settings().theme()); });
    connect(&m_environment.reminders(), &RemindersViewModel::badgeCountChanged, this,
            [this] { m_theme.setDockBadge(m_environment.reminders().badgeCount()); });
    launch();
}

QCoro::Task<> TalvorApp::launch()
{
    const QPointer<TalvorApp> self(this);
    QCoro::Task<> starting = m_environment.start();
    co_await starting;
    if (!self)
        co_return;
    // Activations before the end of the first start are part of the launch.
    m_launched = true;
}

QCoro::Task<> TalvorApp::requestAccess()
{
    const QPointer<TalvorApp> self(this);
    // Desktop notifications need no question of their own; the answer is kept for the alarms.
    QCoro::Task<bool> notifications = m_environment.notifications().requestAuthorization();
    co_await notifications;
    if (!self)
        co_return;
    QCoro::Task<> starting = m_environment.startRequestingAccess();
    co_await starting;
}

} // namespace talvor
