#pragma once

#include <QMainWindow>

#include <functional>

namespace talvor {

class AppCommands;

// The main window: the application's commands in its menus and the root view as content
// (its central widget, set by the application).
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(const AppCommands &commands, QWidget *parent = nullptr);

    static constexpr QSize minimumContentSize{900, 600};
    static constexpr QSize defaultSize{1100, 720};

    // Shows the window and brings it to the front.
    void present();

    // Asks to quit; true when the quit already under way closes the window (it may close now).
    using QuitRequest = std::function<bool()>;
    // Where nothing else keeps the program reachable (no tray), closing the window is a request
    // to quit: the window stays until the quit is allowed. Otherwise (none) closing only hides it.
    void setClosingQuits(QuitRequest request) { m_requestQuit = std::move(request); }
    bool closingQuits() const { return bool(m_requestQuit); }
    // Whether the desktop has a tray is learnt after the first paint: a close before then calls
    // `settle` first, which may make closing quit.
    void setClosingUnsettled(std::function<void()> settle) { m_settleClosing = std::move(settle); }
    // Adds the action that opens the tray panel from the View menu, where the desktop has no tray.
    void addPanelAction(QAction *action);

Q_SIGNALS:
    // Once, when the window is first shown.
    void firstShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void retranslate();
    void retranslatePanelAction();

    QMenu *m_fileMenu;
    QMenu *m_editMenu;
    QMenu *m_viewMenu;
    QAction *m_panelAction = nullptr;
    bool m_shown = false;
    QuitRequest m_requestQuit;
    std::function<void()> m_settleClosing;
};

} // namespace talvor
