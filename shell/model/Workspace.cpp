/*
 * Sorts the workspaces into a calendar and a notes family and gives each its title and symbol.
 * People and Board belong to neither family, so both tests answer false for them. The switches
 * have no default, which lets a compiler warn when the enum gains a value they do not handle.
 */
#include "shell/model/Workspace.h"

#include "core/LocalizedText.h"

namespace talvor {

using namespace Qt::StringLiterals;

bool isCalendarWorkspace(Workspace workspace)
{
    return workspace == Workspace::Calendar || workspace == Workspace::CalendarAlternate;
}

bool isNotesWorkspace(Workspace workspace)
{
    return workspace == Workspace::Notes || workspace == Workspace::Meetings;
}

QString workspaceTitle(Workspace workspace)
{
    switch (workspace) {
    case Workspace::Calendar:
    case Workspace::CalendarAlternate:
        return localized(u"Календарь", u"Calendar");
    case Workspace::Notes:
        return localized(u"Заметки", u"Notes");
    case Workspace::Meetings:
        return localized(u"Транскрипции встреч", u"Meeting transcripts");
    case Workspace::People:
        return localized(u"Люди", u"People");
    case Workspace::Board:
        return localized(u"Напоминания", u"Reminders");
    }
    // Reached only by a value that is none of the enumerators, such as a cast number; the title is
    // then empty.
    return {};
}

QString workspaceSymbol(Workspace workspace)
{
    switch (workspace) {
    case Workspace::Calendar:
    case Workspace::CalendarAlternate:
        return u"calendar"_s;
    case Workspace::Notes:
        return u"note.text"_s;
    case Workspace::Meetings:
        return u"waveform"_s;
    case Workspace::People:
        return u"person.2"_s;
    case Workspace::Board:
        return u"rectangle.split.3x1"_s;
    }
    return {};
}

} // namespace talvor
