/*
 * Checks how layoutOverlaps() spreads the items of a day over columns and layers, and how
 * DayLayoutCache reuses such a layout. Fixed cases are built with item(), laid out, turned into
 * text by described() and compared in result order. Generated days have no expected text; they are
 * held against rules for bounds, layers and collisions. In the cases x and width are fractions of
 * the day's width, a z from 0 up to but not including 10 is the background, 10 and more is the
 * foreground, and an item without neighbours gets 1.
 */
#include "calendar/model/DayLayoutCache.h"
#include "calendar/model/DayOverlapLayout.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace talvor;
using namespace talvor::test;

namespace {

Date overlapAt(int hour, int minute = 0)
{
    return local(2025, 3, 12, hour, minute);
}

// Equal from and to times give an event of zero length, which the case "an empty event inside a
// long one" relies on.
PlannedItem item(const QString &title, int fromHour, int fromMinute, int toHour, int toMinute)
{
    return eventItem(title, overlapAt(fromHour, fromMinute), overlapAt(toHour, toMinute));
}

// "title x width z" per entry, in result order; fractions to three places.
QStringList described(const QList<LaidOutItem> &layout)
{
    // The title is filled in first, so it must not hold a marker such as %2, which a later arg()
    // would replace. The z keeps the default number format: whole values print as 0 or 10,
    // fractional ones with up to six significant digits.
    QStringList lines;
    for (const LaidOutItem &entry : layout)
        lines.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(entry.item.title())
                         .arg(entry.x, 0, 'f', 3)
                         .arg(entry.width, 0, 'f', 3)
                         .arg(entry.zIndex));
    return lines;
}

} // namespace

// Qt Test runs the private slots as tests and takes layouts_data() as the table for layouts(),
// pairing them by name. A new test must therefore be a private slot, and a new table must carry
// its test's name plus _data.
class DayOverlapLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layouts_data();
    void layouts();
    void entriesWithOneIdShareTheirColumn();
    void everyEntryIsLaidOutOnce();
    void generatedDaysKeepTheInvariants();
    void cacheKeepsAColumnForOneReloadTick();
};

