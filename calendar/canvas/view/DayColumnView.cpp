/*
 * Shows one day as a fixed-height column of layers: the time grid at the bottom, then the blocks
 * made by the decorations, the slot windows while availability is being picked, and a
 * mouse-transparent overlay on top. Laid-out items arrive through setLayout and go to the
 * decorations, whose plain version keeps one widget per item. Code that adds or restacks children
 * raises the overlay afterwards, so the time line and the drag stay visible. A press on the column
 * grows into a span that the column holds, the overlay paints, and the release hands to the
 * controller or the picker.
 */
#include "calendar/canvas/view/DayColumnView.h"

#include "calendar/canvas/view/Discard.h"
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/DayColumnLayout.h"
#include "calendar/canvas/SlotWindowFrames.h"
#include "calendar/model/UnchangedItems.h"
#include "planning/item/ItemColors.h"
#include "platform/desktop/PlainToolTip.h"
#include "shell/chrome/TimeGrid.h"
#include "toolkit/BandedPaint.h"
#include "toolkit/ShellColors.h"
#include "toolkit/SymbolButton.h"
#include "slots/picker/SlotPickerModel.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPainterPath>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace talvor {

namespace {

// Pixels taken off each block's width, so that side-by-side blocks do not touch: one laid out 50
// wide at x = 0 is drawn 48 wide, leaving two free pixels before a neighbour at x = 50.
constexpr int blockGap = 2;

// A plain timed block until the event blocks take over.
class PlainBlock : public QWidget {
public:
    PlainBlock(CanvasController &controller, const PlannedItem &item, QWidget *parent)
        : QWidget(parent), m_controller(controller), m_item(item)
    {
        // Has to run before the first paint: it gives m_inFocus its first value and derives the id
        // and colour from the item.
        follow();
        setCursor(Qt::PointingHandCursor);
        connect(&m_controller, &CanvasController::taskFocusChanged, this, [this] {
            m_inFocus = m_controller.isInFocus(m_item);
            update();
        });
        // Each block repaints on any change of selection and compares ids while painting, so the
        // block losing the selection and the one gaining it both come out right.
        connect(&m_controller.model(), &CalendarViewModel::selectedIDChanged, this, qOverload<>(&QWidget::update));
    }

    const QString &id() const { return m_id; }

    // The item as a reload read it again; one that came back unchanged keeps the object and
    // the pixels it was drawn with.
    void setItem(const PlannedItem &item)
    {
        // Returning here skips follow() and its update(), which is what spares an unchanged block
        // a repaint on reload.
        if (isUnchanged(m_item, item))
            return;
        m_item = item;
        follow();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // This opacity multiplies with those of the fills below: an unselected block outside the
        // focus is filled at 0.22 × 0.32, about 0.07.
        if (!m_inFocus)
            painter.setOpacity(0.32);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool selected = m_controller.model().selectedID() == m_id;
        QPainterPath shape;
        shape.addRoundedRect(frame, 6, 6);
        painter.fillPath(shape, ShellColors::withOpacity(m_color, selected ? 0.38 : 0.22));
        // The clip rounds the left corners of the 3 px colour bar. It is dropped before the
        // selection border is drawn, since that stroke is centred on the path and the clip would
        // cut off its outer half.
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(frame.left(), frame.top(), 3, frame.height()), m_color);
        painter.restore();
        if (selected) {
            painter.setPen(QPen(m_color, 1.5));
            painter.drawPath(shape);
        }
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ShellColors::primary(palette(), 0.9));
        const QRect text = rect().adjusted(8, 3, -4, -2);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_item.title());
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_controller.model().setSelectedID(m_id);
        // Accepted for every button, so the press does not travel on to the column, where a left
        // press would start a drag or end in clearing the selection just made.
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_controller.openEditor(m_item);
        event->accept();
    }

private:
    // Derives everything cached from m_item. The object name carries the item's id, so it changes
    // along with the item.
    void follow()
    {
        m_id = m_item.id();
        m_color = withMinimumBrightness(m_item.color());
        m_inFocus = m_controller.isInFocus(m_item);
        setObjectName(QStringLiteral("calendar.block.") + m_id);
        setAccessibleName(m_item.title());
        setToolTip(plainToolTip(m_item.title()));
        update();
    }

    CanvasController &m_controller;
    PlannedItem m_item;
    QString m_id;
    QColor m_color;
    bool m_inFocus;
};

