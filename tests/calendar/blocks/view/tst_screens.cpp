/*
 * Builds a three-day calendar picture out of block, travel bar and ghost widgets, then checks
 * where they lie and whether their texts stand out from the fill. Week does the set-up in its
 * constructor, calling place() for each item, and both tests build a fresh one per colour scheme.
 * One hour is 56 pixels high, so a block's expected top and height follow from its times. week()
 * finds blocks by index, so the order of the place() calls matters.
 */
#include "calendar/blocks/model/GhostBox.h"
#include "calendar/blocks/model/TravelTime.h"
#include "calendar/blocks/view/EventBlockView.h"
#include "calendar/blocks/view/GhostOverlay.h"
#include "calendar/blocks/view/TravelTimeBar.h"
#include "localization/Localization.h"
#include "planning/item/ItemColors.h"
#include "platform/eventstore/CalendarQColor.h"
#include "shell/chrome/TimeGrid.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellColors.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

constexpr int columnWidth = 150;
// The picture shows 08:00 to 14:00.
constexpr int firstHour = 8;
constexpr int shownHours = 6;

PlannedItem event(const QString &title, Date start, Date end, const QString &color,
                  Availability availability = Availability::Busy)
{
    PlannedItem item = eventItem(title, start, end);
    // The calendar is copied, recoloured and set back on the event, because changing the copy
    // alone would leave the event's colour as it was.
    StoreCalendar calendar = *item.asEvent()->event->calendar();
    calendar.color = calendarColor(QColor(color));
    item.asEvent()->event->setCalendar(calendar);
    item.asEvent()->event->setAvailability(availability);
    return item;
}

// Three days of a week: blocks side by side where they overlap, a free event, a placed
// reminder (one done), travel bars and the ghost of a block being dragged.
struct Week {
    // Member order matters: ghosts needs the clock first, and window is destroyed before motion
    // and ghosts, which its child widgets were given. The window deletes those children, so blocks
    // and bars only point at them.
    FakeClock clock;
    GhostBox ghosts {clock};
    Motion motion;
    QWidget window;
    QWidget *hours = new QWidget(&window);
    QList<EventBlockView *> blocks;
    QList<TravelTimeBar *> bars;

    Week()
    {
        motion.setReduceMotion(true);
        // The hours lie on the text background, as on the canvas.
        window.setBackgroundRole(QPalette::Base);
        window.setAutoFillBackground(true);
        window.resize(3 * columnWidth + 56, shownHours * 56);
        auto *ruler = new HoursRuler(hours);
        ruler->setGeometry(0, 0, 50, 1344);
        // The whole day is 24 * 56 = 1344 pixels high and is shifted up by 8 * 56 = 448, which
        // puts 08:00 at the window's top edge.
        hours->setGeometry(0, -firstHour * 56, 50 + 3 * columnWidth, 1344);
        // The grids are made before the blocks, as later siblings stack on top in Qt.
        for (int column = 0; column < 3; ++column) {
            auto *grid = new TimeGrid(hours);
            grid->setGeometry(50 + column * columnWidth, 0, columnWidth, 1344);
        }
        const auto at = [](int day, int hour, int minute = 0) { return local(2025, 3, 3 + day, hour, minute); };
        place(0, event(u"Design review"_qs, at(0, 9), at(0, 10, 30), u"#3a7bd5"_qs), 0, 1, false, true, 30);
        place(0, event(u"1:1 with Ana"_qs, at(0, 11), at(0, 11, 20), u"#af52de"_qs), 0, 1);
        place(0, event(u"Lunch"_qs, at(0, 12), at(0, 13), u"#34c759"_qs, Availability::Free), 0, 1);
        place(1, event(u"Workshop"_qs, at(1, 9, 30), at(1, 12), u"#ff9500"_qs), 0, 0.5);
        place(1, event(u"Standup"_qs, at(1, 10), at(1, 10, 30), u"#3a7bd5"_qs), 0.5, 0.5, true);
        place(1, event(u"Planning"_qs, at(1, 12, 15), at(1, 13, 15), u"#3a7bd5"_qs), 0, 1, false, false, 15);
        PlannedItem call = reminderItem(u"Call the plumber"_qs, at(2, 9), 3600);
        place(2, call, 0, 1);
        PlannedItem done = reminderItem(u"Send the invoice"_qs, at(2, 11), 1800);
        done.asReminder()->reminder->setCompleted(true);
        place(2, done, 0, 1);
        auto *overlay = new GhostOverlay(ghosts, motion, &window);
        overlay->setGeometry(window.rect());
        // The overlay is a child of window, so this rectangle counts from 08:00: 4.5 * 56 is
        // 12:30, and a height of 56 ends it at 13:30, as its label says.
        ghosts.setGhost(CalendarGhost {QRectF(50 + 2 * columnWidth + 4, 4.5 * 56, columnWidth - 10, 56),
                                       u"Design review"_qs, QColor(u"#3a7bd5"_qs), u"12:30 – 13:30"_qs, false});
        overlay->raise();
    }

