/*
 * Builds the calendar screen and joins the canvas controller to its views. Model and controller
 * signals lead to a rebuild of the month or the grid, while keys, sideways scrolls and
 * middle-button drags go the other way, from an event filter on the native window into the
 * controller. Showing the view installs that filter and starts a reload; hiding it removes the
 * filter. The popover and the slot picking bar stand outside the layouts, so each resize places
 * them by hand. The views hold references to the controller, which is therefore created before
 * them and destroyed after them.
 */
#include "calendar/canvas/view/CalendarCanvasView.h"

#include "calendar/canvas/SwipeAccumulator.h"
#include "calendar/canvas/view/CanvasHeader.h"
#include "calendar/canvas/view/FocusControl.h"
#include "calendar/canvas/view/SlotPickingBar.h"
#include "calendar/canvas/view/MonthView.h"
#include "calendar/canvas/view/TimeGridView.h"
#include "calendar/editors/session/EventEditorSession.h"
#include "core/LocalizedText.h"
#include "platform/eventstore/CalendarQColor.h"
#include "platform/keys/PhysicalShortcutKey.h"
#include "shell/model/ToastCenter.h"
#include "toolkit/Divider.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/Popover.h"
#include "slots/picker/SlotPickerModel.h"
#include "store/gateway/StoreGateway.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <tuple>

namespace talvor {

namespace {

// A null widget gives false, since qobject_cast passes null through: a window with no focus widget
// counts as not editing.
bool editsText(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// The screen's background: the text background colour.
class CanvasBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
    }
};

} // namespace

// The controller comes first because the header, the grid and the month take a reference to it.
// The signals connected here report later changes only, so the state that already exists is read
// once by hand: the slot picker's, the editor's and, last, the model's.
CalendarCanvasView::CalendarCanvasView(CalendarCanvasServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("calendar.canvas"));
    m_controller = std::make_unique<CanvasController>(m_services.calendar, m_services.clock, m_services.hooks,
                                                      m_services.travelTimes);
    m_controller->setSlotPicker(m_services.slotPicker);
    // The callback captures the toast center and not this view, so it does not depend on the view
    // once the model holds it.
    if (ToastCenter *toasts = m_services.toasts)
        m_services.calendar.setErrorToast([toasts](const QString &message) { toasts->show(message, true); });

    auto *background = new CanvasBackground(this);
    auto *column = new QVBoxLayout(background);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    // The popover is created further down. These functions read m_popover when they are called,
    // which lets the header be built before it.
    m_header = new CanvasHeader(
        *m_controller,
        PresentPopover{[this](QWidget *content, QWidget *anchor, Qt::Edge edge) { presentPopover(content, anchor, edge); },
                       [this] { m_popover->close(); }},
        background);
    if (PomodoroTimer *timer = m_services.focusTimer)
        m_header->setFocusControl(new FocusControl(*timer, popoverHost()));
    column->addWidget(m_header);
    column->addWidget(new Divider(Qt::Horizontal, 0.12, background));
    m_body = new QStackedWidget(background);
    m_grid = new TimeGridView(*m_controller, m_services.decorations, m_body);
    m_month = new MonthView(*m_controller, m_body);
    m_body->addWidget(m_grid);
    m_body->addWidget(m_month);
    column->addWidget(m_body, 1);

    if (SlotPickerModel *picker = m_services.slotPicker) {
        // A child of the canvas that no layout holds, so it can float over the body;
        // placeSlotPickingBar() gives it its geometry.
        m_slotBar = new SlotPickingBar([this] { m_controller->cancelSlotPicking(); },
                                       [this] { std::ignore = m_controller->finishSlotPicking(); }, this);
        connect(picker, &SlotPickerModel::activeChanged, this, &CalendarCanvasView::followSlotPicking);
        connect(picker, &SlotPickerModel::windowsChanged, this, &CalendarCanvasView::followSlotPicking);
        followSlotPicking();
    }

    // With an overlay the popover is not a child of this view, so the destructor has to delete it
    // explicitly.
    m_popover = new Popover(&popoverHost());
    m_popover->setObjectName(QStringLiteral("calendar.popover"));

    CalendarViewModel &model = m_services.calendar;
    // A moved anchor shows once its days' items are in: the grid does not paint the shifted
    // columns over the old items first.
    connect(m_controller.get(), &CanvasController::anchorReloadStarted, this, [this] {
        if (m_grid->isVisible())
            m_grid->waitForItems(true);
    });
    // Ends the wait without looking at visibility, so a grid that was hidden during the reload is
    // released too.
    connect(m_controller.get(), &CanvasController::anchorReloadFinished, this,
            [this] { m_grid->waitForItems(false); });
    // These signals all end in the same full rebuild from the model's current state, so the order
    // in which they arrive does not matter.
    for (auto signal : {&CalendarViewModel::modeChanged, &CalendarViewModel::dayCountChanged,
                        &CalendarViewModel::anchorDateChanged, &CalendarViewModel::reloadTickChanged})
        connect(&model, signal, this, &CalendarCanvasView::followModel);
    connect(m_controller.get(), &CanvasController::todayChanged, this, &CalendarCanvasView::followModel);
    for (auto signal : {&StoreGateway::calendarAccessChanged, &StoreGateway::reminderAccessChanged})
        connect(&model.storeGateway(), signal, this, &CalendarCanvasView::followAccess);
    connect(m_controller.get(), &CanvasController::pendingDeleteChanged, this,
            &CalendarCanvasView::followPendingDelete);
    if (EventEditorSession *editor = m_services.editor) {
        connect(editor, &EventEditorSession::eventEditorChanged, this,
                [this, editor] { setEditTarget(editor->eventEditor()); });
        setEditTarget(editor->eventEditor());
    }
    followModel();
}

