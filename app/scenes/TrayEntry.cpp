/*
 * Puts the program in the desktop's tray: a click toggles the panel, while the context menu opens
 * the main window or quits. Requests for the main window leave as a signal, and quitting reuses
 * the shared command's action. Recording and language changes both end in updateLabel(), which
 * rebuilds icon and tooltip together.
 */
#include "app/scenes/TrayEntry.h"

#include "app/scenes/AppCommands.h"
#include "app/scenes/MenuBarLabel.h"
#include "app/scenes/MenuBarPanel.h"
#include "localization/Localization.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

namespace talvor {

TrayEntry::TrayEntry(MenuBarPanel &panel, AppCommands &commands, QObject *parent)
    : QObject(parent), m_panel(panel), m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu)
{
    QAction *open = m_menu->addAction(QString());
    connect(open, &QAction::triggered, this, &TrayEntry::openMainWindowRequested);
    m_menu->addSeparator();
    m_menu->addAction(commands.quit());
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        if (m_panel.isVisible()) {
            m_panel.hide();
            return;
        }
        // Some desktops report no icon geometry, so the cursor position stands in. An icon at
        // (100, 0) sized 24 by 24 gives the point (111, 23), its bottom centre.
        const QRect geometry = m_icon->geometry();
        m_panel.popUp(geometry.isValid() ? QPoint(geometry.center().x(), geometry.bottom()) : QCursor::pos());
    });
    connect(&Localization::shared(), &Localization::languageChanged, this, &TrayEntry::retranslate);
    retranslate();
    updateLabel();
}

TrayEntry::~TrayEntry()
{
    // The menu has no parent and setContextMenu() takes no ownership, so it is deleted here; the
    // quit action, merely added to it, survives.
    delete m_menu;
}

bool TrayEntry::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayEntry::show()
{
    m_icon->show();
}

void TrayEntry::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    updateLabel();
}

void TrayEntry::updateLabel()
{
    const MenuBarLabel label = MenuBarLabel::forRecording(m_recording, QApplication::palette().color(QPalette::WindowText));
    m_icon->setIcon(label.icon());
    m_icon->setToolTip(label.accessibilityLabel.isEmpty() ? QStringLiteral("Talvor") : label.accessibilityLabel);
}

void TrayEntry::retranslate()
{
    // Relies on the open action being added first in the constructor.
    m_menu->actions().constFirst()->setText(
        Localization::shared().localizedText(QStringLiteral("Открыть Talvor"), QStringLiteral("Open Talvor")));
    updateLabel();
}

} // namespace talvor
