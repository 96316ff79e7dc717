/*
 * Connects an EventInspector to an EventEditorSession in both directions. The session's saving
 * flag and conflict are pushed into the inspector once at the start and again at each change
 * signal. The inspector's edits and requests go back to the session, which holds the open copy;
 * saving, deleting, returning to the list and keeping changes start as coroutines that nobody here
 * waits for. Setting the session's copy to none is how cancel and record close the editor.
 */
#include "calendar/editors/view/SessionInspector.h"

#include "calendar/editors/session/EventEditorSession.h"

namespace talvor {

EventInspector *makeSessionInspector(EventEditorSession &session, EventInspector::Actions actions,
                                     std::function<void(const QString &title)> recordMeeting, QWidget *parent)
{
    const EditTarget &copy = *session.eventEditor();
    // Read here, before recordMeeting is moved into the record handler below.
    actions.canRecord = bool(recordMeeting);
    actions.canLoadNewer = true;
    actions.canKeepMine = true;
    auto *shown = new EventInspector(copy, session.writableEventCalendars(), std::move(actions), parent);
    shown->setSaving(session.eventEditorSaving());
    shown->setConflict(session.conflict(), session.canRecreate());
    EventEditorSession *const s = &session;
    // The inspector is the context object, so the connection ends with it and the captured pointer
    // is not used afterwards.
    QObject::connect(s, &EventEditorSession::eventEditorSavingChanged, shown,
                     [s, shown] { shown->setSaving(s->eventEditorSaving()); });
    QObject::connect(s, &EventEditorSession::conflictChanged, shown,
                     [s, shown] { shown->setConflict(s->conflict(), s->canRecreate()); });
    // Every edit reaches the open copy, so that a later "Overwrite with mine" writes all of it.
    QObject::connect(shown, &EventInspector::changed, s, [s](const EditTarget &target) { s->setEventEditor(target); });
    QObject::connect(shown, &EventInspector::saveRequested, s, [s](const EditTarget &target) {
        // A QCoro task starts at once and runs on after its Task object is gone, so dropping it
        // does not cancel the save.
        QCoro::Task<> saving = s->saveEventEditor(target);
        Q_UNUSED(saving);
    });
    QObject::connect(shown, &EventInspector::deleteRequested, s, [s](const EditTarget &target) {
        QCoro::Task<> deleting = s->deleteFromEventEditor(target);
        Q_UNUSED(deleting);
    });
    QObject::connect(shown, &EventInspector::returnToListRequested, s, [s](const EditTarget &target) {
        QCoro::Task<> returning = s->returnReminderToList(target);
        Q_UNUSED(returning);
    });
    QObject::connect(shown, &EventInspector::cancelRequested, s, [s] { s->setEventEditor(std::nullopt); });
    QObject::connect(shown, &EventInspector::recordRequested, s, [s, record = std::move(recordMeeting)] {
        // The title is copied out first, because the next line clears the copy that holds it.
        const QString title = s->eventEditor() ? s->eventEditor()->title : QString();
        s->setEventEditor(std::nullopt);
        if (record)
            record(title);
    });
    QObject::connect(shown, &EventInspector::loadNewerRequested, s, [s] { s->reloadEventEditor(); });
    QObject::connect(shown, &EventInspector::keepMineRequested, s, [s](const EditTarget &target) {
        // keepEventEditorChanges takes no target, so the inspector's latest values have to be in
        // the session before it starts.
        s->setEventEditor(target);
        QCoro::Task<> keeping = s->keepEventEditorChanges();
        Q_UNUSED(keeping);
    });
    return shown;
}

} // namespace talvor
