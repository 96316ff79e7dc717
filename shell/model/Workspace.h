#pragma once

#include <QString>

namespace talvor {

// The workspaces of the main window, in their order: two of the calendar family, two of the
// notes family, the people map and the reminders board.
enum class Workspace { Calendar, CalendarAlternate, Notes, Meetings, People, Board };

bool isCalendarWorkspace(Workspace workspace);
bool isNotesWorkspace(Workspace workspace);

// The workspace's name in the interface language, as an empty state shows it.
QString workspaceTitle(Workspace workspace);
// The symbol that stands for the workspace.
QString workspaceSymbol(Workspace workspace);

} // namespace talvor
