/*
 * Checks how chips are laid out in lines: a chip goes beside the last one if the gap and its width
 * still fit, else it starts the next line.
 */
#include "reminders/sidebar/view/ReminderChipLayout.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;

// Lets the expected places be stored in a test table and fetched again.
Q_DECLARE_METATYPE(QList<ChipPlace>)

class ReminderChipLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chipsWrapWhenTheNextDoesNotFit_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("available");
        QTest::addColumn<QList<ChipPlace>>("places");
        QTest::addColumn<int>("lines");
        // No chips take no line at all, not one empty line.
        QTest::newRow("none") << QList<int>{} << 200 << QList<ChipPlace>{} << 0;
        QTest::newRow("one") << QList<int>{80} << 200 << QList<ChipPlace>{{0, 0}} << 1;
        QTest::newRow("two side by side") << QList<int>{80, 60} << 200 << QList<ChipPlace>{{0, 0}, {86, 0}} << 1;
        // The gap counts: 80 + 6 + 60 is exactly the width and still fits; one less does not.
        QTest::newRow("exactly fits") << QList<int>{80, 60} << 146 << QList<ChipPlace>{{0, 0}, {86, 0}} << 1;
        QTest::newRow("one short") << QList<int>{80, 60} << 145 << QList<ChipPlace>{{0, 0}, {0, 1}} << 2;
        // A chip wider than the line stays first on its line rather than leaving it empty.
        QTest::newRow("wider than the line") << QList<int>{300, 60} << 200 << QList<ChipPlace>{{0, 0}, {0, 1}} << 2;
        // Places are x and line. The second chip starts at 80 + 6 = 86 and ends at 146; the third
        // would end at 146 + 6 + 50 = 202, past 200, so it wraps.
        QTest::newRow("three over two lines")
            << QList<int>{80, 60, 50} << 200 << QList<ChipPlace>{{0, 0}, {86, 0}, {0, 1}} << 2;
    }

    void chipsWrapWhenTheNextDoesNotFit()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, available);
        QFETCH(QList<ChipPlace>, places);
        QFETCH(int, lines);
        QCOMPARE(placeChips(widths, available, 6), places);
        // Given the same widths and gap, the count must agree with the places.
        QCOMPARE(chipLineCount(widths, available, 6), lines);
    }
};

TALVOR_TEST_MAIN(ReminderChipLayoutTest)
#include "tst_reminderchiplayout.moc"
