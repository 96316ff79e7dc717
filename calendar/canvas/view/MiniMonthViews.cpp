/*
 * Two small month views that fill a seven-column grid with a row of weekday titles and day buttons
 * below it. Both work the same way: a change of month, selection or locale leads to rebuild, which
 * empties the grid and creates the cells again from the stored date. The popover pages through
 * months and reports a picked day through a callback, leaving its own month as it is. The other
 * view has no paging: its month is that of the selected day, and a click moves the selection and
 * then emits a signal.
 */
#include "calendar/canvas/view/MiniMonthViews.h"

#include "calendar/canvas/CanvasTexts.h"
#include "calendar/canvas/MonthGrid.h"
#include "core/DateFormat.h"
#include "toolkit/DayButton.h"
#include "toolkit/HeaderButton.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvor {

namespace {

// Hiding the widgets at once keeps the old cells from showing among the new ones until their
// deferred deletion.
void clear(QGridLayout *grid)
{
    // A cell may be the sender of the click that led here.
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which has to be deleted here; that does not delete
        // the widget it wraps.
        delete item;
    }
}

} // namespace

// The month shown is kept as a moment within it, at first the present one, not as its first day.
// The rebuild comes last because it needs the title label and the grid.
MiniMonthPopover::MiniMonthPopover(const Clock &clock, CivilCalendar calendar, std::function<void(Date)> onPick,
                                   QWidget *parent)
    : QWidget(parent), m_clock(clock), m_calendar(std::move(calendar)), m_onPick(std::move(onPick)), m_month(clock.now())
{
    setObjectName(QStringLiteral("calendar.miniMonthPopover"));
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *previous = HeaderButton::withSymbol(QStringLiteral("chevron.left"), 12, false, this);
    previous->setObjectName(QStringLiteral("calendar.miniMonth.previous"));
    auto *next = HeaderButton::withSymbol(QStringLiteral("chevron.right"), 12, false, this);
    next->setObjectName(QStringLiteral("calendar.miniMonth.next"));
    m_title = new ShellLabel(QString(), 13, QFont::DemiBold, 1.0, this);
    m_title->setAlignment(Qt::AlignCenter);
    header->addWidget(previous);
    header->addWidget(m_title, 1);
    header->addWidget(next);
    column->addLayout(header);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(2);
    m_grid->setVerticalSpacing(2);
    column->addLayout(m_grid);
    connect(previous, &QAbstractButton::clicked, this, &MiniMonthPopover::showPreviousMonth);
    connect(next, &QAbstractButton::clicked, this, &MiniMonthPopover::showNextMonth);
    rebuild();
}

QString MiniMonthPopover::title() const
{
    return monthTitle(m_month, locale(), m_calendar);
}

void MiniMonthPopover::showPreviousMonth()
{
    page(-1);
}

void MiniMonthPopover::showNextMonth()
{
    page(+1);
}

// If the calendar has no date for the step, the month and its cells stay as they are.
void MiniMonthPopover::page(int months)
{
    if (const std::optional<Date> moved = m_calendar.addingMonths(m_month, months)) {
        m_month = *moved;
        rebuild();
    }
}

void MiniMonthPopover::changeEvent(QEvent *event)
{
    // The title and the weekday names are worded for the widget's locale when built, so a new
    // locale needs a rebuild.
    if (event->type() == QEvent::LocaleChange)
        rebuild();
    QWidget::changeEvent(event);
}

