/*
 * Turns the view's requests into changes on the calendar model and calls to the application's
 * hooks. Mode and day-count changes start their own reload, while a changed anchor comes back
 * through anchorDateChanged and starts a cancellable one. Deleting takes two steps, with a copy of
 * the item held in between. Keys are decided by CanvasKeyHandler, and swipes pass through two
 * accumulators whose results become day steps on the model. A single-shot timer keeps the current
 * minute and day, so each tick must arm the next.
 */
#include "calendar/canvas/CanvasController.h"

#include "calendar/canvas/NewEventTarget.h"
#include "slots/picker/SlotPickerModel.h"
#include "store/gateway/EventLinkIdentity.h"

#include <QPointer>

#include <cmath>

namespace talvor {

namespace {

// Runs a reload that nobody awaits.
void detach(QCoro::Task<> task)
{
    // A QCoro coroutine starts when it is called and runs on after its task object is dropped, so
    // discarding the task doesn't cancel the reload.
    std::ignore = std::move(task);
}

} // namespace

CanvasController::CanvasController(CalendarViewModel &model, const Clock &clock, CanvasHooks hooks,
                                   const TravelTimeStore *travelTimes, QObject *parent)
    : QObject(parent),
      m_model(model),
      m_clock(clock),
      m_hooks(std::move(hooks)),
      m_travelTimes(travelTimes),
      m_keys(clock),
      m_scroll(clock),
      m_middle(clock)
{
    m_minuteTimer.setSingleShot(true);
    connect(&m_minuteTimer, &QTimer::timeout, this, &CanvasController::tick);
    connect(&m_model, &CalendarViewModel::anchorDateChanged, this, &CanvasController::reloadForAnchor);
    // Rounded down to whole minutes since the reference: 125 s is kept as 120. Set before
    // scheduleTick(), which counts from it.
    m_minute = Date(std::floor(m_clock.now().secondsSinceReference() / 60) * 60);
    m_today = calendar().startOfDay(m_clock.now());
    scheduleTick();
}

bool CanvasController::isPickingSlots() const
{
    return m_slotPicker && m_slotPicker->active();
}

QCoro::Task<> CanvasController::finishSlotPicking()
{
    if (!m_slotPicker)
        co_return;
    // Either object may be destroyed while the carving is awaited, so both are checked again after
    // it.
    const QPointer<SlotPickerModel> picker(m_slotPicker);
    const QPointer<CanvasController> self(this);
    QCoro::Task<QList<Date>> carving = m_model.carveSlots(picker->windows(), double(picker->minutes()) * 60);
    const QList<Date> slots = co_await carving;
    if (!picker)
        co_return;
    // The slots are stored before picking ends and before the hook runs, so whoever reacts to
    // either finds them in the picker.
    picker->setCarvedSlots(slots);
    picker->setActive(false);
    if (self && m_hooks.showSlotProposal)
        m_hooks.showSlotProposal();
}

void CanvasController::cancelSlotPicking()
{
    if (!m_slotPicker)
        return;
    m_slotPicker->setActive(false);
    m_slotPicker->setWindows({});
    if (m_hooks.showSlotProposal)
        m_hooks.showSlotProposal();
}

void CanvasController::startReload()
{
    detach(m_model.reload());
}

void CanvasController::reloadForAnchor()
{
    // A newer anchor makes the reload of the previous one moot.
    m_anchorReload.request_stop();
    // A stop request can't be taken back, so the new reload needs a fresh source.
    m_anchorReload = std::stop_source();
    Q_EMIT anchorReloadStarted();
    detach(reloadAnchor(m_anchorReload.get_token()));
}

QCoro::Task<> CanvasController::reloadAnchor(std::stop_token token)
{
    const QPointer<CanvasController> self(this);
    QCoro::Task<> reloading = m_model.reloadRange(token);
    co_await reloading;
    // An overtaken reload ends silently, so the finished signal belongs to the latest anchor.
    if (self && !token.stop_requested())
        Q_EMIT anchorReloadFinished();
}

void CanvasController::showDay(Date day)
{
    m_model.setAnchorDate(day);
    if (m_model.mode() != CalendarViewModel::Mode::Days)
        m_model.setMode(CalendarViewModel::Mode::Days);
    startReload();
}

void CanvasController::chooseMode(CalendarViewModel::Mode mode)
{
    m_model.setMode(mode);
    startReload();
}

void CanvasController::chooseDayCount(int count)
{
    m_model.setDayCount(count);
    startReload();
}

void CanvasController::step(int steps)
{
    // No reload is started here: the moved anchor starts one through reloadForAnchor().
    if (m_model.mode() == CalendarViewModel::Mode::Month)
        m_model.stepPeriod(steps);
    else
        m_model.shiftDays(steps);
}

void CanvasController::goToToday()
{
    m_model.setAnchorDate(m_clock.now());
}

void CanvasController::pickDay(Date day)
{
    m_model.setAnchorDate(day);
    startReload();
}

void CanvasController::newTimedEvent(Date start, Date end)
{
    if (m_hooks.openEditor)
        m_hooks.openEditor(newTimedEventTarget(start, end, m_model.defaultEventCalendar()));
}

void CanvasController::newAllDayEvent(Date day)
{
    if (m_hooks.openEditor)
        m_hooks.openEditor(newAllDayEventTarget(day, m_model.defaultEventCalendar(), calendar()));
}

void CanvasController::openEditor(const PlannedItem &item)
{
    if (m_hooks.openEditor)
        m_hooks.openEditor(EditTarget::of(item, EditTarget::Sources{&m_model.storeGateway(), m_travelTimes, calendar()}));
}

void CanvasController::clearSelection()
{
    m_model.setSelectedID(std::nullopt);
    // The hook is only asked to end the focus; m_taskFocus itself stays as it is until
    // setTaskFocus() is called.
    if (m_taskFocus && m_hooks.clearTaskFocus)
        m_hooks.clearTaskFocus();
}

void CanvasController::setTaskFocus(std::optional<QSet<QString>> eventIdentities)
{
    // An empty set would put every item out of focus, so it counts as no focus.
    if (eventIdentities && eventIdentities->isEmpty())
        eventIdentities.reset();
    if (eventIdentities == m_taskFocus)
        return;
    m_taskFocus = std::move(eventIdentities);
    Q_EMIT taskFocusChanged();
}

bool CanvasController::isInFocus(const PlannedItem &item) const
{
    if (!m_taskFocus)
        return true;
    const PlannedItem::EventCase *event = item.asEvent();
    if (!event)
        return false;
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(*event->event);
    return identity && m_taskFocus->contains(identity->encoded());
}

bool CanvasController::requestDeleteSelected()
{
    const std::optional<QString> selected = m_model.selectedID();
    if (!selected)
        return false;
    for (const PlannedItem &item : m_model.items()) {
        if (item.id() == *selected) {
            // Holds a copy, so the confirmation acts on this item even if the selection or the
            // loaded items change meanwhile.
            m_pendingDelete = PendingDelete{QUuid::createUuid(), item};
            Q_EMIT pendingDeleteChanged();
            return true;
        }
    }
    return false;
}

void CanvasController::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    // Copied out first, as reset() destroys the original. The request is cleared before the hook
    // runs, so a second confirmation finds nothing to delete.
    const PlannedItem item = m_pendingDelete->item;
    m_pendingDelete.reset();
    Q_EMIT pendingDeleteChanged();
    if (m_hooks.deleteItem)
        m_hooks.deleteItem(item);
}