// The plain blocks of a column, placed from the layout and clipped to the day.
class PlainDecorations : public ColumnDecorations {
public:
    explicit PlainDecorations(const ColumnContext &context) : m_column(context.column), m_controller(context.controller)
    {
    }

    // Reuses blocks by item id, makes the ones that are new and discards the rest, then places
    // them all. m_items and m_blocks stay parallel: each pass of the loop appends exactly one
    // block for its item, and place() pairs them by index.
    void setLayout(const QList<LaidOutItem> &items) override
    {
        // A block whose item stays is kept with the item as read again.
        QList<QPointer<QWidget>> previous = std::exchange(m_blocks, {});
        m_items = items;
        for (const LaidOutItem &laidOut : std::as_const(m_items)) {
            const QString id = laidOut.item.id();
            const auto kept = std::find_if(previous.begin(), previous.end(), [&id](const QPointer<QWidget> &block) {
                return block && static_cast<PlainBlock *>(block.data())->id() == id;
            });
            if (kept != previous.end()) {
                static_cast<PlainBlock *>(kept->data())->setItem(laidOut.item);
                // Emptying the entry in the old list claims the block: the clean-up loop below
                // passes over it, and a second item with the same id finds no match and gets a
                // block of its own.
                m_blocks.append(std::exchange(*kept, nullptr));
                continue;
            }
            auto *block = new PlainBlock(m_controller, laidOut.item, &m_column);
            m_blocks.append(block);
            // A child created under a parent that is already visible stays hidden until it is
            // shown.
            block->show();
            // A new child starts on top of its siblings, so the remembered order no longer
            // describes the real one, and place() must raise the blocks again.
            m_stacked.clear();
        }
        for (const QPointer<QWidget> &block : std::as_const(previous)) {
            if (block) {
                discard(block);
                // m_stacked holds plain pointers. Forgetting them here keeps a later block that
                // happens to be allocated at a discarded one's address from passing as already
                // stacked.
                m_stacked.clear();
            }
        }
        place();
    }

    // Runs after a new layout and on each resize of the column, since the block frames depend on
    // its width. Tracked pointers turn null when a block is deleted elsewhere, and such entries
    // are passed over.
    void place() override
    {
        for (qsizetype index = 0; index < m_items.size(); ++index) {
            QWidget *block = m_blocks.value(index);
            if (!block)
                continue;
            const QRectF frame = blockRect(m_items.at(index), m_column.dayStart(), m_column.width());
            // Edges are rounded to whole pixels, and the width is held at zero or more: a frame 1
            // px wide would otherwise come to -1 after the gap is taken off.
            block->setGeometry(QRect(int(std::round(frame.left())), int(std::round(frame.top())),
                                     std::max(int(std::round(frame.width())) - blockGap, 0),
                                     int(std::round(frame.height()))));
        }
        // Foreground blocks over background ones, in the layout's drawing order. Raising a
        // block paints it again: blocks already in that order stay as they are.
        QList<qsizetype> order(m_items.size());
        std::iota(order.begin(), order.end(), 0);
        // The sort is stable, so blocks of equal zIndex keep their layout order: zIndex values 1,
        // 0, 1 give the index order 1, 0, 2, and the last one raised ends up on top.
        std::stable_sort(order.begin(), order.end(),
                         [this](qsizetype a, qsizetype b) { return m_items.at(a).zIndex < m_items.at(b).zIndex; });
        QList<QWidget *> stacked;
        stacked.reserve(order.size());
        for (qsizetype index : std::as_const(order))
            stacked.append(m_blocks.value(index));
        if (stacked == m_stacked)
            return;
        m_stacked = stacked;
        for (QWidget *block : std::as_const(stacked)) {
            if (block)
                block->raise();
        }
    }

    QList<QPointer<QWidget>> blocks() const override { return m_blocks; }

private:
    DayColumnView &m_column;
    CanvasController &m_controller;
    QList<LaidOutItem> m_items;
    QList<QPointer<QWidget>> m_blocks;
    // The blocks in the drawing order they were last raised in.
    QList<QWidget *> m_stacked;
};

