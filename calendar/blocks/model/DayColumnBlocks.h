#pragma once

#include "calendar/blocks/model/BlockDrag.h"
#include "calendar/blocks/model/GhostBox.h"
#include "calendar/model/DayOverlapLayout.h"
#include "platform/eventstore/Event.h"

#include <QRectF>
#include <QUuid>

#include <functional>
#include <optional>

namespace talvor {

class CalendarViewModel;
class LinksViewModel;
class RemindersViewModel;
class RowFrameRegistry;
class TravelTimeStore;

// What the blocks of a day column do: for each laid-out item, its place in the column, its
// flags and the actions behind its gestures, written through the calendar model (moves,
// resizes, completion, return to the list) with the reminders list patched at once and
// reloaded afterwards, and through the application's hooks for opening an item, linking it
// to a task or a note and inviting a contact. Each write starts its own task, which outlives
// the block. Main thread only.
class DayColumnBlocks {
public:
    struct Services {
        CalendarViewModel &calendar;
        RemindersViewModel &reminders;
        // The task rows of the column's window.
        RowFrameRegistry *rowFrames = nullptr;
        QUuid window;
        // The task in the context pane and the links that decide the blocks' focus.
        std::function<std::optional<QString>()> contextReminderID;
        const LinksViewModel *links = nullptr;
        // Opens the item in the editor.
        std::function<void(PlannedItem)> openItem;
        // The column's frame in window coordinates, for the resize ghost.
        std::function<QRectF()> columnFrame;
        // Puts a ghost into the window's ghost box; none clears it.
        std::function<void(std::optional<CalendarGhost>)> showGhost;
        // Whether a window point lies left of the grid, over the sidebar.
        std::function<bool(QPointF)> isLeftOfGrid;
        // An event dropped on a task row; answers whether the link was made.
        std::function<QCoro::Task<bool>(EventPtr, QString)> linkEventToTask;
        // A contact dropped on an event (its identifier).
        std::function<void(QString, EventPtr)> inviteContact;
        // A note dropped on an event (identifier, folder, title).
        std::function<void(QString, QString, QString, EventPtr)> linkNoteToEvent;
        // The events' travel times; none: no travel-time bars.
        const TravelTimeStore *travelTimes = nullptr;
    };

    // The travel-time bar before an event: its frame in the column, colour and minutes.
    struct TravelBar {
        QRectF frame;
        QColor color;
        int minutes = 0;
        bool operator==(const TravelBar &) const = default;
    };

    // The gap between neighbouring blocks, and the height of the resize strips.
    static constexpr double trailingGap = 2;
    static constexpr double handleHeight = 8;

    explicit DayColumnBlocks(Services services);

    // Where the block of `laidOut` stands in the column of `dayStart`, `columnWidth` px wide.
    BlockGeometry::Placement placement(const LaidOutItem &laidOut, Date dayStart, double columnWidth) const;
    // The task focus of an item's block: linked to or dimmed by the task in the context pane.
    BlockFocus focus(const PlannedItem &item) const;
    // The task in the context pane; none without one or without a way to ask.
    std::optional<QString> contextReminderID() const;
    // The block of `laidOut` in that column, with its actions.
    BlockSpec spec(const LaidOutItem &laidOut, Date dayStart, double columnWidth) const;
    // The bar of an event with a stored travel time; none for a reminder, an event without an
    // external identifier or without a stored time.
    std::optional<TravelBar> travelBar(const LaidOutItem &laidOut, Date dayStart, double columnWidth) const;

    // A reminder dropped on the column's hours: the calendar model places it at `time` (its own
    // task, which reports its failures), and the lists show the new due date at once.
    void dropReminder(const QString &externalID, Date time) const;
    // The title the drop preview shows for that reminder: "Reminder" when the lists lack it.
    QString reminderTitle(const QString &externalID) const;
    // The default reminder length, the height of the drop preview.
    qint64 defaultReminderMinutes() const;
    // The window ghost of a resize preview of `item`.
    CalendarGhost windowGhost(const PlannedItem &item, const LocalGhost &ghost) const;

private:
    // How the block of `laidOut` in that column looks: its place and flags, without its actions.
    BlockSpec looks(const LaidOutItem &laidOut, Date dayStart, double columnWidth) const;

    Services m_services;
};

} // namespace talvor
