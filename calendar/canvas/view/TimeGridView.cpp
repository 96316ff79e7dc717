#include "calendar/canvas/view/TimeGridView.h"

#include "calendar/canvas/view/Discard.h"
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/CanvasTexts.h"
#include "calendar/canvas/DayColumnLayout.h"
#include "calendar/canvas/DayColumnWidths.h"
#include "calendar/canvas/view/AllDayBarsView.h"
#include "calendar/canvas/view/DayRowLayout.h"
#include "calendar/model/UnchangedItems.h"
#include "core/LocalizedText.h"
#include "core/WrappingTick.h"
#include "shell/chrome/TimeGrid.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "toolkit/BandedPaint.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMoveEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace talvor {

namespace {

// The row the day columns or the day headers stand in, on the text background. Painting its
// background itself makes it opaque to the toolkit, so that a step of the days can scroll the
// pixels the days showed instead of painting them again.
class DaysRow : public QWidget {
public:
    explicit DaysRow(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Base));
    }
};

// The all-day row's background: the primary colour at 3 %.
class AllDayRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ShellColors::primary(palette(), 0.03));
    }
};

// The rects of `widget` that visible widgets stacked above it cover, in its coordinates: its
// later siblings and those of each of its ancestors up to the window.
QList<QRect> coveredRects(const QWidget &widget)
{
    QList<QRect> covered;
    for (const QWidget *level = &widget; !level->isWindow() && level->parentWidget(); level = level->parentWidget()) {
        const QWidget *parent = level->parentWidget();
        const QObjectList &siblings = parent->children();
        for (qsizetype index = siblings.indexOf(level) + 1; index < siblings.size(); ++index) {
            const auto *sibling = qobject_cast<const QWidget *>(siblings.at(index));
            if (!sibling || sibling->isWindow() || !sibling->isVisible())
                continue;
            const QRect rect = QRect(widget.mapFrom(parent, sibling->pos()), sibling->size()) & widget.rect();
            if (!rect.isEmpty())
                covered.append(rect);
        }
    }
    return covered;
}

// The tallest band across the whole of `area` that none of `covered` reaches into.
QRect tallestClearBand(const QRect &area, QList<QRect> covered)
{
    std::sort(covered.begin(), covered.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    QRect tallest;
    int top = area.top();
    for (const QRect &rect : std::as_const(covered)) {
        if (rect.top() - top > tallest.height())
            tallest = QRect(area.left(), top, area.width(), rect.top() - top);
        top = std::max(top, rect.bottom() + 1);
    }
    if (area.bottom() + 1 - top > tallest.height())
        tallest = QRect(area.left(), top, area.width(), area.bottom() + 1 - top);
    return tallest;
}

// Moves `widget` by `dx` as a scroll of its parent moves the children, without the toolkit
// painting where it was and where it goes: a scroll of the parent's pixels brings them. The
// toolkit paints a move only of a widget it counts as visible.
void moveUnpainted(QWidget &widget, int dx)
{
    const QPoint was = widget.pos();
    widget.setAttribute(Qt::WA_WState_Visible, false);
    widget.move(was.x() + dx, was.y());
    widget.setAttribute(Qt::WA_WState_Visible, true);
    widget.setAttribute(Qt::WA_PendingMoveEvent, false);
    QMoveEvent moved(widget.pos(), was);
    QCoreApplication::sendEvent(&widget, &moved);
}

// Moves the pixels of the day widgets that stay in `row` with them: `before` and `daysBefore`
// are the widgets and their days before the days changed, `now` and `days` after. A day keeps
// its width while the row steps: a kept widget goes from where it stands to where `layout`
// will put it, as wide as before. The row scrolls its pixels by the distance most kept widgets
// go, and every widget with them; the layout then puts the others where they belong, and the
// toolkit paints those and the uncovered strip.
template <typename DayWidget>
void scrollKeptDays(QWidget &row, DayRowLayout &layout, const QList<DayWidget *> &before,
                    const QList<DayWidget *> &now, const QList<Date> &daysBefore, const QList<Date> &days)
{
    if (before.size() != now.size() || daysBefore.size() != before.size() || days.size() != now.size() ||
        !row.isVisible() || !row.updatesEnabled())
        return;
    QHash<int, int> distances;
    for (qsizetype index = 0; index < now.size(); ++index) {
        const DayWidget *widget = now.at(index);
        const qsizetype was = before.indexOf(widget);
        if (was >= 0 && daysBefore.at(was) == days.at(index) && widget->width() == layout.widthOf(index))
            ++distances[layout.leftOf(index) - widget->x()];
    }
    int distance = 0;
    int most = 0;
    for (auto found = distances.cbegin(); found != distances.cend(); ++found) {
        if (found.value() > most) {
            most = found.value();
            distance = found.key();
        }
    }
    if (distance == 0)
        return;
    // The toolkit moves pixels only where nothing floats over them (the window's toolbar
    // does): the widgets move as a whole scroll moves them, the pixels of the tallest band
    // nothing covers with them, and the rest is painted anew.
    const QRect area = row.rect();
    const QRect band = tallestClearBand(area, coveredRects(row));
    if (band == area) {
        row.scroll(distance, 0);
        layout.activate();
        return;
    }
    for (DayWidget *widget : now)
        moveUnpainted(*widget, distance);
    row.scroll(distance, 0, band);
    row.update(QRegion(area) - band);
    layout.activate();
}

} // namespace

