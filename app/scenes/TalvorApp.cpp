#include "app/scenes/TalvorApp.h"

#include "app/scenes/TrayEntry.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/desktop/SingleInstance.h"

#include <QAction>
#include <QApplication>
#include <QCursor>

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
} // namespace

TalvorApp::TalvorApp(SingleInstance &instance, QObject *parent)
    : QObject(parent),
      m_delegate([] { QCoreApplication::quit(); }),
      m_settings(UserDefaults::standard(), DiagnosticsCenter::shared()),
      m_environment(m_settings, DiagnosticsCenter::shared()),
      m_appearance(m_systemAppearance),
      m_theme(m_systemAppearance, m_appearance, m_dockBadge),
      m_mainWindow(m_commands, panelActionWithoutTray(m_panel, this))
{
    connect(&m_commands, &AppCommands::quitRequested, &m_delegate, &AppDelegate::applicationShouldTerminate);
    connect(&m_mainWindow, &MainWindow::firstShown, this, &TalvorApp::onMainWindowFirstShown);
    connect(&instance, &SingleInstance::activationRequested, &m_mainWindow, &MainWindow::present);

    if (TrayEntry::isAvailable()) {
        m_tray = std::make_unique<TrayEntry>(m_panel, m_commands);
        connect(m_tray.get(), &TrayEntry::openMainWindowRequested, &m_mainWindow, &MainWindow::present);
        m_tray->show();
    }
    m_mainWindow.present();
    m_delegate.applicationDidFinishLaunching();
}

TalvorApp::~TalvorApp() = default;

void TalvorApp::onMainWindowFirstShown()
{
    m_theme.followSystemAppearance(m_settings);
    m_theme.applyAppearance(m_settings.theme());
    connect(&m_settings, &AppSettings::themeChanged, this, [this] { m_theme.applyAppearance(m_settings.theme()); });
}

} // namespace talvor
