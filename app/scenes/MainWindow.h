#pragma once

#include <QMainWindow>

namespace talvor {

class AppCommands;

// The main window: the application's commands in its menus and the root view as content
// (its central widget, set by the application).
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `panelAction` opens the tray panel from the menu where the desktop has no tray; may be null.
    MainWindow(const AppCommands &commands, QAction *panelAction, QWidget *parent = nullptr);

    static constexpr QSize minimumContentSize{900, 600};
    static constexpr QSize defaultSize{1100, 720};

    // Shows the window and brings it to the front.
    void present();

    // Where nothing else keeps the program reachable (no tray), closing the window is a request
    // to quit: the window stays until the quit is allowed. Otherwise closing only hides it.
    void setClosingQuits(bool quits) { m_closingQuits = quits; }
    bool closingQuits() const { return m_closingQuits; }

Q_SIGNALS:
    // Once, when the window is first shown.
    void firstShown();
    // The window was closed while closing quits.
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void retranslate();

    QMenu *m_fileMenu;
    QMenu *m_editMenu;
    QMenu *m_viewMenu;
    QAction *m_panelAction;
    bool m_shown = false;
    bool m_closingQuits = false;
};

} // namespace talvor
