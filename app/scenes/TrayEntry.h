#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace talvor {

class AppCommands;
class MenuBarPanel;

// The tray entry that stands in for the menu-bar extra: its symbol follows the recording
// state, a click opens the panel, its menu opens the main window or quits.
class TrayEntry : public QObject {
    Q_OBJECT

public:
    TrayEntry(MenuBarPanel &panel, AppCommands &commands, QObject *parent = nullptr);
    ~TrayEntry() override;

    // Whether the desktop shows tray entries at all.
    static bool isAvailable();

    void show();
    bool recording() const { return m_recording; }
    void setRecording(bool recording);

Q_SIGNALS:
    void openMainWindowRequested();

private:
    void updateLabel();
    void retranslate();

    MenuBarPanel &m_panel;
    QSystemTrayIcon *m_icon;
    QMenu *m_menu;
    bool m_recording = false;
};

} // namespace talvor