// One drawn availability window: green, its times in the top-leading corner and a button in
// the top-trailing one that removes it from the picker.
class SlotWindowView : public QWidget {
public:
    // Presses beside the button are not handled here, so they reach the column, and a drag can
    // start on top of an existing window.
    SlotWindowView(SlotPickerModel &picker, const TimeSpan &window, const QString &label, QWidget *parent)
        : QWidget(parent), m_label(label)
    {
        setObjectName(QStringLiteral("calendar.slotWindow"));
        setAccessibleName(label);
        auto *remove = new SymbolButton(QStringLiteral("xmark.circle.fill"), 12, this);
        remove->setObjectName(QStringLiteral("calendar.slotWindow.remove"));
        remove->setTint([](const QPalette &) { return ShellColors::green; });
        remove->setFrameWidth(18);
        remove->setToolTip(label);
        m_remove = remove;
        // The picker is held through a guarded pointer, so a click after it has been destroyed
        // does nothing. The span is captured by value and does not depend on the list it was read
        // from.
        QPointer<SlotPickerModel> owner(&picker);
        connect(remove, &SymbolButton::clicked, this, [owner, window] {
            if (owner)
                owner->removeWindow(window);
        });
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QSize hint = m_remove->sizeHint();
        // Pinned to the top right corner and never taller than the window: with a hint 18 px high,
        // a window of 10 px gets a button of 10.
        m_remove->setGeometry(width() - hint.width(), 0, hint.width(), std::min(hint.height(), std::max(height(), 0)));
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(frame, 6, 6);
        painter.fillPath(shape, ShellColors::withOpacity(ShellColors::green, 0.22));
        painter.setPen(QPen(ShellColors::withOpacity(ShellColors::green, 0.7), 1));
        painter.drawPath(shape);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ShellColors::green.darker(115));
        // The 22 px on the right keep the label's area clear of the remove button, whose frame
        // width is set to 18.
        painter.drawText(QRectF(rect()).adjusted(5, 2, -22, 0), Qt::AlignLeft | Qt::AlignTop, m_label);
    }

private:
    QString m_label;
    QWidget *m_remove;
};

} // namespace

std::unique_ptr<ColumnDecorations> plainDecorations(const ColumnContext &context)
{
    // The context is only read during construction; the decorations keep references to its column
    // and controller, so both must outlive them.
    return std::make_unique<PlainDecorations>(context);
}