// Members are destroyed before the QWidget base deletes its children, so without the explicit
// deletes the views would outlive m_controller. The window filter goes first, while the view is
// still whole. m_popover is a QPointer: if the overlay has already destroyed it, the delete acts
// on null.
CalendarCanvasView::~CalendarCanvasView()
{
    watchWindow(false);
    // The popover's content uses the controller too.
    delete m_popover;
    // The views go before the controller they use.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void CalendarCanvasView::setSidebarCollapsed(bool collapsed)
{
    m_header->setSidebarCollapsed(collapsed);
}

void CalendarCanvasView::setNotesPanelHidden(bool hidden)
{
    m_header->setNotesPanelHidden(hidden);
}

void CalendarCanvasView::setTaskFocus(const std::optional<QSet<QString>> &eventIdentities)
{
    m_controller->setTaskFocus(eventIdentities);
}

// Only a new timed event gets a preview. For no target, an existing item or an all-day event the
// optional stays empty, and passing it on clears the preview shown before.
void CalendarCanvasView::setEditTarget(const std::optional<EditTarget> &target)
{
    std::optional<EventPreview> preview;
    if (target && !target->item && !target->isAllDay) {
        // Stays an invalid QColor when the target names no calendar or one that is not among the
        // writable calendars.
        QColor color;
        if (target->calendarID) {
            for (const StoreCalendar &calendar : m_services.calendar.storeGateway().writableEventCalendars()) {
                if (calendar.identifier == *target->calendarID) {
                    color = qColor(calendar.color);
                    break;
                }
            }
        }
        preview = EventPreview{target->start, target->end, target->title, color};
    }
    m_grid->setPreview(preview);
}

// The page is chosen first, then only that page is rebuilt. The other one may hold old content
// meanwhile; a switch to it comes through modeChanged and so rebuilds it.
void CalendarCanvasView::followModel()
{
    showBody();
    if (m_services.calendar.mode() == CalendarViewModel::Mode::Month)
        m_month->rebuild();
    else
        m_grid->rebuild();
}

// The grid is the stack's first page and thus current from the start, so comparing pages alone
// would skip its first opening; m_gridShownBefore lets that one through. Later, going from Days to
// Week stays on the same page and keeps the scroll position, while Month to Week changes the page
// and scrolls to the opening hour again.
void CalendarCanvasView::showBody()
{
    const bool month = m_services.calendar.mode() == CalendarViewModel::Mode::Month;
    QWidget *body = month ? static_cast<QWidget *>(m_month) : m_grid;
    if (m_body->currentWidget() == body && (month || m_gridShownBefore))
        return;
    m_body->setCurrentWidget(body);
    if (!month) {
        // The hour scroller opens at 08:00 whenever it comes on screen anew.
        m_gridShownBefore = true;
        // Scrolling needs the final content and size: the rebuild supplies the first, and
        // activating the layout applies the second now instead of on a later pass of the event
        // loop.
        m_grid->rebuild();
        m_body->layout()->activate();
        m_grid->scrollToOpeningHour();
    }
}

// Takes over the content: it is either deleted here or handed to the popover, so a caller must not
// use it afterwards. Callers make new content for each hover or click.
void CalendarCanvasView::presentPopover(QWidget *content, QWidget *anchor, Qt::Edge edge)
{
    // Pointing at the anchor again keeps the card that is open there.
    if (m_popover->isOpen() && m_popover->anchor() == anchor) {
        delete content;
        return;
    }
    // resizeEvent() follows the size of the canvas, not of the overlay, so the host's rectangle is
    // read afresh at each opening.
    m_popover->setGeometry(popoverHost().rect());
    content->setLocale(locale());
    m_popover->setContent(content);
    m_popover->open(anchor, edge);
}

// Keeps at most one confirmation in step with the controller's request. A request that is gone
// takes its box with it, and a new one replaces the box of the one before.
void CalendarCanvasView::followPendingDelete()
{
    const std::optional<CanvasController::PendingDelete> &pending = m_controller->pendingDelete();
    if (!pending) {
        // Deferred deletion lets a box that is still emitting finished() return from it before it
        // is destroyed.
        if (m_confirmation)
            m_confirmation->deleteLater();
        return;
    }
    if (m_confirmation) {
        // Cut off before it goes, so the replaced box can no longer answer for the new request.
        m_confirmation->disconnect(this);
        m_confirmation->deleteLater();
    }
    const bool reminder = pending->item.asReminder() != nullptr;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("calendar.deleteConfirmation"));
    box->setIcon(QMessageBox::Warning);
    box->setText(localizedFormat(u"Удалить «%@»?", u"Delete “%@”?", {pending->item.title()}));
    box->setInformativeText(
        reminder ? localized(u"Напоминание удалится из приложения напоминаний. Отменить: Ctrl+Z.",
                             u"The reminder will be deleted from your reminders app. Undo: Ctrl+Z.")
                 : localized(u"Событие удалится из календаря. Отменить: Ctrl+Z.",
                             u"The event will be deleted from the calendar. Undo: Ctrl+Z."));
    QPushButton *remove = box->addButton(localized(u"Удалить", u"Delete"), QMessageBox::AcceptRole);
    box->addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(remove);
    // Copied, because pending refers to the controller's own state, which may have changed by the
    // time the user answers.
    const QUuid request = pending->id;
    connect(box, &QMessageBox::finished, this, [this, box, remove, request] {
        // An answer counts only for the request the box was opened for; if that was withdrawn or
        // replaced, nothing is deleted or cancelled.
        const auto &current = m_controller->pendingDelete();
        if (!current || current->id != request)
            return;
        // Anything but the Delete button, Escape included, cancels.
        if (box->clickedButton() == remove)
            m_controller->confirmDelete();
        else
            m_controller->cancelDelete();
    });
    m_confirmation = box;
    // open() returns at once, so the answer arrives through finished() and not here.
    box->open();
}

