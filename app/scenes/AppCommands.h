#pragma once

#include "shell/model/Workspace.h"

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;

namespace talvor {

// The commands that apply to the whole application: "Today", "Restore deleted", "Quit" and
// the View menu's switches of the reminders sidebar and the notes panel (checked while shown)
// and its workspaces (Ctrl+1 to Ctrl+5, the one shown checked), and the meeting recording
// (Shift+Ctrl+R), which the notes screens' toolbar opens too.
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
    QAction *recordMeeting() const { return m_recordMeeting; }
    // The workspaces the View menu offers, in its order.
    static const QList<Workspace> &menuWorkspaces();
    QAction *workspace(Workspace workspace) const;
    // Checks the action of the workspace shown.
    void followWorkspace(Workspace shown);

Q_SIGNALS:
    void todayRequested();
    void restoreDeletedRequested();
    void quitRequested();
    void sidebarToggleRequested();
    void notesPanelToggleRequested();
    void recordMeetingRequested();
    void workspaceRequested(talvor::Workspace workspace);

private:
    void retranslate();

    QAction *m_today;
    QAction *m_restoreDeleted;
    QAction *m_quit;
    QAction *m_sidebar;
    QAction *m_notesPanel;
    QAction *m_recordMeeting;
    QActionGroup *m_workspaces;
};

} // namespace talvor