// The layers above the blocks: the drag rectangle, the preview, the current time line and the
// leading separator. It takes no input.
class ColumnOverlay : public QWidget {
public:
    explicit ColumnOverlay(DayColumnView &column) : QWidget(&column), m_column(column)
    {
        // The overlay covers the whole column. Without this attribute it would receive the presses
        // meant for the blocks and for dragging on the grid.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Paints from the column's state in a fixed order, later parts over earlier ones: the preview,
    // the drag, the time line, the separator. The labels are made when the state changes, not
    // here.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = ShellColors::accent(palette());
        const Date dayStart = m_column.m_dayStart;
        QFont font = this->font();
        if (m_column.m_preview) {
            const EventPreview &preview = *m_column.m_preview;
            // Without a frame for this day and width, nothing of the preview is drawn, although
            // m_preview is set.
            if (const auto frame = CreateDrag::previewRect({preview.start, preview.end}, dayStart,
                                                           m_column.m_dayEnd, width())) {
                const QColor color = preview.color.isValid() ? preview.color : accent;
                QPainterPath shape;
                shape.addRoundedRect(*frame, 7, 7);
                painter.fillPath(shape, ShellColors::withOpacity(color, 0.2));
                painter.setPen(QPen(color, 1.5));
                painter.drawPath(shape);
                font.setPixelSize(11);
                font.setWeight(QFont::DemiBold);
                painter.setFont(font);
                painter.setPen(ShellColors::primary(palette()));
                const QRectF text = frame->adjusted(6, 4, -6, -4);
                painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, m_column.m_previewTitle);
                font.setPixelSize(10);
                font.setWeight(QFont::Medium);
                painter.setFont(font);
                painter.setPen(ShellColors::secondaryText(palette()));
                // The times share the title's rectangle, moved 14 px down to form a second line
                // below the 11 px title.
                painter.drawText(text.adjusted(0, 14, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_column.m_previewLabel);
            }
        }
        if (m_column.m_drag) {
            const QRectF frame = CreateDrag::rect(*m_column.m_drag, dayStart, width());
            QPainterPath shape;
            shape.addRoundedRect(frame, 6, 6);
            painter.fillPath(shape, ShellColors::withOpacity(accent, 0.22));
            painter.setPen(QPen(ShellColors::withOpacity(accent, 0.6), 1));
            painter.drawPath(shape);
            font.setPixelSize(11);
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(accent);
            painter.drawText(frame.adjusted(5, 2, -5, 0), Qt::AlignLeft | Qt::AlignTop, m_column.m_dragLabel);
        }
        if (m_column.showsTimeLine()) {
            const double y = m_column.timeLineY();
            painter.setPen(Qt::NoPen);
            painter.setBrush(ShellColors::red);
            // The dot stands inside the column, on the line's leading end.
            painter.drawEllipse(QRectF(0, y - 2.75, 7, 7));
            painter.fillRect(QRectF(0, y, width(), 1.5), ShellColors::red);
        }
        // The separator lies on whole pixels: filled without antialiasing, the same pixels for
        // less work on every repaint of the column. One span a line: bands of 64 lines stay on
        // this thread.
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QColor separator = ShellColors::primary(palette(), 0.08);
        // Just the repainted part of the leftmost pixel column. A repaint that begins at x = 10
        // leaves this empty, and no separator needs filling.
        const QRect exposed = event->rect() & QRect(0, 0, 1, height());
        BandedPaint::paintInBands(painter, exposed, [&] { painter.fillRect(exposed, separator); }, 64);
    }

private:
    DayColumnView &m_column;
};