void CalendarCanvasView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The top-level widget may have no native window before it is shown, so the filter is
    // installed here and not in the constructor.
    watchWindow(true);
    // Shown before the start has read access in (the window shows the calendar of a user who
    // allowed it before), its reload reads nothing: it reloads once access is in.
    m_reloadWaitsForAccess = !m_services.calendar.storeGateway().hasFullAccess();
    m_controller->startReload();
}

// Connected to two access signals. The flag is cleared before the reload, so the first signal that
// finds full access reloads and the second one does nothing.
void CalendarCanvasView::followAccess()
{
    if (!m_reloadWaitsForAccess || !isVisible() || !m_services.calendar.storeGateway().hasFullAccess())
        return;
    m_reloadWaitsForAccess = false;
    m_controller->startReload();
}

void CalendarCanvasView::hideEvent(QHideEvent *event)
{
    // The next showing sets the flag again and reloads in any case, so access granted while hidden
    // needs no reload of its own.
    m_reloadWaitsForAccess = false;
    watchWindow(false);
    QWidget::hideEvent(event);
}

// Needs a slot picker: it is connected and called only when there is one. Placing comes last
// because it returns at once for a hidden bar.
void CalendarCanvasView::followSlotPicking()
{
    SlotPickerModel *picker = m_services.slotPicker;
    m_slotBar->setCount(picker->windows().size());
    m_slotBar->setVisible(picker->active());
    placeSlotPickingBar();
}

