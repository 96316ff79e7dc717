#pragma once

#include "contacts/TaskContactPickerModel.h"
#include "context/model/NoteOpening.h"
#include "platform/eventstore/Event.h"

#include <QString>

#include <functional>

namespace talvor {

class ContactsService;
class EventEditorSession;
class StoreGateway;
class LinksViewModel;
class Motion;
class NotesViewModel;
class PeopleViewModel;
class ToastCenter;
class UserDefaults;

// What the context panel, its event footer and its task pane work with: the program's models
// and the operations of the application they call. The objects outlive the views.
struct ContextServices {
    NotesViewModel &notes;
    LinksViewModel &links;
    ContactsService &contacts;
    EventEditorSession &editor;
    StoreGateway &storeGateway;
    ToastCenter &toasts;
    Motion &motion;
    // Keeps the panel's width ("contextPanelWidth").
    UserDefaults &defaults;
    // The people map, when the program has one; none adds no people of projects.
    PeopleViewModel *people = nullptr;
    // Hides the context panel (the preference).
    std::function<void()> hidePanel;
    // Makes the notes workspace the visible one.
    std::function<void()> showNotesWorkspace;
    // Ends the task context (no reminder in context).
    std::function<void()> closeTaskContext;
    NoteOpener openNote;
    std::function<void(QString contactID, EventPtr event)> inviteContact;
    std::function<void(EventPtr event)> showInCalendar;
    TaskContactPickerModel::LinkToReminder linkToReminder;
    // The editor's Record: opens the meeting recording titled after the event; none: no button.
    std::function<void(const QString &title)> recordMeeting = {};
};

} // namespace talvor