// The order matters: the overlay and the decorations must exist before followSlotPicking() runs,
// as it uses both. An empty factory selects the plain decorations.
DayColumnView::DayColumnView(CanvasController &controller, Date dayStart, const ColumnDecorationsFactory &decorations,
                             std::function<bool(QPointF)> isLeftOfGrid, QWidget *parent)
    : QWidget(parent),
      m_controller(controller),
      m_dayStart(dayStart),
      m_dayEnd(CanvasScale::dayEnd(dayStart, controller.calendar()))
{
    nameAfterDay();
    setFixedHeight(int(CanvasScale::dayHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *grid = new TimeGrid(this);
    // The grid goes to the bottom, under every block added later. It gets its size in resizeEvent,
    // not from a layout.
    grid->lower();
    m_overlay = new ColumnOverlay(*this);
    // The time line is painted by the overlay, so a new minute updates that widget and leaves the
    // blocks' own state alone.
    connect(&controller, &CanvasController::minuteChanged, m_overlay, qOverload<>(&QWidget::update));
    const ColumnContext context{*this, controller, std::move(isLeftOfGrid)};
    m_decorations = decorations ? decorations(context) : plainDecorations(context);
    if (SlotPickerModel *picker = controller.slotPicker()) {
        connect(picker, &SlotPickerModel::activeChanged, this, &DayColumnView::followSlotPicking);
        connect(picker, &SlotPickerModel::windowsChanged, this, &DayColumnView::followSlotPicking);
        followSlotPicking();
    }
}

// Brings the column in line with the picker: throws away the slot window views, sets or lifts the
// dimming of the blocks, and builds new views while picking. It can be called repeatedly, and
// setLayout does so because newly made blocks arrive undimmed and clickable.
void DayColumnView::followSlotPicking()
{
    for (const QPointer<QWidget> &window : std::as_const(m_slotWindows)) {
        if (window)
            discard(window);
    }
    m_slotWindows.clear();
    SlotPickerModel *picker = m_controller.slotPicker();
    const bool picking = m_controller.isPickingSlots();
    m_decorations->keepBlockWidgets(picking);
    for (const QPointer<QWidget> &block : m_decorations->blocks()) {
        if (!block)
            continue;
        // While picking, presses pass through the blocks to the column, so a window can be drawn
        // over an existing event.
        block->setAttribute(Qt::WA_TransparentForMouseEvents, picking);
        if (picking) {
            auto *dim = new QGraphicsOpacityEffect(block);
            dim->setOpacity(0.28);
            // The block owns its effect: setting another one deletes the one before, so repeated
            // calls do not pile up, and setting null deletes it and restores the full opacity.
            block->setGraphicsEffect(dim);
        } else if (block->graphicsEffect()) {
            block->setGraphicsEffect(nullptr);
        }
    }
    if (picking) {
        // The picker is dereferenced without a check here, which relies on isPickingSlots() being
        // true only when the controller has a picker.
        for (const SlotWindowFrame &frame : slotWindowFrames(picker->windows(), m_dayStart, m_dayEnd, width())) {
            const QString label = CanvasScale::timeRangeLabel(frame.window.start, frame.window.end, m_controller.calendar());
            auto *window = new SlotWindowView(*picker, frame.window, label, this);
            m_slotWindows.append(window);
            window->show();
        }
        placeSlotWindows();
    }
    // The new slot windows were created on top, so the overlay has to be lifted above them again.
    m_overlay->raise();
}

// Recomputes the frames for the present width and pairs them with the views by index, which works
// because followSlotPicking() made the views from the same list in the same order. The double
// bound stops at the shorter list should the two differ in length.
void DayColumnView::placeSlotWindows()
{
    SlotPickerModel *picker = m_controller.slotPicker();
    if (!picker || m_slotWindows.isEmpty())
        return;
    const QList<SlotWindowFrame> frames = slotWindowFrames(picker->windows(), m_dayStart, m_dayEnd, width());
    for (qsizetype index = 0; index < m_slotWindows.size() && index < frames.size(); ++index) {
        if (QWidget *window = m_slotWindows.at(index))
            window->setGeometry(frames.at(index).frame.toRect());
    }
}

namespace {

// Sends `widget` the move and resize events the toolkit keeps for its next show, then those of
// the children that show with it.
void sendPendingGeometry(QWidget &widget)
{
    // A widget that is not visible records geometry changes in these attributes instead of
    // receiving the events. Clearing them after sending keeps the next show from delivering the
    // same events again.
    if (widget.testAttribute(Qt::WA_PendingMoveEvent)) {
        QMoveEvent moved(widget.pos(), widget.pos());
        QCoreApplication::sendEvent(&widget, &moved);
        widget.setAttribute(Qt::WA_PendingMoveEvent, false);
    }
    if (widget.testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resized(widget.size(), QSize());
        QCoreApplication::sendEvent(&widget, &resized);
        widget.setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    // The children come after the widget's own resize event, because its handler is what gives
    // them their geometry and so leaves them with pending events. Windows and hidden children do
    // not show along with the parent and are left out.
    for (QObject *object : widget.children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && !child->isHidden())
            sendPendingGeometry(*child);
    }
}

} // namespace

// Lets a hidden column run its resizeEvent now, so its blocks and overlay are already placed when
// it is shown. On a column that is not hidden this does nothing.
void DayColumnView::settleGeometry()
{
    if (isHidden())
        sendPendingGeometry(*this);
}

DayColumnView::~DayColumnView() = default;

void DayColumnView::nameAfterDay()
{
    // Format 'f' with no decimals writes whole seconds without an exponent: a day starting at
    // 86400 is named "calendar.column.86400".
    setObjectName(QStringLiteral("calendar.column.%1").arg(m_dayStart.secondsSinceReference(), 0, 'f', 0));
}

// Reuses the column for another day. It returns false and changes nothing while a press or drag is
// under way, since the pressed position and the span belong to the present day. After a true
// result the blocks still show the old items until setLayout() is called.
bool DayColumnView::moveToDay(Date dayStart)
{
    if (m_pressY || m_drag)
        return false;
    m_dayStart = dayStart;
    m_dayEnd = CanvasScale::dayEnd(dayStart, m_controller.calendar());
    nameAfterDay();
    // The slot windows are cut to the day's bounds, so they are rebuilt only after both bounds
    // have changed.
    if (m_controller.isPickingSlots())
        followSlotPicking();
    update();
    // Used up by the next setLayout(), which can then skip the separate repaints of the blocks.
    m_paintedWhole = true;
    return true;
}

QSize DayColumnView::sizeHint() const
{
    return QSize(100, int(CanvasScale::dayHeight));
}

bool DayColumnView::showsTimeLine() const
{
    // True only if today() is the very instant the column starts at, so the column must have been
    // given the start of its day.
    return m_controller.today() == m_dayStart;
}

double DayColumnView::timeLineY() const
{
    return CanvasScale::y(m_controller.currentMinute(), m_dayStart);
}

void DayColumnView::setLayout(const QList<LaidOutItem> &items)
{
    // A column that took another day is painted whole: its blocks, handed the new day's items,
    // need no painting of their own where they were and where they go.
    const bool paintedWhole = std::exchange(m_paintedWhole, false) && updatesEnabled();
    if (paintedWhole)
        setUpdatesEnabled(false);
    m_decorations->setLayout(items);
    if (m_controller.isPickingSlots())
        followSlotPicking();
    m_overlay->raise();
    // Enabling updates again also schedules a repaint of the whole column, which covers everything
    // held back above.
    if (paintedWhole)
        setUpdatesEnabled(true);
}

// Keeps the preview and prepares its texts once, so that painting need not format them. On an
// empty preview the old texts remain but are not drawn, as the overlay tests m_preview first.
void DayColumnView::setPreview(const std::optional<EventPreview> &preview)
{
    m_preview = preview;
    if (preview) {
        m_previewTitle = CreateDrag::previewTitle(preview->title);
        m_previewLabel = CanvasScale::timeRangeLabel(preview->start, preview->end, m_controller.calendar());
        setAccessibleDescription(m_previewTitle + QStringLiteral(", ") + m_previewLabel);
    } else {
        setAccessibleDescription(QString());
    }
    m_overlay->update();
}

void DayColumnView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid is not kept in a member, so it is found by its type among the direct children.
    for (QWidget *child : findChildren<TimeGrid *>(Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
    m_overlay->setGeometry(rect());
    m_decorations->place();
    placeSlotWindows();
    // Placing may raise blocks; the time line and the drags stay over them.
    m_overlay->raise();
}

void DayColumnView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A set m_pressY marks a left press that began on the column itself; moves and releases
    // without it are passed to the base class.
    m_pressY = event->position().y();
    event->accept();
}

void DayColumnView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressY || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const double y = event->position().y();
    // The threshold holds only until a drag exists. Once it has begun, moving back close to the
    // pressed point still updates the span instead of freezing it.
    if (!m_drag && std::abs(y - *m_pressY) < CreateDrag::minimumDistance)
        return;
    const CreateSpan span = CreateDrag::span(*m_pressY, y, m_dayStart);
    // Moves that give the same span stop here, which saves formatting the label and repainting the
    // overlay.
    if (span == m_drag)
        return;
    m_drag = span;
    m_dragLabel = CanvasScale::timeRangeLabel(span.start, span.end, m_controller.calendar());
    m_overlay->update();
}

void DayColumnView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressY)
        return QWidget::mouseReleaseEvent(event);
    // Both the press and the drag are cleared before the controller or picker is called, so
    // whatever that call sets off finds no gesture under way, and moveToDay() would not refuse.
    m_pressY.reset();
    if (const std::optional<CreateSpan> drag = std::exchange(m_drag, std::nullopt)) {
        m_overlay->update();
        const CreateSpan span = CreateDrag::created(*drag);
        if (m_controller.isPickingSlots())
            m_controller.slotPicker()->addWindow({span.start, span.end});
        else
            m_controller.newTimedEvent(span.start, span.end);
        return;
    }
    // Reached when the press never became a drag: a plain click on the column's free area
    // deselects.
    m_controller.clearSelection();
}

void DayColumnView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Qt sends a second release after the double click. With no pressed position, that release
    // goes to the base class instead of clearing the selection, and moving the mouse before it
    // starts no drag.
    m_pressY.reset();
    // While picking, windows come from drags alone, so a double click creates neither a window nor
    // an event.
    if (m_controller.isPickingSlots())
        return;
    const CreateSpan span = CreateDrag::doubleClicked(event->position().y(), m_dayStart);
    m_controller.newTimedEvent(span.start, span.end);
}

} // namespace talvor
