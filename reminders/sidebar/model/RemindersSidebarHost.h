#pragma once

#include "links/drag/DragPayloads.h"
#include "platform/eventstore/Reminder.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace talvor {

// What the reminders sidebar asks of the application object: the interface state it shares
// with the context panel and the event editor, and the two operations that need more than the
// reminders model. The program implements it over its environment; tests fake it. A setter
// given the value in place notifies nobody. Main thread only.
class RemindersSidebarHost : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The external identifier of the reminder shown in the context panel.
    virtual std::optional<QString> contextReminderID() const = 0;
    virtual void setContextReminderID(const std::optional<QString> &id) = 0;

    // The link identity text ("tvevent1:...") of the existing event open in the event editor;
    // none while the editor is closed, shows a new event or a reminder, or the event has no
    // identity.
    virtual std::optional<QString> editedEventLinkID() const = 0;
    virtual void closeEventEditor() = 0;

    // Deletes the reminder after keeping an undo copy, reporting every failure itself; whether
    // it was deleted.
    virtual QCoro::Task<bool> deleteReminder(ReminderPtr reminder) = 0;
    // Links the dropped note or contact to the reminder, telling the outcome in a toast;
    // whether the link was made.
    virtual QCoro::Task<bool> linkObjectToReminder(ContextDrag item, QString externalID) = 0;

Q_SIGNALS:
    void contextReminderIDChanged();
    void eventEditorChanged();
};

} // namespace talvor
