#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "platform/eventstore/StoreCalendar.h"
#include "reminders/model/ReminderRowData.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace talvor {

class BoardMoveGate;

class ReminderCalendar;
class RemindersSidebarHost;
class RemindersViewModel;


// One entry of a card's "Move to" menu.
struct BoardMoveTarget {
    QString listID;
    QString title;
    // The list the reminder is in now.
    bool current = false;

    bool operator==(const BoardMoveTarget &) const = default;
};

// What a card of the board does with its reminder. Every action goes through the models and
// reports its failures there; the card keeps nothing of it. Main thread only.
class BoardCardActions {
public:
    struct Services {
        RemindersViewModel &reminders;
        ReminderCalendar &calendar;
        RemindersSidebarHost &host;
        // The board's moves under way, shared with its columns and its card editor.
        std::shared_ptr<BoardMoveGate> moves;
    };

    BoardCardActions(Services services, ReminderRowData row);

    const ReminderRowData &row() const { return m_row; }
    // The reminder's external identifier, empty when it has none.
    QString externalID() const;
    // The writable lists, the reminder's own one marked.
    QList<BoardMoveTarget> moveTargets() const;
    // "Reschedule" with a due date, else "Find a time".
    QString findTimeTitle() const;

    QCoro::Task<> complete();
    // Places the reminder into free time within two weeks, then reloads both models.
    QCoro::Task<> findTime();
    QCoro::Task<> removeFromCalendar();
    // Moves the reminder to another list unless a move of it is under way already.
    QCoro::Task<> moveTo(QString listID);
    QCoro::Task<> deleteReminder();

private:
    Services m_services;
    ReminderRowData m_row;
};

} // namespace talvor
