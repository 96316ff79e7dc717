/*
 * Builds and paints the month grid from what the controller's model holds. MonthView::rebuild asks
 * the model for the days, sorts its items into one bucket per day and hands each cell its day, its
 * bucket and whether it belongs to the anchor's month. The cell turns the bucket into child rows
 * and paints its number, tint, dividers and overflow text itself. The view starts without cells
 * and has to be told to rebuild after the model changes; the one signal it listens to, a new
 * today, merely repaints the cells.
 */
#include "calendar/canvas/view/MonthView.h"

#include "calendar/canvas/view/Discard.h"
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/CanvasTexts.h"
#include "calendar/canvas/MonthGrid.h"
#include "planning/item/ItemColors.h"
#include "platform/desktop/PlainToolTip.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvor {

namespace {

// setDay places the rows with these and paintEvent finds the line below them with the same sums,
// so both must go on using them alike.
constexpr int cellPadding = 4;
constexpr int numberSize = 20;
constexpr int rowHeight = 15;
constexpr int rowSpacing = 2;

// One item of a month cell: its title at 10 px in its colour on that colour at 20 %.
class MonthItemRow : public QWidget {
public:
    // The colour is taken from m_item, since the parameter has been moved from by then; m_item
    // therefore has to stay declared before m_color.
    MonthItemRow(CanvasController &controller, PlannedItem item, QWidget *parent)
        : QWidget(parent),
          m_controller(controller),
          m_item(std::move(item)),
          m_color(withMinimumBrightness(m_item.color()))
    {
        setObjectName(QStringLiteral("calendar.month.item.") + m_item.id());
        setAccessibleName(m_item.title());
        setToolTip(plainToolTip(m_item.title()));
        setCursor(Qt::PointingHandCursor);
        QFont font = this->font();
        font.setPixelSize(10);
        setFont(font);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(shape, ShellColors::withOpacity(m_color, 0.2));
        // The item's colour, darkened on light backgrounds and lightened on dark ones to stay legible.
        painter.setPen(ShellColors::isDark(palette()) ? m_color.lighter(125) : m_color.darker(170));
        const QRect text = rect().adjusted(4, 0, -4, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font()).elidedText(m_item.title(), Qt::ElideRight, text.width()));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row does nothing, so a press can be called off by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_controller.openEditor(m_item);
        // Accepted whatever the button or place, or the release would travel on to the cell, which
        // would show the day as well.
        event->accept();
    }

    // The default handler ignores a press, which would pass it on to the cell and the widgets
    // around it.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    CanvasController &m_controller;
    PlannedItem m_item;
    QColor m_color;
};

} // namespace

MonthDayCell::MonthDayCell(CanvasController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    // The item rows are placed by hand and not by a layout, so they add nothing to the cell's
    // size: a crowded day asks for no more height than an empty one.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(40, 40);
}

// Can be called again and again on one cell: everything shown for the former day is replaced, the
// rows included.
void MonthDayCell::setDay(Date day, const QList<PlannedItem> &items, bool inMonth)
{
    m_day = day;
    m_inMonth = inMonth;
    m_number = CanvasTexts::dayNumber(day, m_controller.calendar());
    setObjectName(QStringLiteral("calendar.month.cell.") + m_number);
    for (QWidget *row : std::as_const(m_rows))
        discard(row);
    // Emptied at once, so that a later resize or the overflow line doesn't count rows already
    // discarded.
    m_rows.clear();
    const MonthCellContent content = monthCellContent(items);
    m_moreCount = content.moreCount;
    m_moreText = m_moreCount > 0 ? moreItemsText(m_moreCount) : QString();
    int y = cellPadding + numberSize + rowSpacing;
    for (const PlannedItem &item : content.shown) {
        auto *row = new MonthItemRow(m_controller, item, this);
        // Leaves the padding on both sides and one more pixel for the divider on the right: a cell
        // 100 wide gets rows of 91. A cell narrower than that room gets rows of width 0, not a
        // negative one.
        row->setGeometry(cellPadding, y, std::max(width() - 2 * cellPadding - 1, 0), rowHeight);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
        m_rows.append(row);
        y += rowHeight + rowSpacing;
    }
    update();
}

void MonthDayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_inMonth)
        painter.fillRect(rect(), ShellColors::primary(palette(), 0.03));
    // The dividers right and below of every cell.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), ShellColors::primary(palette(), 0.12));
    painter.fillRect(QRect(0, height() - 1, width(), 1), ShellColors::primary(palette(), 0.12));
    // Asked for at each paint and not stored by setDay, which is why a repaint is enough when the
    // day changes.
    const bool today = m_controller.today() == m_day;
    const QRect number(cellPadding, cellPadding, numberSize, numberSize);
    if (today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::red);
        painter.drawEllipse(number);
    }
    QFont font = this->font();
    font.setPixelSize(12);
    font.setBold(today);
    painter.setFont(font);
    painter.setPen(today ? QColor(Qt::white)
                         : (m_inMonth ? ShellColors::primary(palette()) : ShellColors::secondaryText(palette())));
    painter.drawText(number, Qt::AlignCenter, m_number);
    if (m_moreCount > 0) {
        font.setPixelSize(9);
        // The font is still bold from the number if this cell is today.
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(ShellColors::secondaryText(palette()));
        // Just below the last row built: with three rows that is 4 + 20 + 2 + 3 * 17 = 77.
        const int y = cellPadding + numberSize + rowSpacing + int(m_rows.size()) * (rowHeight + rowSpacing);
        painter.drawText(QRect(cellPadding, y, width() - 2 * cellPadding, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         m_moreText);
    }
}

