/*
 * Shows the calendar canvas at fixed window sizes, checks geometry, texts and sampled pixels, and
 * saves a picture of each state. Each slot runs once per row that addSchemeRows adds, and applies
 * that scheme before it builds the fixture, so the widgets are created under the right colours.
 * The expected numbers rest on the fixture's clock, Saturday 1 March 2025 at 13:00, and on 56 px
 * per hour. A failed check leaves its slot at once, so a picture is saved only when the checks
 * before it hold.
 */
#include "calendar/canvas/view/AllDayBarsView.h"
#include "calendar/canvas/view/CanvasHeader.h"
#include "calendar/canvas/view/MonthView.h"
#include "calendar/canvas/view/TimeGridView.h"
#include "shell/chrome/TimeGrid.h"
#include "toolkit/PillButton.h"
#include "toolkit/Popover.h"
#include "toolkit/ShellColors.h"
#include "tests/calendar/canvas/view/CanvasFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The block of the item titled `title` in `column`, or null.
QWidget *block(const DayColumnView *column, const QString &title)
{
    // The blocks are held as QPointer, so an entry turns null when its widget is deleted; such
    // entries are skipped. With two items of the same title the first one wins.
    for (const QPointer<QWidget> &widget : column->blocks()) {
        if (widget && widget->accessibleName() == title)
            return widget;
    }
    return nullptr;
}

// The tick is read before the mode changes. Read afterwards, a reload that had already finished
// would look like the old state, and the wait would be for one more.
void showMode(CanvasFixture &f, CalendarViewModel::Mode mode)
{
    const int tick = f.screen.model.reloadTick();
    f.canvas->controller().chooseMode(mode);
    f.waitForReload(tick);
}

} // namespace

class CanvasScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void week_data() { addSchemeRows(); }

    void week()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        TimeGridView *grid = canvas.timeGrid();
        QVERIFY(grid->isVisible());
        // The columns start at the anchor day, not at a weekday: index 0 is Saturday 1 March, 1 is
        // Sunday and 2 is Monday.
        QCOMPARE(grid->columns().size(), 7);
        QCOMPARE(canvas.header()->title(), u"March 2025"_s);
        // 08:00 at the top of the hours.
        // The hours open with the 08:00 label whole as the first one shown.
        const int top = grid->scroller()->verticalScrollBar()->value();
        QFont labelFont = grid->font();
        labelFont.setPixelSize(TimeGridGeometry::labelPixelSize);
        // The label's rectangle depends on its text height, so it is computed with the grid's font
        // at the label's own pixel size.
        const QRectF eight = TimeGridGeometry::labelRect(8, QFontMetrics(labelFont).height());
        QVERIFY2(eight.top() >= top, qPrintable(QString::number(top)));
        QVERIFY(TimeGridGeometry::labelRect(7, QFontMetrics(labelFont).height()).top() < top);

        DayColumnView *saturday = grid->columns().at(0);
        QWidget *standup = block(saturday, u"Standup"_s);
        QVERIFY(standup);
        // 09:30 lies 9.5 hours below midnight: 9.5 * 56 = 532 px. Half an hour is 28 px high.
        QCOMPARE(standup->y(), int(9.5 * 56));
        QCOMPARE(standup->height(), 28);
        // The overlapping meetings stand side by side, the earlier one left.
        QWidget *review = block(saturday, u"Design review"_s);
        QWidget *lunch = block(saturday, u"Lunch with Sam"_s);
        QVERIFY(review && lunch);
        QVERIFY(review->x() < lunch->x());
        QVERIFY(review->geometry().right() < lunch->geometry().right());
        // The night train is in both days it touches, clipped to each.
        QWidget *evening = block(grid->columns().at(1), u"Night train"_s);
        QWidget *morning = block(grid->columns().at(2), u"Night train"_s);
        QVERIFY(evening && morning);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 for the edge. A
        // whole day is 24 * 56 = 1344 px.
        QCOMPARE(evening->geometry().bottom() + 1, 1344);
        QCOMPARE(morning->y(), 0);
        QCOMPARE(morning->height(), 2 * 56);
        // Today's column alone shows the time line; today's header is marked.
        QVERIFY(saturday->showsTimeLine());
        QCOMPARE(saturday->timeLineY(), 13 * 56.0);
        QVERIFY(!grid->columns().at(1)->showsTimeLine());
        QVERIFY(grid->headers().at(0)->isToday());
        // The all-day row packs the trip over three days and the holiday on Saturday.
        AllDayBarsView *allDay = grid->allDayBars();
        QCOMPARE(allDay->bars().size(), 2);
        // A bar's object name ends in its item's id, so the widget is found through the second
        // entry of bars(); the holiday comes first.
        QWidget *conference = allDay->findChild<QWidget *>(u"calendar.allday."_s + allDay->bars().at(1).item.id());
        QVERIFY(conference);
        QCOMPARE(allDay->bars().at(1).startIndex, 2);
        QCOMPARE(allDay->bars().at(1).span, 3);
        // Three columns less a gap of 3 px, rounded as a whole: columns of 150.4 px would give
        // 448.2, so 448.
        QCOMPARE(conference->width(), int(std::round(allDay->columnWidth() * 3 - 3)));

        // The bar's title is written in the bar's own colour, readable on its fill.
        const QImage bar = conference->grab().toImage();
        // Taken 4 px from the trailing edge at half height, a place expected to show bare fill and
        // no lettering.
        const QColor barFill = bar.pixelColor(bar.width() - 4, bar.height() / 2);
        QColor ink = barFill;
        // Smoothed letter edges are blends of ink and fill, so the pixel that contrasts most with
        // the fill comes nearest to the true ink. The search starts from the fill itself, which
        // any differing pixel beats.
        for (int y = 0; y < bar.height(); ++y) {
            for (int x = 8; x < bar.width() / 2; ++x) {
                if (ShellColors::contrast(bar.pixelColor(x, y), barFill) > ShellColors::contrast(ink, barFill))
                    ink = bar.pixelColor(x, y);
            }
        }
        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
        QVERIFY2(ShellColors::contrast(ink, barFill) >= 4.5,
                 qPrintable(ink.name() + u' ' + barFill.name() + u' ' + QString::number(ShellColors::contrast(ink, barFill))));
        // The reference blue has a hue of about 219, so hues from roughly 199 to 239 pass. The
        // saturation bound keeps out greys, whose hue says nothing.
        QVERIFY2(ink.hsvSaturation() > 60 && std::abs(ink.hsvHue() - QColor(52, 120, 246).hsvHue()) < 20,
                 qPrintable(ink.name()));

        // The current time's dot stands whole inside today's column.
        const QImage today = saturday->grab().toImage();
        // The line is at 728 px, so row 726 is sampled, 5 px in from the column's left edge: there
        // only the dot can be this red.
        const int dotRow = int(saturday->timeLineY()) - 2;
        const QColor right = today.pixelColor(5, dotRow);
        QVERIFY2(right.red() > right.green() + 60, qPrintable(right.name()));
        saveScreen(*f.window, u"calendar-week"_s, scheme);
    }

    void day_data() { addSchemeRows(); }

    void day()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show(QSize(760, 700));
        const int tick = f.screen.model.reloadTick();
        canvas.controller().chooseDayCount(1);
        f.waitForReload(tick);
        TimeGridView *grid = canvas.timeGrid();
        QCOMPARE(grid->columns().size(), 1);
        DayColumnView *today = grid->columns().at(0);
        QStringList titles;
        // Starts below zero so that a first block at x = 0 still passes the strict comparison.
        int lastX = -1;
        for (const char *title : {"Design review", "Lunch with Sam"}) {
            QWidget *widget = block(today, QString::fromUtf8(title));
            QVERIFY(widget);
            QVERIFY(widget->x() > lastX);
            lastX = widget->x();
        }
        // Nothing overlaps the standup, so it takes the column's width but for less than 10 px.
        QVERIFY(block(today, u"Standup"_s)->width() > today->width() - 10);
        // The time line's dot stands over the blocks, at the current time.
        QCOMPARE(today->timeLineY(), 13 * 56.0);
        const QImage column = today->grab().toImage();
        const QColor dot = column.pixelColor(3, int(today->timeLineY()) + 1);
        QVERIFY2(dot.red() > dot.green() + 60 && dot.red() > dot.blue() + 60, qPrintable(dot.name()));
        QCOMPARE(canvas.header()->switcher()->dayCountPill()->text(), u"1 day"_s);
        saveScreen(*f.window, u"calendar-day"_s, scheme);
    }

    void popovers_data() { addSchemeRows(); }

    void popovers()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show(QSize(900, 620));
        // Hovering is simulated by sending the enter event straight to the button, which needs no
        // real pointer over the window.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(canvas.header()->switcher()->monthPill(), &enter);
        QVERIFY(canvas.popover()->isOpen());
        // The picker hangs below the Month pill, inside the canvas.
        const QWidget *pill = canvas.header()->switcher()->monthPill();
        const QRect card = canvas.popover()->cardGeometry();
        QCOMPARE(card.top(), pill->mapTo(&canvas, QPoint(0, pill->height())).y() + Popover::arrowLength);
        QVERIFY(canvas.rect().contains(card));
        saveScreen(*f.window, u"calendar-minimonth"_s, scheme);

        // Both cards are shown by the same popover, so the month picker is closed before the
        // shortcuts button is entered.
        canvas.popover()->close();
        auto *shortcuts = canvas.header()->findChild<QAbstractButton *>(u"calendar.header.full.shortcuts"_s);
        QCoreApplication::sendEvent(shortcuts, &enter);
        QVERIFY(canvas.rect().contains(canvas.popover()->cardGeometry()));
        saveScreen(*f.window, u"calendar-shortcuts"_s, scheme);
    }

    void month_data() { addSchemeRows(); }

    void month()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        CanvasFixture f;
        CalendarCanvasView &canvas = f.show();
        showMode(f, CalendarViewModel::Mode::Month);
        MonthView *month = canvas.monthView();
        QVERIFY(month->isVisible());
        QVERIFY(!canvas.timeGrid()->isVisible());
        QVERIFY(canvas.header()->isVisible());
        // March 2025 from Monday 24 February: six weeks; the weekday row starts on Monday.
        QCOMPARE(month->cells().size(), 42);
        QCOMPARE(month->weekdayTitles().first(), u"Mon"_s);
        const MonthDayCell *first = month->cells().at(0);
        QVERIFY(!first->isInMonth());
        // 24 February plus 5 days is 1 March; plus 10 days, used below, is Thursday 6 March.
        const MonthDayCell *saturday = month->cells().at(5);
        QVERIFY(saturday->isInMonth());
        QCOMPARE(saturday->itemRows().size(), 3);
        // The holiday, three events and the report.
        QCOMPARE(saturday->moreCount(), 2);
        // Five items again: three rows fit and the other two are only counted.
        const MonthDayCell *thursday = month->cells().at(10);
        QCOMPARE(thursday->itemRows().size(), 3);
        QCOMPARE(thursday->moreCount(), 2);
        // Every row lies inside its cell, one under another.
        int lastY = -1;
        for (QWidget *row : thursday->itemRows()) {
            QVERIFY(thursday->rect().contains(row->geometry()));
            QVERIFY(row->y() > lastY);
            lastY = row->y();
        }
        saveScreen(*f.window, u"calendar-month"_s, scheme);
    }
};

TALVOR_TEST_MAIN(CanvasScreensTest)
#include "tst_canvasscreens.moc"
