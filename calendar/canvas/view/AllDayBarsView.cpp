/*
 * Shows the all-day row as one child widget per bar, and turns the mouse on a bar into selection,
 * editing, deletion or a change of date. setBars packs the items into rows and replaces the child
 * widgets; each bar then asks the area for its column width, days and hit test. A drag changes
 * just the bar's own frame: at release the bar returns to its place and the model is asked for the
 * change. A double click beside the bars reaches the area and begins a new all-day event.
 */
#include "calendar/canvas/view/AllDayBarsView.h"

#include "calendar/canvas/view/Discard.h"
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/GridHitTest.h"
#include "core/LocalizedText.h"
#include "planning/item/ItemColors.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace talvor {

namespace {

// The strip at each end of a bar that stretches it, in px.
constexpr int edgeWidth = 16;
// Pointer travel in px before a press becomes a drag; a release short of it selects the bar.
constexpr double edgeDragStart = 4;
constexpr double bodyDragStart = 5;

// Lets a model change run on by itself: a QCoro task starts when it is called and continues after
// its Task object is gone. The outcome is not looked at here.
void detach(QCoro::Task<> task)
{
    std::ignore = std::move(task);
}

// The colour at a lower saturation, as the dimmed bars show it.
QColor desaturated(const QColor &color, double saturation)
{
    float hue = 0;
    float sat = 0;
    float value = 0;
    float alpha = 0;
    // Qt gives a grey the hue -1, which fromHsvF accepts, so greys come through unchanged.
    color.getHsvF(&hue, &sat, &value, &alpha);
    return QColor::fromHsvF(hue, float(sat * saturation), value, alpha);
}

// One all-day bar, placed by its area; it moves and stretches with its drags and goes back
// to its place at their end, until the reload shows the saved change.
class AllDayBarView : public QWidget {
public:
    // m_id and m_color read m_bar because `bar` has been moved from by then; this relies on m_bar
    // being declared before them.
    AllDayBarView(CanvasController &controller, AllDayBarsView &area, AllDayBar bar, bool dimmed)
        : QWidget(&area),
          m_controller(controller),
          m_area(area),
          m_bar(std::move(bar)),
          m_id(m_bar.item.id()),
          m_color(withMinimumBrightness(m_bar.item.color())),
          m_dimmed(dimmed)
    {
        setObjectName(QStringLiteral("calendar.allday.") + m_id);
        setAccessibleName(m_bar.item.title());
        // Without tracking, Qt sends moves only while a button is down, and the resize cursor
        // would not show on hover.
        setMouseTracking(true);
        setToolTip(localized(u"Тяните за края — растянуть на другие дни; тело — перенос или вниз в сетку, "
                             u"чтобы задать время",
                             u"Drag the edges to span more days; drag the body to move it or pull it into the grid to "
                             u"set a time"));
    }

    const AllDayBar &bar() const { return m_bar; }

    // The bar's frame in the area, with a drag in progress applied.
    QRect frame() const
    {
        const double column = m_area.columnWidth();
        // Half the gap goes on each side: with columns of 100 px, a bar at index 2 spanning 3
        // starts at 200 plus half the gap and is 300 minus the gap wide.
        const double baseX = column * m_bar.startIndex + AllDayBarsView::horizontalGap * 0.5;
        const double baseWidth = std::max(column * m_bar.span - AllDayBarsView::horizontalGap, 0.0);
        double shift = 0;
        double width = baseWidth;
        if (m_edge == Edge::Leading) {
            // Pulling the leading edge 30 px right shifts the bar by 30 and narrows it by 30, so
            // its right end stays still.
            shift = m_edgeDragX;
            width -= m_edgeDragX;
        } else if (m_edge == Edge::Trailing) {
            width += m_edgeDragX;
        } else {
            shift = m_bodyDragX;
        }
        // A bar shrunk by its drag keeps half a column less the gap.
        width = std::max(width, column * 0.5 - AllDayBarsView::horizontalGap);
        return QRect(int(std::round(baseX + shift)), m_bar.row * AllDayBarsView::rowHeight, int(std::round(width)),
                     AllDayBarsView::rowHeight - AllDayBarsView::verticalGap);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_dimmed)
            painter.setOpacity(0.32);
        const QColor color = m_dimmed ? desaturated(m_color, 0.55) : m_color;
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(shape, 6, 6);
        const QColor fill = ShellColors::withOpacity(color, m_dragging ? 0.34 : 0.22);
        painter.fillPath(path, fill);
        // The selection is read at paint time, so the area must repaint the bars when selectedID
        // changes.
        if (m_controller.model().selectedID() == m_id) {
            painter.setPen(QPen(color, 2));
            painter.drawPath(path);
        }
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        // The bar's own colour, made to read on its fill over the all-day row.
        const QColor row = ShellColors::over(ShellColors::primary(palette(), 0.03), palette().color(QPalette::Base));
        painter.setPen(ShellColors::readableOn(color, ShellColors::over(fill, row)));
        // The text keeps 8 + 6 = 14 px from each end, clear of the grips, which lie 6.5 to 9.5 px
        // in.
        const QRect text = rect().adjusted(edgeWidth / 2 + 6, 0, -(edgeWidth / 2 + 6), 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(m_bar.item.title(), Qt::ElideRight, text.width()));
        if (m_hovered || m_dragging) {
            const double gripHeight = AllDayBarsView::rowHeight - AllDayBarsView::verticalGap - 10;
            const double top = (height() - gripHeight) / 2;
            const double inset = (edgeWidth - 3) * 0.5;
            painter.setPen(Qt::NoPen);
            painter.setBrush(ShellColors::primary(palette(), 0.55));
            painter.drawRoundedRect(QRectF(inset, top, 3, gripHeight), 1.5, 1.5);
            painter.drawRoundedRect(QRectF(width() - inset - 3, top, 3, gripHeight), 1.5, 1.5);
        }
    }

