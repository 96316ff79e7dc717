#pragma once

#include "calendar/canvas/CanvasKeys.h"
#include "calendar/canvas/SwipeAccumulator.h"
#include "planning/edittarget/EditTarget.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/Clock.h"
#include "core/Date.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>

namespace talvor {

class SlotPickerModel;
class TravelTimeStore;

// What the calendar screen asks of the application. Every hook may be left empty: the
// request is then dropped.
struct CanvasHooks {
    // Opens the event editor on this copy: a new event's or an existing item's.
    std::function<void(const EditTarget &target)> openEditor;
    // Deletes the item the user confirmed (the application keeps the undo copy and asks about
    // a single occurrence of a series).
    std::function<void(const PlannedItem &item)> deleteItem;
    // Shows or hides the window's reminders sidebar.
    std::function<void()> toggleSidebar;
    // Ends the task focus (the task shown in the context panel), after a click on empty space.
    std::function<void()> clearTaskFocus;
    // Shows the window's notes panel.
    std::function<void()> showNotesPanel;
    // Whether the canvas may take keys now: its workspace is shown and no sheet, palette,
    // settings or editor is open. Empty: always.
    std::function<bool()> keysAllowed;
    // Shows the slot proposal panel again once drawing availability ended.
    std::function<void()> showSlotProposal;
};

// The commands and the navigation state of the calendar screen over the calendar model: the
// period (show a day, modes, day counts, steps, today), the reloads that follow, the delete
// request and its confirmation, the editor openings, the keys and the sideways swipes, and
// today's day kept current across midnight. No widgets: the view calls it and follows its
// signals. Main thread only.
class CanvasController : public QObject {
    Q_OBJECT

public:
    // An item waiting for the user's confirmation; a fresh id for every request.
    struct PendingDelete {
        QUuid id;
        PlannedItem item;
    };

    // `model`, `clock` and `travelTimes` (may be null) outlive the controller.
    CanvasController(CalendarViewModel &model, const Clock &clock, CanvasHooks hooks,
                     const TravelTimeStore *travelTimes = nullptr, QObject *parent = nullptr);

    CalendarViewModel &model() const { return m_model; }
    const CivilCalendar &calendar() const { return m_model.calendar(); }
    const Clock &clock() const { return m_clock; }
    const CanvasHooks &hooks() const { return m_hooks; }

    // --- Period ---------------------------------------------------------------------------
    // Starts a reload that nobody waits for.
    void startReload();
    // The month view's day: that day in the days mode, the day count kept; reloads.
    void showDay(Date day);
    // Sets the mode (unchanged when it is the same) and always reloads.
    void chooseMode(CalendarViewModel::Mode mode);
    void chooseDayCount(int count);
    // One month in the month mode, otherwise n days whatever the number of columns.
    void step(int steps);
    // The anchor at now, keeping the mode and day count.
    void goToToday();
    // The month picker's day: the anchor moves there, the mode stays.
    void pickDay(Date day);

    // --- Editor -----------------------------------------------------------------------------
    void newTimedEvent(Date start, Date end);
    void newAllDayEvent(Date day);
    void openEditor(const PlannedItem &item);
    // A click on empty space: no selection, and no task focus.
    void clearSelection();

    // The event link identities (their text form) of the events linked to the task in focus;
    // none without a focus. Items outside it are drawn dimmed.
    const std::optional<QSet<QString>> &taskFocus() const { return m_taskFocus; }
    void setTaskFocus(std::optional<QSet<QString>> eventIdentities);
    // Whether an item belongs to the focus: always without one; never a reminder or an event
    // without an identity.
    bool isInFocus(const PlannedItem &item) const;

    // --- Slot picking -----------------------------------------------------------------------
    // The slot picker whose windows the columns draw while it is active; none: never.
    SlotPickerModel *slotPicker() const { return m_slotPicker; }
    void setSlotPicker(SlotPickerModel *picker) { m_slotPicker = picker; }
    // Whether the columns draw availability windows instead of new events now.
    bool isPickingSlots() const;
    // Cuts the drawn windows into slots of the picker's length, keeps them in the picker, ends
    // picking and shows the proposal panel again.
    QCoro::Task<> finishSlotPicking();
    // Ends picking without slots and shows the proposal panel again.
    void cancelSlotPicking();

    // --- Delete -----------------------------------------------------------------------------
    // Asks to delete the selected item: false when none is selected or loaded.
    bool requestDeleteSelected();
    const std::optional<PendingDelete> &pendingDelete() const { return m_pendingDelete; }
    // The confirmation's two answers.
    void confirmDelete();
    void cancelDelete();

    // --- Keys and swipes --------------------------------------------------------------------
    // Acts on a key of the canvas; true when it was taken.
    bool handleKey(const CanvasKeyPress &press);
    // Sideways scrolling, and its end; the middle-button drag by its pointer movement, and
    // its release.
    void scrollSideways(double distance);
    void endScroll();
    void dragWithMiddleButton(double deltaX);
    void releaseMiddleButton();

    // --- Today --------------------------------------------------------------------------------
    // The start of today on the clock, as of the last minute tick.
    Date today() const { return m_today; }
    // The start of the current minute, which the time line shows.
    Date currentMinute() const { return m_minute; }
    // Reads the clock again: tells a new minute and a new day. The minute timer calls it.
    void tick();

Q_SIGNALS:
    void pendingDeleteChanged();
    void taskFocusChanged();
    void minuteChanged();
    // Midnight passed: the columns decide again which one is today.
    void todayChanged();
    // A reload for a new anchor starts: sent before it, as it may finish before its caller
    // goes on (a read already done by the time it is awaited).
    void anchorReloadStarted();
    // The reload for the latest anchor has finished, whether or not it read anything.
    void anchorReloadFinished();

private:
    void reloadForAnchor();
    QCoro::Task<> reloadAnchor(std::stop_token token);
    void scheduleTick();
    void applySteps(int days);

    CalendarViewModel &m_model;
    const Clock &m_clock;
    CanvasHooks m_hooks;
    const TravelTimeStore *m_travelTimes;
    SlotPickerModel *m_slotPicker = nullptr;
    CanvasKeyHandler m_keys;
    SwipeAccumulator m_scroll;
    SwipeAccumulator m_middle;
    std::optional<PendingDelete> m_pendingDelete;
    std::optional<QSet<QString>> m_taskFocus;
    std::stop_source m_anchorReload;
    Date m_today;
    Date m_minute;
    QTimer m_minuteTimer;
};

} // namespace talvor
