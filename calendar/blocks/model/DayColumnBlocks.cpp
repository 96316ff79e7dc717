/*
 * Builds the specification of each block in a day column and connects its gestures to the calendar
 * and reminder models. The placement and flags come from looks(), and spec() adds the handlers on
 * top. Those handlers hold copies of the item and the optional services but references to the two
 * view models, so they may outlive this object but not the models. Writes are started detached;
 * for reminders the handlers also reload the list afterwards.
 */
#include "calendar/blocks/model/DayColumnBlocks.h"

#include "calendar/blocks/model/TravelTime.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/LocalizedText.h"
#include "core/QuarterHour.h"
#include "planning/item/ItemColors.h"
#include "planning/store/TravelTimeStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "preferences/AppSettings.h"

#include <cmath>

namespace talvor {
namespace {

// A write of the calendar model, then, for a reminder, the reminders' reload: it brings the
// list back to the store whether or not the write went through.
QCoro::Task<> writeThenReload(CalendarViewModel &calendar, RemindersViewModel &reminders, PlannedItem item,
                              std::function<QCoro::Task<>(CalendarViewModel &, PlannedItem)> write)
{
    // The item and the write function are parameters by value, so they live in the coroutine's
    // frame across the waits. The two models are references and must outlive the task.
    QCoro::Task<> writing = write(calendar, item);
    co_await writing;
    if (item.asReminder()) {
        QCoro::Task<> reloading = reminders.reload();
        co_await reloading;
    }
}

void runDetached(QCoro::Task<> task)
{
    // Nobody waits: the task runs to its end on its own.
    Q_UNUSED(task);
}

// The reminder's new due date in the list at once, before the store is written.
void patchDueDate(RemindersViewModel &reminders, const PlannedItem &item, std::optional<Date> due)
{
    // Events pass through untouched, so callers need not check the kind of item. An absent due
    // date is handed on as absent, which is how a return to the list clears it.
    if (const PlannedItem::ReminderCase *reminder = item.asReminder()) {
        const QString external = reminder->reminder->externalIdentifier();
        if (!external.isEmpty())
            reminders.applyDueDateLocally(due ? std::optional(snappedToQuarterHour(*due)) : std::nullopt, external);
    }
}

// A free function that takes the column callback, so the preview handler can use it without
// holding the DayColumnBlocks object. The column's frame is asked for at each call, and only its
// top left corner is used; without a callback the rectangle keeps its column coordinates.
CalendarGhost ghostInWindow(const PlannedItem &item, const LocalGhost &ghost, const std::function<QRectF()> &column)
{
    const QRectF frame = column ? column() : QRectF();
    return CalendarGhost {ghost.rect.translated(frame.topLeft()), item.title(), withMinimumBrightness(item.color()),
                          ghost.label, isFreeEvent(item)};
}

} // namespace

DayColumnBlocks::DayColumnBlocks(Services services) : m_services(std::move(services)) {}

CalendarGhost DayColumnBlocks::windowGhost(const PlannedItem &item, const LocalGhost &ghost) const
{
    return ghostInWindow(item, ghost, m_services.columnFrame);
}

// The layout's x and width are fractions of the column: 0.5 and 0.5 in a column 200 wide give x
// 100 and width 100. The trailing gap is passed on, not subtracted here; BlockGeometry::frame
// takes it off.
BlockGeometry::Placement DayColumnBlocks::placement(const LaidOutItem &laidOut, Date dayStart,
                                                    double columnWidth) const
{
    return {dayStart,     laidOut.x * columnWidth, laidOut.width * columnWidth, columnWidth, trailingGap,
            handleHeight, m_services.calendar.calendar()};
}

// Yields a bar only for an event with an external identifier and stored minutes. It uses the same
// left edge as the block, so the two line up.
std::optional<DayColumnBlocks::TravelBar> DayColumnBlocks::travelBar(const LaidOutItem &laidOut, Date dayStart,
                                                                     double columnWidth) const
{
    const PlannedItem::EventCase *event = laidOut.item.asEvent();
    if (!event || !m_services.travelTimes)
        return std::nullopt;
    const QString key = event->event->externalIdentifier();
    if (key.isEmpty())
        return std::nullopt;
    const std::optional<qint64> minutes = m_services.travelTimes->minutes(key);
    if (!minutes)
        return std::nullopt;
    return TravelBar {TravelTime::barFrame(laidOut.item.start(), int(*minutes), dayStart, laidOut.x * columnWidth),
                      laidOut.item.color(), int(*minutes)};
}

void DayColumnBlocks::dropReminder(const QString &externalID, Date time) const
{
    RemindersViewModel &reminders = m_services.reminders;
    // The reminder is looked up before the list is patched below, and a missing one is passed on
    // as null. Unlike the handlers made in spec(), this path starts no reload of its own.
    runDetached(m_services.calendar.dropReminder(externalID, reminders.localReminder(externalID), time));
    reminders.applyDueDateLocally(snappedToQuarterHour(time), externalID);
}

QString DayColumnBlocks::reminderTitle(const QString &externalID) const
{
    const ReminderPtr reminder = m_services.reminders.localReminder(externalID);
    // An unknown reminder and one with an empty title both get the generic name.
    if (!reminder || reminder->title().isEmpty())
        return localized(u"Напоминание", u"Reminder");
    return reminder->title();
}

qint64 DayColumnBlocks::defaultReminderMinutes() const
{
    return m_services.calendar.settings().reminderDurationMinutes();
}

BlockFocus DayColumnBlocks::focus(const PlannedItem &item) const
{
    // A missing callback and a callback that answers none both end in no focus. The links are read
    // again for each block, so the result follows the current context.
    if (!m_services.links || !m_services.contextReminderID)
        return BlockFocus::None;
    const std::optional<QString> context = m_services.contextReminderID();
    return blockFocus(item, context, context ? linkedEventIdentities(*m_services.links, *context) : QSet<QString>());
}

std::optional<QString> DayColumnBlocks::contextReminderID() const
{
    return m_services.contextReminderID ? m_services.contextReminderID() : std::nullopt;
}

BlockSpec DayColumnBlocks::looks(const LaidOutItem &laidOut, Date dayStart, double columnWidth) const
{
    BlockSpec spec(laidOut.item, placement(laidOut, dayStart, columnWidth));
    const CalendarViewModel &calendar = m_services.calendar;
    const QString &id = laidOut.id();
    // An item at exactly 10 already counts as the upper layer; a NaN index leaves the block plain.
    spec.isEmphasized = !std::isnan(laidOut.zIndex) && laidOut.zIndex >= 10;
    spec.isSelected = calendar.selectedID() == id;
    spec.popsOnAppear = calendar.recentlyScheduledID() == id;
    spec.focus = focus(laidOut.item);
    return spec;
}

// Starts from looks(), then fills in the handlers. A service that is absent leaves its handler
// empty or makes it do nothing, so the block can be used with only part of the services.
BlockSpec DayColumnBlocks::spec(const LaidOutItem &laidOut, Date dayStart, double columnWidth) const
{
    const PlannedItem &item = laidOut.item;
    BlockSpec spec = looks(laidOut, dayStart, columnWidth);
    CalendarViewModel &calendar = m_services.calendar;
    RemindersViewModel &reminders = m_services.reminders;
    const QString &id = laidOut.id();

    const std::function<void(PlannedItem)> open = m_services.openItem;
    // Here item refers into laidOut, but capturing it by value copies it, so the handlers stay
    // valid after laidOut is gone.
    spec.onOpen = [open, item] {
        if (open)
            open(item);
    };
    // One click selects any item, but opens only events; a reminder opens through onOpen.
    spec.onSelect = [&calendar, open, item, id] {
        calendar.setSelectedID(id);
        if (item.asEvent() && open)
            open(item);
    };

    BlockHandlers &handlers = spec.handlers;
    handlers.onMove = [&calendar, &reminders, item](Date start) {
        // Patched before the write starts, so the reminder list shows the new time without waiting
        // for the store.
        patchDueDate(reminders, item, start);
        // The new start is captured by value, since this function is still needed after the
        // handler has returned.
        runDetached(writeThenReload(calendar, reminders, item, [start](CalendarViewModel &model, PlannedItem moved) {
            return model.moveItem(moved, start);
        }));
    };
    handlers.onResizeStart = [&calendar, &reminders, item](Date start) {
        // A reminder's start is its due date, so moving the top edge patches the list just as a
        // move does.
        patchDueDate(reminders, item, start);
        runDetached(writeThenReload(calendar, reminders, item, [start](CalendarViewModel &model, PlannedItem resized) {
            return model.resizeItemStart(resized, start);
        }));
    };
    // The end does not touch the due date, so nothing is patched here; the reload after the write
    // still runs for reminders.
    handlers.onResizeEnd = [&calendar, &reminders, item](Date end) {
        runDetached(writeThenReload(calendar, reminders, item, [end](CalendarViewModel &model, PlannedItem resized) {
            return model.resizeItemEnd(resized, end);
        }));
    };
    const std::function<void(std::optional<CalendarGhost>)> showGhost = m_services.showGhost;
    handlers.onResizePreview = [showGhost, column = m_services.columnFrame, item](std::optional<LocalGhost> ghost) {
        // An absent ghost is passed on as absent, which lets the receiver take the preview down.
        if (showGhost)
            showGhost(ghost ? std::optional(ghostInWindow(item, *ghost, column)) : std::nullopt);
    };
    handlers.isOverSidebar = m_services.isLeftOfGrid;
    handlers.rowFrames = m_services.rowFrames;
    handlers.window = m_services.window;

    // Reminders get onReturnToList and never onDropOnRow, events the reverse. That is how
    // BlockDrag::moveEnded tells the two kinds of sidebar drop apart.
    if (item.asReminder()) {
        handlers.onReturnToList = [&calendar, &reminders, item] {
            patchDueDate(reminders, item, std::nullopt);
            runDetached(writeThenReload(calendar, reminders, item,
                                        [](CalendarViewModel &model, PlannedItem returned) -> QCoro::Task<> {
                                            QCoro::Task<bool> unscheduling = model.unscheduleReminder(returned);
                                            co_await unscheduling;
                                        }));
        };
        spec.onToggleComplete = [&calendar, &reminders, item] {
            runDetached(writeThenReload(calendar, reminders, item, [](CalendarViewModel &model, PlannedItem toggled) {
                return model.toggleReminderCompleted(toggled);
            }));
        };
        return spec;
    }
    // Past the early return the item has to be an event, so asEvent() is dereferenced without a
    // check.
    const EventPtr event = item.asEvent()->event;
    // Set only when the service exists, because BlockDrag reads an empty handler as a drop that is
    // not offered.
    if (const auto link = m_services.linkEventToTask)
        handlers.onDropOnRow = [link, event](QString row) { return link(event, row); };
    if (const auto invite = m_services.inviteContact)
        spec.onDropContact = [invite, event](QString contact, QString) { invite(contact, event); };
    if (const auto note = m_services.linkNoteToEvent)
        spec.onDropNote = [note, event](QString identifier, QString folder, QString title) {
            note(identifier, folder, title, event);
        };
    return spec;
}

} // namespace talvor