    void enterEvent(QEnterEvent *) override
    {
        m_hovered = true;
        update();
    }

    void leaveEvent(QEvent *) override
    {
        m_hovered = false;
        unsetCursor();
        update();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // Global coordinates, because the bar moves under the pointer during a drag and local ones
        // would shift with it.
        m_press = event->globalPosition();
        const double x = event->position().x();
        // The leading strip is tested first, so it wins where the two overlap on a bar narrower
        // than 32 px.
        m_pressZone = x < edgeWidth ? Edge::Leading : (x >= width() - edgeWidth ? Edge::Trailing : Edge::None);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Without a press, a move just chooses the cursor.
        if (!m_press) {
            const double x = event->position().x();
            if (x < edgeWidth || x >= width() - edgeWidth)
                setCursor(Qt::SizeHorCursor);
            else
                unsetCursor();
            return;
        }
        const QPointF moved = event->globalPosition() - *m_press;
        const bool edge = m_pressZone != Edge::None;
        // Once m_dragging is set the distance is not tested again, so the bar can follow the
        // pointer back to where it began.
        if (!m_dragging && std::hypot(moved.x(), moved.y()) < (edge ? edgeDragStart : bodyDragStart))
            return;
        m_dragging = true;
        if (edge) {
            m_edge = m_pressZone;
            const EdgeDragBounds bounds = edgeDragBounds(m_bar, m_edge == Edge::Leading, m_area.columnWidth(),
                                                         int(m_area.days().size()));
            // finishEdgeDrag turns this distance into day indexes, so the bounds also limit which
            // days it can reach.
            m_edgeDragX = std::clamp(moved.x(), bounds.lower, bounds.upper);
        } else {
            // The bar follows the pointer sideways only; a pull down into the grid is recognised
            // at release.
            m_bodyDragX = moved.x();
        }
        setGeometry(frame());
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_press)
            return QWidget::mouseReleaseEvent(event);
        const QPointF moved = event->globalPosition() - *m_press;
        m_press.reset();
        if (!m_dragging) {
            m_controller.model().setSelectedID(m_id);
            return;
        }
        // The drag's values are copied and cleared before the model is asked for anything, so
        // frame() gives the resting place again and the finish methods get the distances as
        // arguments.
        const Edge edge = m_edge;
        const double edgeDragX = m_edgeDragX;
        m_dragging = false;
        m_edge = Edge::None;
        m_edgeDragX = 0;
        m_bodyDragX = 0;
        setGeometry(frame());
        update();
        if (edge != Edge::None)
            finishEdgeDrag(edge, edgeDragX);
        else
            finishBodyDrag(event->scenePosition(), moved.x());
    }

    // A double click comes in place of the second press, so m_press stays empty and the release
    // after it selects nothing. The event stays accepted, which keeps it from the area's handler
    // and its new event.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_controller.openEditor(m_bar.item);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        const QColor ink = ShellColors::primary(palette());
        QAction *edit = menu.addAction(SymbolIcon::icon(QStringLiteral("pencil"), ink), localized(u"Изменить…", u"Edit…"));
        QAction *remove = menu.addAction(SymbolIcon::icon(QStringLiteral("trash"), ShellColors::red),
                                         localized(u"Удалить", u"Delete"));
        // exec returns null when the menu closes without a choice, which matches neither action.
        const QAction *chosen = menu.exec(event->globalPos());
        if (chosen == edit)
            m_controller.openEditor(m_bar.item);
        else if (chosen == remove && m_controller.hooks().deleteItem)
            m_controller.hooks().deleteItem(m_bar.item);
    }

