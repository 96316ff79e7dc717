#pragma once

#include "calendar/canvas/view/DayColumnView.h"

#include <functional>
#include <memory>

class QWidget;

namespace talvor {

class AppEnvironment;
class AppShellHost;
class AppSidebarHost;
class CalendarReveal;
class GhostBox;
class Motion;
class RootView;

// Builds the main window's workspaces over the environment: the calendar canvas with its day
// columns, the reminders sidebar and board, the notes, the people workspace, the context panel
// and the note AI sheet. Each view is made for the window that asks; everything given must
// outlive the views. Main thread only.
class AppWorkspaces {
public:
    AppWorkspaces(AppEnvironment &environment, AppShellHost &host, AppSidebarHost &sidebarHost, Motion &motion,
                  GhostBox &ghosts, CalendarReveal &reveal);

    QWidget *makeCanvas(RootView &root, QWidget *parent);
    QWidget *makeSidebar(RootView &root, QWidget *parent);
    QWidget *makeBoard(RootView &root, QWidget *parent);
    QWidget *makeNotes(QWidget *parent);
    QWidget *makePeople(RootView &root, QWidget *parent);
    // The context panel beside the calendar, following the environment's task in context.
    QWidget *makeContextPanel(RootView &root, QWidget *parent);
    // The note AI sheet over the open note's analysis, for one opening.
    QWidget *makeNoteAISheet(std::function<void()> close);
    // The canvas takes keys while its workspace is shown and nothing else is up.
    bool canvasTakesKeys() const;

private:
    // The event blocks, travel-time bars and reminder drop target of one day column.
    std::unique_ptr<ColumnDecorations> makeColumn(RootView &root, const ColumnContext &context);

    AppEnvironment &m_environment;
    AppShellHost &m_host;
    AppSidebarHost &m_sidebarHost;
    Motion &m_motion;
    GhostBox &m_ghosts;
    CalendarReveal &m_reveal;
};

} // namespace talvor