void DayOverlapLayoutTest::layouts_data()
{
    // The column names must match the QFETCH names in layouts(), and each row streams its values
    // in this order.
    QTest::addColumn<QList<PlannedItem>>("items");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing") << QList<PlannedItem> {} << QStringList {};
    QTest::newRow("alone") << QList<PlannedItem> {item(u"A"_qs, 9, 0, 10, 0)} << QStringList {u"A 0.000 1.000 1"_qs};
    // B is given first but A comes out first, so the result follows the start times, not the
    // input. 10:00 ends A and begins B, which is no overlap, so both keep the full width.
    QTest::newRow("touching items are two clusters")
        << QList<PlannedItem> {item(u"B"_qs, 10, 0, 11, 0), item(u"A"_qs, 9, 0, 10, 0)}
        << QStringList {u"A 0.000 1.000 1"_qs, u"B 0.000 1.000 1"_qs};
    QTest::newRow("equal items share the width")
        << QList<PlannedItem> {item(u"A"_qs, 9, 0, 10, 0), item(u"B"_qs, 9, 0, 10, 0)}
        << QStringList {u"A 0.000 0.500 10"_qs, u"B 0.500 0.500 11"_qs};
    // Three columns are needed at 9:20. D starts at 9:40, just when B ends, and takes B's column
    // at 0.333. C is over by then, so D also spreads over the third column: 0.667 wide. The
    // lengths differ by 40 minutes at most, so nothing goes to the background.
    QTest::newRow("widened over free columns")
        << QList<PlannedItem> {item(u"D"_qs, 9, 40, 9, 55), item(u"C"_qs, 9, 20, 9, 30), item(u"B"_qs, 9, 10, 9, 40),
                               item(u"A"_qs, 9, 0, 9, 50)}
        << QStringList {u"A 0.000 0.333 10"_qs, u"B 0.333 0.333 11"_qs, u"C 0.667 0.333 12"_qs, u"D 0.333 0.667 11"_qs};
    // E starts at 9:25, after B, C and D have ended, and takes column 1 of 5. It grows over
    // columns 2 and 3 and stops at X, which runs until 9:50 in column 4: three fifths, 0.600.
    QTest::newRow("widened over two free columns, up to a busy one")
        << QList<PlannedItem> {item(u"A"_qs, 9, 0, 9, 50), item(u"B"_qs, 9, 5, 9, 20), item(u"C"_qs, 9, 6, 9, 20),
                               item(u"D"_qs, 9, 7, 9, 20), item(u"X"_qs, 9, 8, 9, 50), item(u"E"_qs, 9, 25, 9, 45)}
        << QStringList {u"A 0.000 0.200 10"_qs, u"B 0.200 0.200 11"_qs, u"C 0.400 0.200 12"_qs,
                        u"D 0.600 0.200 13"_qs, u"X 0.800 0.200 14"_qs, u"E 0.200 0.600 11"_qs};
    QTest::newRow("long item under a short one")
        << QList<PlannedItem> {item(u"A"_qs, 9, 0, 12, 0), item(u"B"_qs, 10, 0, 10, 30)}
        << QStringList {u"A 0.000 1.000 0"_qs, u"B 0.160 0.840 10"_qs};
    // A lasts 3600 s and B 900 s. The difference is 2700 s, so the limit itself counts as longer.
    QTest::newRow("exactly 2700 s longer goes to the background")
        << QList<PlannedItem> {item(u"A"_qs, 9, 0, 10, 0), item(u"B"_qs, 9, 0, 9, 15)}
        << QStringList {u"A 0.000 1.000 0"_qs, u"B 0.160 0.840 10"_qs};
    QTest::newRow("2400 s longer stays beside")
        << QList<PlannedItem> {item(u"A"_qs, 9, 0, 10, 0), item(u"B"_qs, 9, 0, 9, 20)}
        << QStringList {u"A 0.000 0.500 10"_qs, u"B 0.500 0.500 11"_qs};
    // Each layer has columns of its own: A and B split the full width behind, while C is placed as
    // if they were not there, at the fixed indent of 0.160.
    QTest::newRow("two long items side by side in the background")
        << QList<PlannedItem> {item(u"A"_qs, 9, 0, 12, 0), item(u"B"_qs, 9, 30, 12, 30), item(u"C"_qs, 10, 0, 10, 15)}
        << QStringList {u"A 0.000 0.500 0"_qs, u"B 0.500 0.500 1"_qs, u"C 0.160 0.840 10"_qs};
    // B is 8100 s longer than C and goes to the background. A is only 1800 s longer than B and
    // never meets C, so it stays in front although B links the two. Background entries come first
    // in the result, hence B before A.
    QTest::newRow("the test is not carried along chains")
        << QList<PlannedItem> {item(u"A"_qs, 9, 0, 12, 0), item(u"B"_qs, 11, 0, 13, 30), item(u"C"_qs, 13, 0, 13, 15)}
        << QStringList {u"B 0.000 1.000 0"_qs, u"A 0.160 0.840 10"_qs, u"C 0.160 0.840 10"_qs};
    // More than ten background columns still stay below the foreground.
    QList<PlannedItem> crowded;
    QStringList crowdedLayout;
    // The z of a background column is scaled here to i * 10 / 11, so the last one gets 100 / 11,
    // about 9.09, and stays under the 10 of S. Plain column numbers would reach 10.
    for (int i = 0; i < 11; ++i) {
        crowded.append(item(QString(QChar(u'A' + i)), 9, i, 12, 0));
        crowdedLayout.append(QStringLiteral("%1 %2 %3 %4")
                                 .arg(QChar(u'A' + i))
                                 .arg(i / 11.0, 0, 'f', 3)
                                 .arg(1 / 11.0, 0, 'f', 3)
                                 .arg(i * 10 / 11.0));
    }
    crowded.append(item(u"S"_qs, 11, 0, 11, 15));
    crowdedLayout.append(u"S 0.160 0.840 10"_qs);
    QTest::newRow("eleven background columns") << crowded << crowdedLayout;
    // R counts as 9:00 to 10:00 and is exactly 2700 s longer than A; any shorter assumed length
    // would leave it in the foreground.
    QTest::newRow("a reminder without a length lasts an hour")
        << QList<PlannedItem> {reminderItem(u"R"_qs, overlapAt(9), 0), item(u"A"_qs, 9, 30, 9, 45)}
        << QStringList {u"R 0.000 1.000 0"_qs, u"A 0.160 0.840 10"_qs};
    QTest::newRow("an empty event inside a long one")
        << QList<PlannedItem> {item(u"A"_qs, 9, 0, 11, 0), item(u"E"_qs, 10, 0, 10, 0)}
        << QStringList {u"A 0.000 1.000 0"_qs, u"E 0.160 0.840 10"_qs};
}

void DayOverlapLayoutTest::layouts()
{
    QFETCH(QList<PlannedItem>, items);
    QFETCH(QStringList, expected);
    QCOMPARE(described(layoutOverlaps(items)), expected);
}

void DayOverlapLayoutTest::entriesWithOneIdShareTheirColumn()
{
    // Two copies of one item are never compared with each other: both take the column
    // recorded last under their id, beside the item that overlaps them.
    const PlannedItem copy = item(u"A"_qs, 9, 0, 10, 0);
    // The entries take columns 0, 1 and 2 in turn. The second copy overwrites the column kept for
    // the shared id, so both copies are drawn in column 2 and column 0 stays empty.
    const QList<LaidOutItem> layout = layoutOverlaps({copy, item(u"B"_qs, 9, 0, 10, 0), copy});
    QCOMPARE(described(layout), (QStringList {u"A 0.667 0.333 12"_qs, u"B 0.333 0.333 11"_qs, u"A 0.667 0.333 12"_qs}));
}

