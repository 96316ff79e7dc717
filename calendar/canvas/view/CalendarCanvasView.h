#pragma once

#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/view/DayColumnView.h"
#include "planning/edittarget/EditTarget.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>

class QStackedWidget;

namespace talvor {

class CanvasHeader;
class EventEditorSession;
class MonthView;
class PomodoroTimer;
class Popover;
class SlotPickerModel;
class SlotPickingBar;
class TimeGridView;
class ToastCenter;
class TravelTimeStore;

// What the calendar screen is built over; all of it outlives the view.
struct CalendarCanvasServices {
    CalendarViewModel &calendar;
    const Clock &clock;
    // Given: the calendar model's error messages (a refused canvas edit of a meeting with
    // guests, a failed save) show there as error toasts.
    ToastCenter *toasts = nullptr;
    // The events' travel times, for the editor copies of existing events.
    const TravelTimeStore *travelTimes = nullptr;
    // What the screen asks of the application.
    CanvasHooks hooks;
    // What stands on the hours of each day column; empty: plain blocks.
    ColumnDecorationsFactory decorations;
    // The focus timer whose control the header carries; none: no control.
    PomodoroTimer *focusTimer = nullptr;
    // The window's event editor: the new event it holds is previewed in the columns; none: no
    // preview but the one set by hand.
    EventEditorSession *editor = nullptr;
    // The window's popover layer: the canvas's popovers and the focus timer's cover the whole
    // window there, below its toasts; none: they cover the canvas.
    QWidget *overlay = nullptr;
    // The slot picker: while it is active the columns draw availability windows and the slot
    // picking bar floats over the bottom of the canvas; none: never.
    SlotPickerModel *slotPicker = nullptr;
};

// The calendar screen of a main window: the header, a divider and either the time grid of one
// to six days or of a week, or the month. It reloads the model when it comes on screen (shown
// before access was read in, once access is in) and whenever the anchor moves, asks before it
// deletes the selected item, previews the new event the editor holds, and, while it is shown,
// takes the canvas keys of its window and the sideways scrolls and middle-button drags over
// itself. Main thread only.
class CalendarCanvasView : public QWidget {
    Q_OBJECT

public:
    explicit CalendarCanvasView(CalendarCanvasServices services, QWidget *parent = nullptr);
    ~CalendarCanvasView() override;

    CanvasController &controller() const { return *m_controller; }
    CanvasHeader *header() const { return m_header; }
    TimeGridView *timeGrid() const { return m_grid; }
    MonthView *monthView() const { return m_month; }
    Popover *popover() const;
    // The delete confirmation while it is open.
    QMessageBox *deleteConfirmation() const { return m_confirmation; }
    // The slot picking bar while slots are picked.
    SlotPickingBar *slotPickingBar() const { return m_slotBar; }

    // Whether the window's reminders sidebar is hidden: the header then offers to show it.
    void setSidebarCollapsed(bool collapsed);
    // Whether the window's notes panel is hidden (the header offers to show it).
    void setNotesPanelHidden(bool hidden);
    // The event link identities of the task shown in the context panel (none: no task);
    // the items outside it are dimmed.
    void setTaskFocus(const std::optional<QSet<QString>> &eventIdentities);
    // The editor's copy while the editor is open: an unsaved timed event is previewed in the
    // columns it touches.
    void setEditTarget(const std::optional<EditTarget> &target);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followModel();
    void followAccess();
    void showBody();
    void presentPopover(QWidget *content, QWidget *anchor, Qt::Edge edge);
    void followPendingDelete();
    void watchWindow(bool watch);
    bool handleWindowKey(const QKeyEvent &event);
    void handleWindowWheel(const QWheelEvent &event);
    void followSlotPicking();
    void placeSlotPickingBar();

    CalendarCanvasServices m_services;
    std::unique_ptr<CanvasController> m_controller;
    CanvasHeader *m_header;
    QStackedWidget *m_body;
    TimeGridView *m_grid;
    MonthView *m_month;
    SlotPickingBar *m_slotBar = nullptr;
    // Where the popovers open: the window's popover layer, or the canvas.
    QWidget &popoverHost();

    // In the popover layer, which may outlive the canvas.
    QPointer<Popover> m_popover;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QWindow> m_window;
    bool m_gridShownBefore = false;
    bool m_reloadWaitsForAccess = false;
    std::optional<double> m_middleX;
};

} // namespace talvor