DayHeaderView::DayHeaderView(CanvasController &controller, Date day, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_day(day)
{
    formatTexts();
    setFixedHeight(int(CanvasScale::headerRowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&controller, &CanvasController::todayChanged, this, qOverload<>(&QWidget::update));
}

namespace {

constexpr int dayCircle = 22;
constexpr int weekdaySpacing = 5;
constexpr int headerMargin = 4;

} // namespace

void DayHeaderView::formatTexts()
{
    m_weekday = CanvasTexts::weekdayShort(m_day, locale(), m_controller.calendar());
    if (m_widestWeekdayAdvance < 0)
        measureWidestWeekday();
    m_number = CanvasTexts::dayNumber(m_day, m_controller.calendar());
    setToolTip(m_weekday + QLatin1Char(' ') + m_number);
    setObjectName(QStringLiteral("calendar.dayHeader.") + m_number);
}

void DayHeaderView::moveToDay(Date day)
{
    if (day == m_day)
        return;
    m_day = day;
    formatTexts();
    update();
}

QFont DayHeaderView::weekdayFont() const
{
    QFont weekday = font();
    weekday.setPixelSize(12);
    return weekday;
}

void DayHeaderView::measureWidestWeekday()
{
    // Seven days in a row name every weekday once.
    const QFontMetrics metrics(weekdayFont());
    m_widestWeekdayAdvance = 0;
    for (int offset = 0; offset < 7; ++offset) {
        const std::optional<Date> day = m_controller.calendar().addingDays(m_day, offset);
        if (day)
            m_widestWeekdayAdvance = std::max(
                m_widestWeekdayAdvance,
                metrics.horizontalAdvance(CanvasTexts::weekdayShort(*day, locale(), m_controller.calendar())));
    }
}

bool DayHeaderView::showsWeekday() const
{
    // Every header of a row judges by the widest weekday and the narrowest header of the row
    // (shares of a row differ by a pixel), so that the row shows all of its weekdays or none.
    int narrowest = width();
    if (const QWidget *row = parentWidget()) {
        for (const QObject *child : row->children()) {
            const auto *header = qobject_cast<const DayHeaderView *>(child);
            if (header && header->isVisibleTo(row))
                narrowest = std::min(narrowest, header->width());
        }
    }
    const int needed = m_widestWeekdayAdvance + weekdaySpacing + dayCircle;
    return narrowest >= needed + 2 * headerMargin;
}

void DayHeaderView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::FontChange) {
        m_widestWeekdayAdvance = -1;
        formatTexts();
    }
    QWidget::changeEvent(event);
}

bool DayHeaderView::isToday() const
{
    return m_controller.today() == m_day;
}

void DayHeaderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont numberFont = font();
    numberFont.setPixelSize(14);
    numberFont.setWeight(QFont::DemiBold);
    const QFont weekday = weekdayFont();
    const bool withWeekday = showsWeekday();
    const int weekdayWidth = withWeekday ? QFontMetrics(weekday).horizontalAdvance(m_weekday) + weekdaySpacing : 0;
    const int left = (width() - weekdayWidth - dayCircle) / 2;
    if (withWeekday) {
        painter.setFont(weekday);
        painter.setPen(ShellColors::secondaryText(palette()));
        painter.drawText(QRect(left, 0, weekdayWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_weekday);
    }
    const QRect numberRect(left + weekdayWidth, (height() - dayCircle) / 2, dayCircle, dayCircle);
    const bool today = isToday();
    if (today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::red);
        BandedPaint::paintInBands(painter, numberRect, [&] { painter.drawEllipse(numberRect); });
    }
    painter.setFont(numberFont);
    painter.setPen(today ? QColor(Qt::white) : ShellColors::primary(palette()));
    painter.drawText(numberRect, Qt::AlignCenter, m_number);
}

TimeGridView::TimeGridView(CanvasController &controller, ColumnDecorationsFactory decorations, QWidget *parent)
    : QWidget(parent),
      m_controller(controller),
      m_decorations(std::move(decorations)),
      m_preparation(*this, [this](Date day) { return layOutAhead(day); })
{
    setObjectName(QStringLiteral("calendar.timeGrid"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(int(CanvasScale::headerRowHeight));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->addSpacing(int(CanvasScale::gutterWidth));
    m_headersRow = new DaysRow(header);
    m_headerRow = new DayRowLayout(m_headersRow);
    m_headerRow->setContentsMargins(0, 0, 0, 0);
    m_headerRow->setSpacing(0);
    headerLayout->addWidget(m_headersRow, 1);
    column->addWidget(header);

    auto *allDayRow = new AllDayRow(this);
    auto *allDayLayout = new QHBoxLayout(allDayRow);
    allDayLayout->setContentsMargins(0, 2, 0, 2);
    allDayLayout->setSpacing(0);
    auto *label = new ShellLabel(localized(u"весь\nдень", u"all\nday"), 8, QFont::Normal, ShellLabel::secondary, allDayRow);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(int(CanvasScale::gutterWidth) - 4);
    label->setContentsMargins(0, 0, 4, 0);
    allDayLayout->addWidget(label);
    allDayLayout->addSpacing(4);
    m_allDay = new AllDayBarsView(
        controller, [this](QPointF point) { return dayAndTime(point); }, allDayRow);
    allDayLayout->addWidget(m_allDay, 1);
    column->addWidget(allDayRow);
    column->addWidget(new Divider(Qt::Horizontal, 0.12, this));

    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("calendar.hourScroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setWidgetResizable(true);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("calendar.gridContent"));
    // Below the day, room for the floating toolbar, so that the last hour can scroll out from
    // under it.
    m_content->setFixedHeight(int(CanvasScale::dayHeight) + WorkspaceFloatingToolbar::bottomRoom);
    auto *contentRow = new QHBoxLayout(m_content);
    contentRow->setContentsMargins(0, 0, 0, WorkspaceFloatingToolbar::bottomRoom);
    contentRow->setSpacing(0);
    auto *ruler = new HoursRuler(m_content);
    ruler->setFixedWidth(int(CanvasScale::gutterWidth));
    contentRow->addWidget(ruler, 0, Qt::AlignTop);
    m_columnsRow = new DaysRow(m_content);
    m_columnLayout = new DayRowLayout(m_columnsRow);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    contentRow->addWidget(m_columnsRow, 1);
    m_scroller->setWidget(m_content);
    // The scroll area fills its widget with the window colour; the hours lie on the text background.
    m_content->setAutoFillBackground(false);
    column->addWidget(m_scroller, 1);

    connect(&controller, &CanvasController::todayChanged, this, [this] {
        for (DayColumnView *column : std::as_const(m_columns))
            column->update();
    });
}

void TimeGridView::rebuild()
{
    if (m_waitingForItems)
        return;
    const QList<Date> days = m_controller.model().visibleDays();
    if (days != m_days) {
        const QList<DayHeaderView *> headersBefore = m_headers;
        const QList<DayColumnView *> columnsBefore = m_columns;
        const QList<Date> daysBefore = std::exchange(m_days, days);
        rebuildDays();
        scrollKeptDays(*m_headersRow, *m_headerRow, headersBefore, m_headers, daysBefore, m_days);
        scrollKeptDays(*m_columnsRow, *m_columnLayout, columnsBefore, m_columns, daysBefore, m_days);
        planPreparation(daysBefore);
    }
    relayout();
}

void TimeGridView::planPreparation(const QList<Date> &before)
{
    m_preparation.stop();
    if (before.isEmpty() || before.size() != m_days.size() || before.first() == m_days.first())
        return;
    // The day after the last for a step forward, else the day before the first; the column of
    // the day that leaves then shows it.
    const CivilCalendar &calendar = m_controller.calendar();
    if (m_days.first() > before.first()) {
        const Date next = CanvasScale::dayEnd(m_days.last(), calendar);
        m_preparation.plan(next, spareFor(next, *m_columns.first()));
    } else if (const std::optional<Date> dayBefore = calendar.addingDays(m_days.first(), -1)) {
        const Date next = calendar.startOfDay(*dayBefore);
        m_preparation.plan(next, spareFor(next, *m_columns.last()));
    }
}

DayColumnView &TimeGridView::spareFor(Date day, const DayColumnView &leaves)
{
    if (!m_readied) {
        m_readied = makeColumn(day);
        // Hidden by name, so that it stays out of view when the grid is shown again after a
        // step taken while it was hidden.
        m_readied->hide();
    }
    // The day that comes in takes the width of the one that leaves.
    m_readied->setGeometry(leaves.geometry());
    return *m_readied;
}

DayColumnView *TimeGridView::makeColumn(Date day)
{
    return new DayColumnView(
        m_controller, day, m_decorations,
        [this](QPointF windowPoint) { return isLeftOfGrid(windowPoint, gridMinX()); }, m_columnsRow);
}

std::optional<QList<LaidOutItem>> TimeGridView::layOutAhead(Date day)
{
    m_outOfReach.clear();
    if (m_waitingForItems || m_days.contains(day))
        return std::nullopt;
    // A day shown before keeps its layout; a new one is laid out from its events, read ahead
    // now if no step read them (the reminders placed on it come with the step), its layout
    // kept for the step to take as its own if the step reads the same items.
    if (const auto kept = m_layoutsOfDaysLeft.find(day); kept != m_layoutsOfDaysLeft.end())
        return kept->second.layout;
    const Date dayEnd = CanvasScale::dayEnd(day, m_controller.calendar());
    QList<PlannedItem> items =
        timedItemsOverlapping(m_controller.model().eventItemsAhead(day, dayEnd), day, dayEnd);
    if (items.isEmpty())
        return std::nullopt;
    QList<LaidOutItem> layout = layoutOverlaps(items);
    m_layoutsOfDaysLeft.emplace(day, ColumnItems{std::nullopt, std::move(items), layout});
    return layout;
}

void TimeGridView::waitForItems(bool waiting)
{
    if (waiting == m_waitingForItems)
        return;
    m_waitingForItems = waiting;
    if (!waiting)
        rebuild();
}

void TimeGridView::rebuildDays()
{
    // The headers and columns of days that stay visible are kept, blocks and all; only the
    // days that came in get new ones.
    QList<DayHeaderView *> headers;
    QList<DayColumnView *> columns;
    // The columns of days that left, for the days that came in to take over.
    QList<DayColumnView *> leaving;
    for (DayColumnView *column : std::as_const(m_columns)) {
        if (column && !m_days.contains(column->dayStart()))
            leaving.append(column);
    }
    QList<DayHeaderView *> leavingHeaders;
    for (DayHeaderView *header : std::as_const(m_headers)) {
        if (header && !m_days.contains(header->day()))
            leavingHeaders.append(header);
    }
    for (Date day : std::as_const(m_days)) {
        const auto header = std::find_if(m_headers.begin(), m_headers.end(),
                                         [day](const DayHeaderView *kept) { return kept && kept->day() == day; });
        if (header != m_headers.end()) {
            headers.append(std::exchange(*header, nullptr));
        } else if (!leavingHeaders.isEmpty()) {
            DayHeaderView *taken = leavingHeaders.takeFirst();
            std::replace(m_headers.begin(), m_headers.end(), taken, static_cast<DayHeaderView *>(nullptr));
            taken->moveToDay(day);
            headers.append(taken);
        } else {
            headers.append(new DayHeaderView(m_controller, day, this));
        }
        const auto column = std::find_if(m_columns.begin(), m_columns.end(),
                                         [day](const DayColumnView *kept) { return kept && kept->dayStart() == day; });
        if (column != m_columns.end()) {
            columns.append(std::exchange(*column, nullptr));
            continue;
        }
        // A column out of view comes in where a column leaves, so that what its showing marks
        // for painting goes with it to its place, which the row's scroll uncovers: the one
        // that shows this day (readied for it, or left by it), else the readied one, if it
        // holds blocks to hand over, takes the day, so that the leaving column stays out of
        // view with its day. One made for the day but not yet laid out would build every block
        // anew at the step: the leaving column takes the day then.
        const bool readied = m_readied && m_readied->dayStart() == day &&
            !(m_preparation.isPending() && m_readied->blocks().isEmpty());
        const auto handsOver = [&] {
            return m_readied && !leaving.isEmpty() && !m_readied->blocks().isEmpty() && m_readied->moveToDay(day);
        };
        QPointer<DayColumnView> *spare = readied                        ? &m_readied
            : m_left && m_left->dayStart() == day                      ? &m_left
            : handsOver()                                              ? &m_readied
                                                                       : nullptr;
        if (spare) {
            DayColumnView *arrived = std::exchange(*spare, nullptr);
            if (!leaving.isEmpty())
                arrived->setGeometry(leaving.first()->geometry());
            arrived->setPreview(m_preview);
            arrived->show();
            columns.append(arrived);
            continue;
        }
        const auto moved = std::find_if(leaving.begin(), leaving.end(), [this, day](DayColumnView *gone) {
            const Date left = gone->dayStart();
            if (!gone->moveToDay(day))
                return false;
            keepLayoutOfDayLeft(*gone, left);
            return true;
        });
        if (moved != leaving.end()) {
            DayColumnView *taken = *moved;
            leaving.erase(moved);
            std::replace(m_columns.begin(), m_columns.end(), taken, static_cast<DayColumnView *>(nullptr));
            columns.append(taken);
        } else {
            DayColumnView *made = makeColumn(day);
            made->setPreview(m_preview);
            columns.append(made);
        }
    }
    for (DayHeaderView *header : std::as_const(m_headers)) {
        if (header)
            discard(header);
    }
    // The first column left over stays out of view with its day, blocks and all; the one it
    // takes over from is readied for another day if none is, and the others go.
    bool keptOne = false;
    for (DayColumnView *column : std::as_const(m_columns)) {
        if (!column)
            continue;
        keepLayoutOfDayLeft(*column, column->dayStart());
        if (std::exchange(keptOne, true)) {
            discard(column);
            continue;
        }
        if (!m_readied)
            m_readied = m_left;
        else if (m_left)
            discard(m_left);
        // Out of view without painting where it was: the row's scroll brings what lies there.
        column->setUpdatesEnabled(false);
        column->hide();
        column->setUpdatesEnabled(true);
        m_columnLayout->removeWidget(column);
        m_left = column;
    }
    // Only the days within about a week of those shown stay kept. The others are let go
    // between keys, with what a step before left if no day was readied since: their items'
    // objects, long untouched, are slow to reach.
    constexpr double reach = 8 * 24 * 3600.0;
    m_outOfReach.clear();
    for (auto kept = m_layoutsOfDaysLeft.begin(); kept != m_layoutsOfDaysLeft.end();) {
        if (m_days.isEmpty() || kept->first.secondsSince(m_days.first()) < -reach ||
            kept->first.secondsSince(m_days.last()) > reach) {
            m_outOfReach.push_back(std::move(kept->second));
            kept = m_layoutsOfDaysLeft.erase(kept);
        } else {
            ++kept;
        }
    }
    m_headers = headers;
    m_columns = columns;
    // The rows again in the order of the days.
    for (DayHeaderView *header : std::as_const(m_headers))
        m_headerRow->removeWidget(header);
    for (DayColumnView *column : std::as_const(m_columns))
        m_columnLayout->removeWidget(column);
    for (DayHeaderView *header : std::as_const(m_headers))
        m_headerRow->addWidget(header, 1);
    for (DayColumnView *column : std::as_const(m_columns))
        m_columnLayout->addWidget(column, 1);
    const QList<int> numbers = dayNumbers(m_days, m_controller.calendar());
    m_headerRow->setDayNumbers(numbers);
    m_columnLayout->setDayNumbers(numbers);
}

void TimeGridView::keepLayoutOfDayLeft(const DayColumnView &column, Date day)
{
    const auto laidOut = m_columnItems.find(&column);
    if (laidOut == m_columnItems.end())
        return;
    // Laid out again at the next tick it shows.
    laidOut->tick.reset();
    m_layoutsOfDaysLeft.insert_or_assign(day, std::move(*laidOut));
    m_columnItems.erase(laidOut);
}

void TimeGridView::relayout()
{
    CalendarViewModel &model = m_controller.model();
    const int tick = model.reloadTick();
    // Only the columns not yet laid out for this tick. A column laid out at the tick before
    // whose items the model kept (a day that stays through a step) keeps its layout, whose
    // objects its blocks hold; the others' items are sorted into their days.
    QList<DayColumnView *> due;
    QList<std::pair<Date, Date>> days;
    for (DayColumnView *column : std::as_const(m_columns)) {
        auto laidOut = m_columnItems.find(column);
        if (const auto left = m_layoutsOfDaysLeft.find(column->dayStart());
            laidOut == m_columnItems.end() && left != m_layoutsOfDaysLeft.end()) {
            laidOut = m_columnItems.insert(column, std::move(left->second));
            m_layoutsOfDaysLeft.erase(left);
        }
        if (laidOut != m_columnItems.end() && laidOut->tick == tick)
            continue;
        if (laidOut != m_columnItems.end() && laidOut->tick && wrappingIncrement(*laidOut->tick) == tick &&
            model.keptFromTickBefore(column->dayStart(), column->dayEnd())) {
            laidOut->tick = tick;
            column->setLayout(laidOut->layout);
            continue;
        }
        due.append(column);
        days.append({column->dayStart(), column->dayEnd()});
    }
    // Only the items near the days due are looked at (the first rebuild after a step lays
    // them out; the one its anchor asks for finds every column laid out).
    QList<QList<PlannedItem>> itemsOfDays;
    if (!due.isEmpty()) {
        const auto [first, last] = std::minmax_element(days.begin(), days.end());
        itemsOfDays = timedItemsOverlapping(model.itemsNear(first->first, last->second), days);
    }
    for (qsizetype index = 0; index < due.size(); ++index) {
        DayColumnView *column = due.at(index);
        auto laidOut = m_columnItems.find(column);
        QList<PlannedItem> items = std::move(itemsOfDays[index]);
        if (laidOut != m_columnItems.end() && isUnchanged(laidOut->items, items)) {
            laidOut->tick = tick;
            // The layout keeps the objects its blocks hold; the next read is compared with the
            // objects of this one, which a step keeps for the days that stay.
            laidOut->items = std::move(items);
        } else {
            QList<LaidOutItem> layout = layoutOverlaps(items);
            laidOut = m_columnItems.insert(column, ColumnItems{tick, std::move(items), std::move(layout)});
        }
        column->setLayout(laidOut->layout);
    }
    if (m_laidOutTick == tick && m_barDays == m_days)
        return;
    m_laidOutTick = tick;
    m_barDays = m_days;
    // Without an all-day event around the range, the bars need no look at the items.
    m_allDay->setBars(m_days, model.mayHoldAllDayEvents() ? model.items() : QList<PlannedItem>());
}

void TimeGridView::setPreview(const std::optional<EventPreview> &preview)
{
    m_preview = preview;
    for (DayColumnView *column : std::as_const(m_columns))
        column->setPreview(preview);
}

void TimeGridView::scrollToOpeningHour()
{
    m_scroller->verticalScrollBar()->setValue(CanvasScale::openingScroll);
}

GridGeometry TimeGridView::geometryInWindow() const
{
    const QWidget *viewport = m_scroller->viewport();
    const QWidget *top = window();
    return GridGeometry{QRectF(QRect(viewport->mapTo(top, QPoint(0, 0)), viewport->size())),
                        QRectF(QRect(m_content->mapTo(top, QPoint(0, 0)), m_content->size()))};
}

std::optional<DayAndTime> TimeGridView::dayAndTime(QPointF windowPoint) const
{
    if (!isVisible())
        return std::nullopt;
    return talvor::dayAndTime(windowPoint, geometryInWindow(), m_days, m_controller.calendar());
}

double TimeGridView::gridMinX() const
{
    return m_content->mapTo(window(), QPoint(0, 0)).x();
}

} // namespace talvor