    // Here x and width are fractions of a column, so 0.5 and 0.5 is the right half. A travel of 0
    // makes no bar.
    void place(int day, const PlannedItem &item, double x, double width, bool emphasized = false, bool selected = false,
               int travel = 0)
    {
        const Date dayStart = local(2025, 3, 3 + day);
        EventBlockView::Inputs inputs(item,
                                      {dayStart, x * columnWidth, width * columnWidth, double(columnWidth), 2, 8, CivilCalendar()});
        inputs.isEmphasized = emphasized;
        inputs.isSelected = selected;
        if (item.asReminder())
            inputs.onToggleComplete = [] {};
        // The id is read from item, not from inputs, which is moved from in this same call.
        auto *block = new EventBlockView(std::move(inputs), item.id(), &ghosts, motion, hours);
        // The block has placed itself as if its column began at 0, so it is shifted past the
        // 50-pixel ruler and the earlier columns.
        block->move(block->pos() + QPoint(50 + day * columnWidth, 0));
        blocks.append(block);
        if (travel > 0) {
            auto *bar = new TravelTimeBar(withMinimumBrightness(item.color()), travel, hours);
            bar->setGeometry(
                TravelTime::barFrame(item.start(), travel, dayStart, 50 + day * columnWidth + x * columnWidth)
                    .toAlignedRect());
            bars.append(bar);
        }
    }
};

} // namespace

class BlockScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function, which keeps the drawn texts in one language.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void week_data()
    {
        addSchemeRows();
    }

    void week()
    {
        QFETCH(Scheme, scheme);
        // The scheme is applied before Week creates its widgets, so they are built under the
        // colours being tested.
        applyScheme(scheme);
        Week week;
        week.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&week.window));

        // Side by side where they overlap, in time order down each column.
        const auto frameOf = [&](int index) { return week.blocks.at(index)->geometry(); };
        // Frames are relative to hours, so 09:00 lies at 9 * 56 = 504 even though it shows at 56
        // in the window. An hour and a half gives 84.
        QCOMPARE(frameOf(0), QRect(50, 9 * 56, columnWidth - 2, 84));
        QVERIFY(frameOf(1).top() > frameOf(0).bottom());
        QCOMPARE(frameOf(3).width(), columnWidth / 2 - 2);
        // QRect::right() is the last column inside, so + 3 means a gap of two pixels: Workshop
        // spans 200 to 272 and Standup starts at 275.
        QCOMPARE(frameOf(4).left(), frameOf(3).right() + 3);
        QCOMPARE(week.bars.size(), 2);
        // The bar ends exactly where its event begins, with no gap or overlap.
        QCOMPARE(week.bars.first()->geometry().bottom() + 1, frameOf(0).top());
        QVERIFY(week.ghosts.ghost());
        QVERIFY(QFile::exists(saveScreen(week.window, u"blocks-week"_qs, scheme)));
    }

    void textsReadOnTheirFill_data()
    {
        addSchemeRows();
    }

    // Measured on the picture: the strongest pixel of the title and of the time line against
    // the block's fill beside them.
    void textsReadOnTheirFill()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        Week week;
        week.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&week.window));
        const QImage picture = week.window.grab().toImage();
        // Starts at 1, the contrast of two equal colours, so an area without text fails the check.
        // Taking the maximum ignores the paler, smoothed edges of the letters.
        const auto strongest = [&](const QRect &area, const QColor &fill) {
            double best = 1;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    best = std::max(best, ShellColors::contrast(picture.pixelColor(x, y), fill));
            }
            return best;
        };
        for (const EventBlockView *block : std::as_const(week.blocks)) {
            // From hours coordinates to those of the picture: a top of 504 becomes 56.
            const QRect frame = block->geometry().translated(week.hours->pos());
            if (frame.bottom() >= picture.height())
                continue;
            // Sampled near the right edge, outside the left part where the texts are measured.
            const QColor fill = picture.pixelColor(frame.right() - 8, frame.center().y());
            const QString name = block->item().title();
            // A done reminder is drawn faded on purpose, as a whole.
            if (block->look().opacity < 1)
                continue;
            const double title = strongest(QRect(frame.left() + 6, frame.top() + 2, frame.width() / 2, 14), fill);
            QVERIFY2(title >= 4.5, qPrintable(name + u' ' + QString::number(title)));
            // Shorter blocks are checked for their title only: the half-hour Standup is 28 pixels
            // high, while the strip for the time reaches down to 34.
            if (frame.height() >= 40) {
                const double time = strongest(QRect(frame.left() + 6, frame.top() + 22, frame.width() / 2, 12), fill);
                QVERIFY2(time >= 4.5, qPrintable(name + u" time "_qs + QString::number(time)));
            }
        }
    }
};

TALVOR_TEST_MAIN(BlockScreensTest)
#include "tst_screens.moc"