// setDay may run before the grid has given the cell its size, so the widths it took are put right
// here. The rows hang from the top edge, so their positions don't depend on the size.
void MonthDayCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *row : std::as_const(m_rows))
        row->resize(std::max(width() - 2 * cellPadding - 1, 0), rowHeight);
}

void MonthDayCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_controller.showDay(m_day);
}

MonthView::MonthView(CanvasController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("calendar.monthView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *titles = new QWidget(this);
    m_titleRow = new QHBoxLayout(titles);
    m_titleRow->setContentsMargins(0, 6, 0, 6);
    m_titleRow->setSpacing(0);
    column->addWidget(titles);
    m_grid = new QGridLayout;
    // The last week stays clear of the floating toolbar.
    m_grid->setContentsMargins(0, 1, 0, WorkspaceFloatingToolbar::bottomRoom);
    m_grid->setSpacing(0);
    column->addLayout(m_grid, 1);
    buildTitles();
    connect(&controller, &CanvasController::todayChanged, this, [this] {
        for (MonthDayCell *cell : std::as_const(m_cells))
            cell->update();
    });
}

void MonthView::buildTitles()
{
    // takeAt hands over the layout item but leaves its widget alone, so both are deleted here;
    // otherwise the old titles would stay on screen under the new ones.
    while (QLayoutItem *item = m_titleRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &title : talvor::weekdayTitles(locale(), m_controller.calendar())) {
        auto *label = new ShellLabel(title, 11, QFont::Medium, ShellLabel::secondary, this);
        label->setAlignment(Qt::AlignCenter);
        m_titleRow->addWidget(label, 1);
    }
}

QStringList MonthView::weekdayTitles() const
{
    return talvor::weekdayTitles(locale(), m_controller.calendar());
}

void MonthView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        buildTitles();
    QWidget::changeEvent(event);
}

void MonthView::rebuild()
{
    CalendarViewModel &model = m_controller.model();
    const QList<Date> days = model.monthGridDays();
    // Both have to match: the days can change without a reload, and a reload can bring other items
    // for the same days. Before the first build the tick is empty and equals no number, so that
    // call goes through.
    if (m_builtTick == model.reloadTick() && days == m_builtDays)
        return;
    m_builtTick = model.reloadTick();
    m_builtDays = days;
    const QList<QList<PlannedItem>> buckets = monthBuckets(days, model.items(), m_controller.calendar());
    // Cells are kept from month to month and only the difference is made or dropped. Going from
    // five weeks to six adds seven, the first at index 35, which is row 5, column 0.
    while (m_cells.size() < days.size()) {
        auto *cell = new MonthDayCell(m_controller, this);
        m_grid->addWidget(cell, int(m_cells.size() / 7), int(m_cells.size() % 7));
        m_cells.append(cell);
    }
    // Taken from the end, so that the cells left keep the places that match their index.
    while (m_cells.size() > days.size())
        discard(m_cells.takeLast());
    const CivilComponents anchor = m_controller.calendar().components(model.anchorDate());
    for (qsizetype index = 0; index < days.size(); ++index) {
        const CivilComponents day = m_controller.calendar().components(days.at(index));
        m_cells.at(index)->setDay(days.at(index), buckets.at(index),
                                  day.year == anchor.year && day.month == anchor.month);
    }
    // Goes over six rows even if fewer are used, since a row keeps its stretch after its cells are
    // gone: after a six-week month the empty last row would still take its share of the height.
    // The division rounds up, so 35 days give (35 + 6) / 7 = 5 rows.
    for (int row = 0; row < 6; ++row)
        m_grid->setRowStretch(row, row < (days.size() + 6) / 7 ? 1 : 0);
}

void MonthView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QLayoutItem *first = m_titleRow->itemAt(0);
    // The first pixel below the title row: bottom() is the last pixel of the label, 6 more are the
    // row's lower margin. A label ending at 19 puts the line at 26, in the 1 px the grid leaves
    // free at its top. The label's coordinates serve for the view because the title row stands at
    // its top left corner.
    const int y = first ? first->geometry().bottom() + 7 : 0;
    painter.fillRect(QRect(0, y, width(), 1), ShellColors::primary(palette(), 0.12));
}

} // namespace talvor