void CanvasController::cancelDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    Q_EMIT pendingDeleteChanged();
}

bool CanvasController::handleKey(const CanvasKeyPress &press)
{
    if (m_hooks.keysAllowed && !m_hooks.keysAllowed())
        return false;
    const std::optional<CanvasKeyCommand> command = m_keys.decide(press);
    if (!command)
        return false;
    using Action = CanvasKeyCommand::Action;
    switch (command->action) {
    case Action::DeleteSelected:
        // Without a selected, loaded item this is false and the key passes on, unlike the other
        // commands, which take it.
        return requestDeleteSelected();
    case Action::Step:
        step(command->value);
        break;
    case Action::ShowDays:
        chooseMode(CalendarViewModel::Mode::Days);
        break;
    case Action::ShowWeek:
        chooseMode(CalendarViewModel::Mode::Week);
        break;
    case Action::ShowMonth:
        chooseMode(CalendarViewModel::Mode::Month);
        break;
    case Action::GoToToday:
        goToToday();
        break;
    case Action::SetDayCount:
        chooseDayCount(command->value);
        break;
    }
    return true;
}

void CanvasController::applySteps(int days)
{
    // One day at a time, as each step of a fast swipe is one change of the anchor.
    const int direction = days < 0 ? -1 : 1;
    // −3 gives three calls with −1, and 0 gives none, as the loop ends before its first pass.
    for (int done = 0; done != days; done += direction)
        m_model.shiftDays(direction);
}

void CanvasController::scrollSideways(double distance)
{
    applySteps(m_scroll.add(distance));
}

void CanvasController::endScroll()
{
    // Scrolling and the middle button keep separate accumulators, so ending one leaves the other's
    // state alone.
    m_scroll.reset();
}

void CanvasController::dragWithMiddleButton(double deltaX)
{
    applySteps(m_middle.add(deltaX * middleButtonScale));
}

void CanvasController::releaseMiddleButton()
{
    m_middle.reset();
}

void CanvasController::tick()
{
    const Date now = m_clock.now();
    const Date minute(std::floor(now.secondsSinceReference() / 60) * 60);
    const Date today = calendar().startOfDay(now);
    const bool newMinute = minute != m_minute;
    const bool newDay = today != m_today;
    // Both fields are updated before either signal, so a slot that reads them sees the new minute
    // and day together.
    m_minute = minute;
    m_today = today;
    if (newMinute)
        Q_EMIT minuteChanged();
    if (newDay)
        Q_EMIT todayChanged();
    scheduleTick();
}

void CanvasController::scheduleTick()
{
    const double untilNextMinute = m_minute.addingSeconds(60).secondsSince(m_clock.now());
    // At 30.5 s past the minute it waits 29.5 s. The lower bound of 50 ms covers a minute that is
    // already over, the upper one a clock that was set back.
    m_minuteTimer.start(int(std::clamp(untilNextMinute * 1000, 50.0, 60000.0)));
}

} // namespace talvor
