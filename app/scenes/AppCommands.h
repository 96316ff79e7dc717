#pragma once

#include <QObject>

class QAction;

namespace talvor {

// The commands that apply to the whole application: "Today", "Restore deleted", "Quit" and
// the View menu's switches of the reminders sidebar and the notes panel (checked while shown).
// Ctrl+Z stays the undo of a text field that has focus; elsewhere it restores deleted items.
class AppCommands : public QObject {
    Q_OBJECT

public:
    explicit AppCommands(QObject *parent = nullptr);

    QAction *today() const { return m_today; }
    QAction *restoreDeleted() const { return m_restoreDeleted; }
    QAction *quit() const { return m_quit; }
    QAction *sidebar() const { return m_sidebar; }
    QAction *notesPanel() const { return m_notesPanel; }

Q_SIGNALS:
    void todayRequested();
    void restoreDeletedRequested();
    void quitRequested();
    void sidebarToggleRequested();
    void notesPanelToggleRequested();

private:
    void retranslate();

    QAction *m_today;
    QAction *m_restoreDeleted;
    QAction *m_quit;
    QAction *m_sidebar;
    QAction *m_notesPanel;
};

} // namespace talvor