void DayOverlapLayoutTest::everyEntryIsLaidOutOnce()
{
    // A copy that is no background item by itself still gets its entry.
    const QList<PlannedItem> items {reminderItem(u"R"_qs, overlapAt(9), 7200), item(u"S"_qs, 9, 0, 9, 15),
                                    reminderItem(u"R"_qs, overlapAt(9), 1800)};
    const QList<LaidOutItem> layout = layoutOverlaps(items);
    QCOMPARE(layout.size(), items.size());
    QCOMPARE(layout.first().zIndex, 0.0);
}

void DayOverlapLayoutTest::generatedDaysKeepTheInvariants()
{
    // The fixed seed gives the same days on each run, so a round named in a failure can be
    // repeated.
    QRandomGenerator random(31);
    for (int round = 0; round < 200; ++round) {
        QList<PlannedItem> items;
        // A day gets 1 to 39 items on a five-minute grid from 8:00, as the upper bound is
        // excluded. About one in eight has no length, and the others last 5 to 195 minutes.
        for (int i = random.bounded(1, 40); i > 0; --i) {
            const Date start = overlapAt(8).addingSeconds(300.0 * random.bounded(120));
            const double length = random.bounded(8) == 0 ? 0 : 300.0 * random.bounded(1, 40);
            items.append(eventItem(QString::number(i), start, start.addingSeconds(length)));
        }
        const QList<LaidOutItem> layout = layoutOverlaps(items);
        const QString context = QStringLiteral("round %1").arg(round);
        QCOMPARE(layout.size(), items.size());
        // Strict comparisons on both sides keep touching items apart. An empty item overlaps
        // another only when it lies strictly inside it.
        const auto overlap = [](const PlannedItem &a, const PlannedItem &b) {
            return a.start() < b.end() && a.end() > b.start();
        };
        for (const LaidOutItem &entry : layout) {
            // Background exactly for the items that overlap one at least 2700 s shorter.
            const double length = entry.item.end().secondsSince(entry.item.start());
            const bool underShorter = std::any_of(items.begin(), items.end(), [&](const PlannedItem &other) {
                return other.id() != entry.item.id() && overlap(other, entry.item) &&
                    length - other.end().secondsSince(other.start()) >= 2700;
            });
            // An item alone in its cluster has z 1 and no neighbour to be measured against, so
            // that value is let through.
            QVERIFY2(entry.zIndex == 1 || (entry.zIndex < 10) == underShorter, qPrintable(context));
            // The small allowance takes up rounding when fractions such as thirds are added.
            QVERIFY2(entry.x >= 0 && entry.width > 0 && entry.x + entry.width <= 1 + 1e-9, qPrintable(context));
        }
        // Items of one layer that overlap in time never share horizontal space.
        for (const LaidOutItem &a : layout) {
            for (const LaidOutItem &b : layout) {
                // Comparing ids leaves out the entry itself. Overlap between the two layers is
                // intended, so pairs from different layers are passed over too.
                if (a.item.id() == b.item.id() || a.isForeground() != b.isForeground() || !overlap(a.item, b.item))
                    continue;
                QVERIFY2(a.x + a.width <= b.x + 1e-9 || b.x + b.width <= a.x + 1e-9, qPrintable(context));
            }
        }
    }
}

void DayOverlapLayoutTest::cacheKeepsAColumnForOneReloadTick()
{
    DayLayoutCache cache;
    int asked = 0;
    QList<PlannedItem> items {item(u"A"_qs, 9, 0, 10, 0)};
    // The lambda holds items by reference and counts its calls: a later change to items is seen
    // only when the cache asks again, and asked tells whether it did.
    const auto provider = [&] {
        ++asked;
        return items;
    };
    QCOMPARE(cache.layout(overlapAt(0), 1, provider).size(), 1);
    QCOMPARE(cache.layout(overlapAt(0), 1, provider).size(), 1);
    // Same day and same tick: the second call was answered without asking the provider.
    QCOMPARE(asked, 1);
    // Another column is laid out on its own.
    QCOMPARE(cache.layout(local(2025, 3, 13), 1, provider).size(), 1);
    QCOMPARE(asked, 2);
    // A new tick lays every column out again.
    items.append(item(u"B"_qs, 9, 0, 10, 0));
    // The day is the one asked for first; only the tick differs. B turning up shows that the
    // layout kept for tick 1 was not used again.
    QCOMPARE(described(cache.layout(overlapAt(0), 2, provider)),
             (QStringList {u"A 0.000 0.500 10"_qs, u"B 0.500 0.500 11"_qs}));
    QCOMPARE(asked, 3);
}

TALVOR_TEST_MAIN(DayOverlapLayoutTest)
#include "tst_dayoverlaplayout.moc"