void CalendarCanvasView::placeSlotPickingBar()
{
    if (!m_slotBar || !m_slotBar->isVisible())
        return;
    // The capsule stands 16 px above the bottom edge; its shadow margin lies below it.
    const QSize size = m_slotBar->sizeHint();
    // In a canvas 600 px high the capsule ends at 584. The widget reaches further down by the
    // shadow margin, so its top is 584 plus that margin minus its own height.
    const int capsuleBottom = height() - 16;
    m_slotBar->setGeometry((width() - size.width()) / 2, capsuleBottom + GlassSurface::capsuleShadowMargin - size.height(),
                           size.width(), size.height());
    m_slotBar->raise();
}

void CalendarCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSlotPickingBar();
    // Null once the overlay has destroyed the popover.
    if (!m_popover)
        return;
    m_popover->setGeometry(popoverHost().rect());
    m_popover->reposition();
}

Popover *CalendarCanvasView::popover() const
{
    return m_popover.data();
}

QWidget &CalendarCanvasView::popoverHost()
{
    return m_services.overlay ? *m_services.overlay : *this;
}

// Moves the filter to the window the view is in now, or takes it off. Calling it again for the
// same window changes nothing, and a window that has been destroyed reads as null and needs no
// removal.
void CalendarCanvasView::watchWindow(bool watch)
{
    QWindow *handle = watch ? window()->windowHandle() : nullptr;
    if (handle == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = handle;
    if (handle)
        handle->installEventFilter(this);
}

// Filtering the native window shows events before Qt hands them to the widget under the pointer or
// in focus. Only a key the controller handled is consumed; wheel and mouse events pass on, so the
// widgets below still get them.
bool CalendarCanvasView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !isVisible())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleWindowKey(static_cast<const QKeyEvent &>(*event));
    case QEvent::Wheel:
        handleWindowWheel(static_cast<const QWheelEvent &>(*event));
        break;
    case QEvent::MouseButtonPress: {
        // A drag has to begin over the canvas. The position is kept in window coordinates, like
        // those of the moves that follow.
        const auto &mouse = static_cast<const QMouseEvent &>(*event);
        if (mouse.button() == Qt::MiddleButton && rect().contains(mapFrom(window(), mouse.scenePosition().toPoint())))
            m_middleX = mouse.scenePosition().x();
        break;
    }
    case QEvent::MouseMove: {
        const auto &mouse = static_cast<const QMouseEvent &>(*event);
        if (m_middleX && (mouse.buttons() & Qt::MiddleButton)) {
            // The controller gets the distance since the last move, not since the press: a press
            // at 300 followed by moves to 312 and 307 sends 12 and then -5.
            const double x = mouse.scenePosition().x();
            m_controller->dragWithMiddleButton(x - *m_middleX);
            m_middleX = x;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // The release ends the drag wherever the pointer is; without a recorded press it is
        // ignored.
        if (static_cast<const QMouseEvent &>(*event).button() == Qt::MiddleButton && m_middleX) {
            m_middleX.reset();
            m_controller->releaseMiddleButton();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Returning false leaves the key to the focused widget. That is the case while the window is
// inactive, while text is being edited, and while a popover or the delete confirmation is open.
bool CalendarCanvasView::handleWindowKey(const QKeyEvent &event)
{
    const QWidget *top = window();
    if (!top->isActiveWindow() || editsText(top->focusWidget()))
        return false;
    if (m_popover->isOpen() || m_confirmation)
        return false;
    const CanvasKeyPress press{event.key(), PhysicalShortcutKey::character(event), event.modifiers(),
                               event.modifiers().testFlag(Qt::KeypadModifier)};
    return m_controller->handleKey(press);
}

void CalendarCanvasView::handleWindowWheel(const QWheelEvent &event)
{
    if (!rect().contains(mapFrom(window(), event.position().toPoint())))
        return;
    // The end of a gesture is reported on its own and its deltas are not read.
    if (event.phase() == Qt::ScrollEnd) {
        m_controller->endScroll();
        return;
    }
    // Without a value the scroll is not a sideways one and the controller is left alone.
    if (const std::optional<double> distance =
            sidewaysScrollDistance(event.pixelDelta(), event.angleDelta(), event.phase() == Qt::ScrollMomentum))
        m_controller->scrollSideways(*distance);
}

} // namespace talvor
