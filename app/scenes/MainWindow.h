#pragma once

#include <QMainWindow>

namespace talvor {

class AppCommands;

// The main window: the application's commands in its menus and the root view as content.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `panelAction` opens the tray panel from the menu where the desktop has no tray; may be null.
    MainWindow(const AppCommands &commands, QAction *panelAction, QWidget *parent = nullptr);

    static constexpr QSize minimumContentSize{900, 600};
    static constexpr QSize defaultSize{1100, 720};

    // Shows the window and brings it to the front.
    void present();

Q_SIGNALS:
    // Once, when the window is first shown.
    void firstShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();

    QMenu *m_fileMenu;
    QMenu *m_editMenu;
    QMenu *m_viewMenu;
    QAction *m_panelAction;
    bool m_shown = false;
};

} // namespace talvor
