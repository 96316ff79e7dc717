#pragma once

#include "links/drag/DragPayloads.h"
#include "platform/eventstore/StoreCalendar.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class BoardMoveGate;
class ReminderCalendar;
class RemindersViewModel;

// The state and rules of one board column: the inline field that adds a reminder to the list,
// and the drop that moves a dragged reminder into it. The rows come from the board's content.
// Main thread only.
class BoardColumnModel : public QObject {
    Q_OBJECT

public:
    using Move = std::function<QCoro::Task<bool>(QString externalID, QString listID)>;

    struct Services {
        RemindersViewModel &reminders;
        ReminderCalendar &calendar;
        // Shared by the columns of one board; kept by running moves.
        std::shared_ptr<BoardMoveGate> moves;
        // Moves a reminder to a list; the reminders model's moveReminder when not given.
        Move move;
    };

    BoardColumnModel(Services services, StoreCalendar list, QObject *parent = nullptr);

    const StoreCalendar &list() const { return m_list; }
    bool isWritable() const { return m_list.allowsContentModifications; }

    // --- The inline add field ---------------------------------------------------------------
    bool isAdding() const { return m_isAdding; }
    bool isSaving() const { return m_isSaving; }
    const QString &newTitle() const { return m_newTitle; }
    void setNewTitle(const QString &title);
    // The confirm button is enabled: not saving and a title with more than spaces and tabs.
    bool canCommit() const;
    // Opens the field empty (also when it is open) and asks for the focus.
    void startAdding();
    // Adds the typed reminder, without a due date; a title of spaces and tabs closes the field.
    // Ignored while an add is saving.
    QCoro::Task<> commit();
    void cancel();

    // --- Dropping ---------------------------------------------------------------------------
    // Accepts a drop of reminders and moves the first one into the list; refused when the list
    // cannot be changed, nothing was dropped, or that reminder is already moving.
    bool acceptDrop(const QList<ReminderDragPayload> &items);
    // Finishes when the moves this column started are done.
    QCoro::Task<> movesSettled();

Q_SIGNALS:
    void addStateChanged();
    void focusRequested();

private:
    static QCoro::Task<> runMove(Move move, ReminderCalendar &calendar, std::shared_ptr<BoardMoveGate> moves,
                                 QString externalID, QString listID);
    void setAdding(bool adding, QString title);

    Services m_services;
    StoreCalendar m_list;
    bool m_isAdding = false;
    bool m_isSaving = false;
    QString m_newTitle;
    QList<std::shared_ptr<QCoro::Task<>>> m_moves;
};

} // namespace talvor