private:
    enum class Edge { None, Leading, Trailing };

    void finishEdgeDrag(Edge edge, double edgeDragX)
    {
        // A change of 0 means the edge is still on its old day, and the model is left alone.
        const int change = dragDayChange(edgeDragX, m_area.columnWidth());
        if (change == 0)
            return;
        const QList<Date> &days = m_area.days();
        if (edge == Edge::Leading) {
            const Date first = days.value(m_bar.startIndex + change);
            detach(m_controller.model().moveAllDayEvent(m_bar.item, first, std::nullopt));
        } else {
            // A bar at index 2 spanning 3 ends at 2 + 3 - 1 = 4; a change of 1 makes day 5 its
            // last. The end that was not dragged is passed as none.
            const Date last = days.value(m_bar.startIndex + m_bar.span - 1 + change);
            detach(m_controller.model().moveAllDayEvent(m_bar.item, std::nullopt, last));
        }
    }

    // A drop that the hit test places in the grid wins over the sideways distance, and the event
    // gets the time under the pointer. Otherwise the distance is counted in whole days. The point
    // is relative to the window, as scenePosition gives it for widgets.
    void finishBodyDrag(QPointF windowPoint, double translation)
    {
        if (const std::optional<DayAndTime> dropped = m_area.hitTest(windowPoint)) {
            detach(m_controller.model().moveAllDayEventToTime(m_bar.item, dropped->time));
            return;
        }
        const int change = dragDayChange(translation, m_area.columnWidth());
        if (change != 0)
            detach(m_controller.model().shiftAllDayEvent(m_bar.item, change));
    }

    CanvasController &m_controller;
    AllDayBarsView &m_area;
    AllDayBar m_bar;
    QString m_id;
    QColor m_color;
    bool m_dimmed;
    std::optional<QPointF> m_press;
    // Set at the press, while m_edge takes the value when the drag begins and loses it at release.
    Edge m_pressZone = Edge::None;
    Edge m_edge = Edge::None;
    double m_edgeDragX = 0;
    double m_bodyDragX = 0;
    bool m_dragging = false;
    bool m_hovered = false;
};

} // namespace

AllDayBarsView::AllDayBarsView(CanvasController &controller, HitTest hitTest, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_hitTest(std::move(hitTest))
{
    setObjectName(QStringLiteral("calendar.allDayBars"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A bar takes its dimming when it is made, so a change of focus rebuilds the row. setBars
    // takes its lists by value, so it can overwrite the members passed to it.
    connect(&controller, &CanvasController::taskFocusChanged, this, [this] { setBars(m_days, m_items); });
    connect(&controller.model(), &CalendarViewModel::selectedIDChanged, this, [this] {
        for (const QPointer<QWidget> &bar : std::as_const(m_barViews)) {
            if (bar)
                bar->update();
        }
    });
}

std::optional<DayAndTime> AllDayBarsView::hitTest(QPointF windowPoint) const
{
    // Without a hit test no drop lands in the grid, and a body drag counts days alone.
    return m_hitTest ? m_hitTest(windowPoint) : std::nullopt;
}

double AllDayBarsView::columnWidth() const
{
    // The day list is empty until setBars is called; the 1 keeps the division defined.
    return double(width()) / double(std::max<qsizetype>(m_days.size(), 1));
}

void AllDayBarsView::setBars(QList<Date> days, QList<PlannedItem> items)
{
    m_days = std::move(days);
    m_items = allDayEvents(items);
    // Counted before m_bars is replaced, for the comparison below.
    const int rowsBefore = allDayRowCount(m_bars);
    m_bars = packAllDayBars(m_days, m_items, m_controller.calendar());
    for (const QPointer<QWidget> &bar : std::as_const(m_barViews))
        discard(bar);
    m_barViews.clear();
    for (const AllDayBar &bar : std::as_const(m_bars)) {
        const bool dimmed = !m_controller.isInFocus(bar.item);
        auto *view = new AllDayBarView(m_controller, *this, bar, dimmed);
        m_barViews.append(view);
        // Qt keeps a child added to a visible parent hidden until it is shown.
        view->show();
    }
    // The row's height follows the number of rows; the layout is asked again only for a change.
    if (allDayRowCount(m_bars) != rowsBefore)
        updateGeometry();
    // updateGeometry only asks for a later layout, and with the same number of rows it isn't
    // called, so the new bars are placed here.
    placeBars();
}

QSize AllDayBarsView::sizeHint() const
{
    // A row without bars keeps the height of one, which leaves room to double click. The vertical
    // policy is Fixed, so a layout takes this height as it is.
    return QSize(100, rowHeight * std::max(allDayRowCount(m_bars), 1));
}

void AllDayBarsView::placeBars()
{
    for (const QPointer<QWidget> &bar : std::as_const(m_barViews)) {
        // The cast relies on setBars putting nothing but AllDayBarView objects in the list; a bar
        // already deleted reads as null.
        if (auto *view = static_cast<AllDayBarView *>(bar.data()))
            view->setGeometry(view->frame());
    }
}

void AllDayBarsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The columns share the area's width, so a resize changes the place and width of the bars.
    placeBars();
}

void AllDayBarsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    if (const std::optional<int> index = allDayIndexAt(event->position().x(), columnWidth(), int(m_days.size())))
        m_controller.newAllDayEvent(m_days.at(*index));
}

} // namespace talvor
