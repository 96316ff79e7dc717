/*
 * Builds the window's menus from shared actions, keeps their titles in the interface language, and
 * decides what a close means. A close first runs the pending settle callback, then asks the quit
 * request if there is one, and is accepted or ignored by its answer. The first show is announced
 * once by a signal.
 */
#include "app/scenes/MainWindow.h"

#include "app/scenes/AppCommands.h"
#include "localization/Localization.h"

#include <QCloseEvent>
#include <QMenuBar>

#include <utility>

namespace talvor {
MainWindow::MainWindow(const AppCommands &commands, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);

    // The menus start untitled; `retranslate()` at the end of the constructor names them, and
    // again at each language change.
    m_fileMenu = menuBar()->addMenu(QString());
    m_fileMenu->addAction(commands.quit());
    m_editMenu = menuBar()->addMenu(QString());
    m_editMenu->addAction(commands.restoreDeleted());
    m_viewMenu = menuBar()->addMenu(QString());
    m_viewMenu->addAction(commands.today());
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(commands.sidebar());
    m_viewMenu->addAction(commands.notesPanel());
    m_viewMenu->addSeparator();
    for (const Workspace workspace : AppCommands::menuWorkspaces())
        m_viewMenu->addAction(commands.workspace(workspace));
    m_viewMenu->addAction(commands.recordMeeting());

    connect(&Localization::shared(), &Localization::languageChanged, this, &MainWindow::retranslate);
    retranslate();
}

void MainWindow::present()
{
    // A plain `show()` would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        // Set before the signal, so a handler that shows the window again does not emit it twice.
        m_shown = true;
        Q_EMIT firstShown();
    }
}

void MainWindow::addPanelAction(QAction *action)
{
    m_panelAction = action;
    m_viewMenu->addAction(action);
    // The language may not change again, so the new action gets its text here.
    retranslatePanelAction();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // This comes before the check of `m_requestQuit`, which the callback may set. The member is
    // emptied before the call, so the callback runs once even if it closes the window itself.
    if (m_settleClosing)
        std::exchange(m_settleClosing, {})();
    // The allowed quit closes every window itself; that close is no new request.
    if (!m_requestQuit || m_requestQuit()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The request was refused for now: ignoring the event keeps the window open.
    event->ignore();
}

void MainWindow::retranslate()
{
    // The window's views write dates and numbers in the interface language; they inherit it.
    setLocale(localizedLocale());
    m_fileMenu->setTitle(localized(u"Файл", u"File"));
    m_editMenu->setTitle(localized(u"Правка", u"Edit"));
    m_viewMenu->setTitle(localized(u"Вид", u"View"));
    retranslatePanelAction();
}

void MainWindow::retranslatePanelAction()
{
    // Null until `addPanelAction()`, and the constructor already comes through here.
    if (m_panelAction)
        m_panelAction->setText(localized(u"Панель Talvor", u"Talvor panel"));
}

} // namespace talvor
