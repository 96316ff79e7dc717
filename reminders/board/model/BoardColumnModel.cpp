/*
 * Runs one board column's add field and its drops. Adding goes from startAdding() through
 * commit(), with a saving flag that blocks a second commit or a cancel until the model answers.
 * Drops start moves as separate tasks through the gate shared with the other columns, and the
 * calendar reloads after a successful one.
 */
#include "reminders/board/model/BoardColumnModel.h"

#include "core/SpacesAndTabs.h"
#include "reminders/board/model/BoardMoveGate.h"
#include "reminders/model/ReminderCalendar.h"
#include "reminders/model/RemindersViewModel.h"

namespace talvor {

BoardColumnModel::BoardColumnModel(Services services, StoreCalendar list, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_list(std::move(list))
{
    if (!m_services.move) {
        RemindersViewModel &reminders = m_services.reminders;
        // Captures the model and not the column, since a running move may outlast the column. The
        // model must outlive such moves.
        m_services.move = [&reminders](QString externalID, QString listID) {
            return reminders.moveReminder(std::move(externalID), std::move(listID), std::nullopt);
        };
    }
}

void BoardColumnModel::setAdding(bool adding, QString title)
{
    // Unchanged state raises no signal, so a text field that writes its own text back doesn't
    // start a notification loop.
    if (adding == m_isAdding && title == m_newTitle)
        return;
    m_isAdding = adding;
    m_newTitle = std::move(title);
    Q_EMIT addStateChanged();
}

void BoardColumnModel::setNewTitle(const QString &title)
{
    setAdding(m_isAdding, title);
}

bool BoardColumnModel::canCommit() const
{
    return !m_isSaving && !trimmedOfSpacesAndTabs(m_newTitle).isEmpty();
}

void BoardColumnModel::startAdding()
{
    setAdding(true, QString());
    Q_EMIT focusRequested();
}

QCoro::Task<> BoardColumnModel::commit()
{
    // A second confirmation while the first is saving ends here, so one typed title isn't added
    // twice.
    if (m_isSaving)
        co_return;
    const QString title = trimmedOfSpacesAndTabs(m_newTitle);
    if (title.isEmpty()) {
        setAdding(false, QString());
        co_return;
    }
    // The column may be destroyed while the add is awaited; members are touched again only after
    // this pointer is checked.
    const QPointer self(this);
    m_isSaving = true;
    Q_EMIT addStateChanged();
    QCoro::Task<bool> adding = m_services.reminders.addReminder(title, m_list.identifier, std::nullopt);
    const bool added = co_await adding;
    if (!self)
        co_return;
    self->m_isSaving = false;
    if (added) {
        self->setAdding(false, QString());
        // Announces the end of saving even if setAdding() found the field already closed and empty
        // and so stayed silent.
        Q_EMIT self->addStateChanged();
        co_return;
    }
    // After a failed add the field stays open with its title, and the focus returns so the user
    // can try again.
    Q_EMIT self->addStateChanged();
    Q_EMIT self->focusRequested();
}

void BoardColumnModel::cancel()
{
    if (m_isSaving)
        return;
    setAdding(false, QString());
}

bool BoardColumnModel::acceptDrop(const QList<ReminderDragPayload> &items)
{
    if (!isWritable() || items.isEmpty())
        return false;
    const QString externalID = items.first().externalID;
    if (m_services.moves->isMoving(externalID))
        return false;
    // Finished tasks are dropped at each accepted drop, so the list doesn't grow with the number
    // of moves made.
    m_moves.removeIf([](const std::shared_ptr<QCoro::Task<>> &move) { return move->isReady(); });
    m_moves.append(std::make_shared<QCoro::Task<>>(
        runMove(m_services.move, m_services.calendar, m_services.moves, externalID, m_list.identifier)));
    return true;
}

// Static, with the identifiers, the move function and the gate passed by value, so nothing here
// refers to the column. The calendar is a reference and must outlive the move.
QCoro::Task<> BoardColumnModel::runMove(Move move, ReminderCalendar &calendar, std::shared_ptr<BoardMoveGate> moves,
                                        QString externalID, QString listID)
{
    // The move goes on when the column goes.
    QCoro::Task<bool> moving =
        BoardMoveGate::run(std::move(moves), externalID, [move, externalID, listID] { return move(externalID, listID); });
    if (co_await moving) {
        QCoro::Task<> reloading = calendar.reload();
        co_await reloading;
    }
}

QCoro::Task<> BoardColumnModel::movesSettled()
{
    // Iterates over a copy because a drop accepted during a wait changes m_moves. The shared
    // pointers keep the copied tasks alive; moves started after this point are not waited for.
    const QList<std::shared_ptr<QCoro::Task<>>> moves = m_moves;
    for (const std::shared_ptr<QCoro::Task<>> &move : moves)
        co_await *move;
}

} // namespace talvor