// The title, the days and the dimming of neighbouring months all derive from m_month, so it must
// be set before this is called.
void MiniMonthPopover::rebuild()
{
    m_title->setText(title());
    clear(m_grid);
    const QStringList weekdays = weekdayTitles(locale(), m_calendar, 2);
    for (int column = 0; column < 7; ++column) {
        auto *label = new ShellLabel(weekdays.value(column), 10, QFont::Normal, ShellLabel::secondary, this);
        label->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(label, 0, column);
    }
    m_days = monthGridDays(m_month, m_calendar);
    const CivilComponents shown = m_calendar.components(m_month);
    // Read once, so that all cells are compared with the same moment even if midnight passes
    // during the loop.
    const Date now = m_clock.now();
    for (qsizetype index = 0; index < m_days.size(); ++index) {
        const Date day = m_days.at(index);
        auto *button = new DayButton(CanvasTexts::dayNumber(day, m_calendar), QSize(28, 26), 12, this);
        button->setObjectName(QStringLiteral("calendar.miniMonth.day.%1").arg(index));
        const CivilComponents parts = m_calendar.components(day);
        const bool today = m_calendar.isSameDay(day, now);
        // The grid may hold days of the neighbouring months; comparing the year as well as the
        // month tells them apart across a year's end.
        const bool inMonth = parts.year == shown.year && parts.month == shown.month;
        button->setLook(today ? ShellColors::red : QColor(), today, !inMonth);
        // The day is captured by value, as the loop's variable is gone by the time of a click.
        // Without a callback a click does nothing.
        connect(button, &QAbstractButton::clicked, this, [this, day] {
            if (m_onPick)
                m_onPick(day);
        });
        // Row 0 holds the weekday titles, so the days start in row 1: index 9 lands in row 2,
        // column 2.
        m_grid->addWidget(button, int(index / 7) + 1, int(index % 7), Qt::AlignCenter);
    }
}

// The starting selection is computed with the member m_calendar, as the parameter has been moved
// from by then; the member must therefore be declared before m_selection. It stands until
// setSelection or a click brings another day.
MiniMonth::MiniMonth(CivilCalendar calendar, QWidget *parent)
    : QWidget(parent), m_calendar(std::move(calendar)), m_selection(m_calendar.startOfDay(Date(0)))
{
    setObjectName(QStringLiteral("calendar.miniMonth"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_title = new ShellLabel(QString(), 12, QFont::Medium, 1.0, this);
    column->addWidget(m_title);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(2);
    m_grid->setVerticalSpacing(4);
    column->addLayout(m_grid);
    rebuild();
}

// Emits nothing itself, so an owner that sets the selection gets no signal back from this call.
// The comparison is of exact dates: another time on the same day still rebuilds.
void MiniMonth::setSelection(Date selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    rebuild();
}

void MiniMonth::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        rebuild();
    QWidget::changeEvent(event);
}

void MiniMonth::rebuild()
{
    m_title->setText(DateFormatter::fromSkeleton(QStringLiteral("yMMMM"), locale(), m_calendar).format(m_selection));
    clear(m_grid);
    const QStringList weekdays = weekdayTitles(locale(), m_calendar, 1);
    for (int column = 0; column < 7; ++column) {
        auto *label = new ShellLabel(weekdays.value(column), 9, QFont::Medium, ShellLabel::secondary, this);
        label->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(label, 0, column);
    }
    m_cells = miniMonthCells(m_selection, m_calendar);
    // Made once for the whole loop; the button's text is a bare day number, so the accessible name
    // adds the month and year.
    const DateFormatter accessible = DateFormatter::fromSkeleton(QStringLiteral("yMMMd"), locale(), m_calendar);
    for (qsizetype index = 0; index < m_cells.size(); ++index) {
        const int row = int(index / 7) + 1;
        const int column = int(index % 7);
        const std::optional<Date> day = m_cells.at(index);
        // A cell without a day gets a blank widget of a day button's size, so that rows and
        // columns keep their measure.
        if (!day) {
            auto *empty = new QWidget(this);
            empty->setFixedSize(26, 22);
            m_grid->addWidget(empty, row, column, Qt::AlignCenter);
            continue;
        }
        auto *button = new DayButton(CanvasTexts::dayNumber(*day, m_calendar), QSize(26, 22), 11, this);
        button->setObjectName(QStringLiteral("calendar.miniMonth.cell.%1").arg(index));
        button->setAccessibleName(accessible.format(*day));
        const bool selected = m_calendar.isSameDay(*day, m_selection);
        button->setLook(selected ? ShellColors::accent(palette()) : QColor(), selected, false);
        const Date chosen = *day;
        // setSelection may rebuild the grid and discard the very button that was clicked; this
        // works because clear defers the deletion. The signal follows the change, so receivers
        // find the new selection in place, and it is emitted even when the day was already
        // selected.
        connect(button, &QAbstractButton::clicked, this, [this, chosen] {
            setSelection(chosen);
            Q_EMIT selectionChanged(chosen);
        });
        m_grid->addWidget(button, row, column, Qt::AlignCenter);
    }
}

} // namespace talvor
