/*
 * Checks the registry that maps points in a window to row ids and holds at most one highlighted
 * row. Frames and the highlight are both keyed by window and row id together, so the same id may
 * appear in several windows. Setting a frame again replaces it, and removing a row or a whole
 * window also drops a highlight that lay there. The signal spies count notifications to show that
 * a call without effect stays silent.
 */
#include "shell/model/RowFrameRegistry.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

using namespace talvor;
using namespace Qt::StringLiterals;
using Row = RowFrameRegistry::Row;

namespace {

const QUuid firstWindow = QUuid::fromString(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s);
const QUuid secondWindow = QUuid::fromString(u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s);

} // namespace

class RowFrameRegistryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyRegistryFindsNothing()
    {
        RowFrameRegistry rows;
        QVERIFY(!rows.rowID(firstWindow, {0, 0}));
        QVERIFY(!rows.frame(firstWindow, u"a"_s));
        QVERIFY(!rows.highlighted());
    }

    void rowAtPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("row");

        QTest::newRow("inside") << QPointF(50, 10) << u"upper"_s;
        QTest::newRow("left edge") << QPointF(0, 10) << u"upper"_s;
        QTest::newRow("top edge") << QPointF(50, 0) << u"upper"_s;
        // Frames include their left and top edges but not the right and bottom ones. At y = 30 the
        // upper row (0 to 30) has ended and the lower (30 to 60) begins, so a point never falls in
        // two touching rows. QRectF::contains counts every edge as inside and would not give this.
        QTest::newRow("shared edge belongs to the lower row") << QPointF(50, 30) << u"lower"_s;
        QTest::newRow("right edge is outside") << QPointF(200, 10) << QString();
        QTest::newRow("bottom edge is outside") << QPointF(50, 60) << QString();
        QTest::newRow("above") << QPointF(50, -0.5) << QString();
    }

    void rowAtPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(QString, row);

        RowFrameRegistry rows;
        rows.setFrame(firstWindow, u"upper"_s, QRectF(0, 0, 200, 30));
        rows.setFrame(firstWindow, u"lower"_s, QRectF(0, 30, 200, 30));

        // An empty string can stand for "no row" in the data because the registry never keeps a
        // row with an empty id.
        QCOMPARE(rows.rowID(firstWindow, point).value_or(QString()), row);
    }

    void windowsKeepTheirOwnFrames()
    {
        RowFrameRegistry rows;
        rows.setFrame(firstWindow, u"task"_s, QRectF(0, 0, 100, 20));
        // The same id at another place in the second window: the lookups below fail if frames are
        // keyed by id alone.
        rows.setFrame(secondWindow, u"task"_s, QRectF(0, 200, 100, 20));
        rows.setFrame(secondWindow, u"other"_s, QRectF(0, 0, 100, 20));

        QCOMPARE(rows.rowID(firstWindow, {10, 10}), std::optional(u"task"_s));
        QCOMPARE(rows.rowID(secondWindow, {10, 10}), std::optional(u"other"_s));
        QCOMPARE(rows.frame(firstWindow, u"task"_s), std::optional(QRectF(0, 0, 100, 20)));
        QCOMPARE(rows.frame(secondWindow, u"task"_s), std::optional(QRectF(0, 200, 100, 20)));

        rows.setHighlighted(Row{secondWindow, u"task"_s});
        QVERIFY(rows.isHighlighted(secondWindow, u"task"_s));
        QVERIFY(!rows.isHighlighted(firstWindow, u"task"_s));

        // Closing a window forgets only its rows.
        rows.removeWindow(secondWindow);
        // The highlight was in the closed window, so it goes with that window's frames.
        QVERIFY(!rows.highlighted());
        QVERIFY(!rows.rowID(secondWindow, {10, 10}));
        QCOMPARE(rows.rowID(firstWindow, {10, 10}), std::optional(u"task"_s));
    }

    void rowWithoutIdIsNeverKept()
    {
        RowFrameRegistry rows;
        // The spy shows that the refused highlight is not even announced, as setting and then
        // clearing it would be.
        QSignalSpy changed(&rows, &RowFrameRegistry::highlightedChanged);
        rows.setFrame(firstWindow, u""_s, QRectF(0, 0, 100, 20));
        QVERIFY(!rows.rowID(firstWindow, {10, 10}));
        rows.setHighlighted(Row{firstWindow, u""_s});
        QVERIFY(!rows.highlighted());
        QCOMPARE(changed.size(), 0);
    }

    void movedRowIsFoundAtItsNewPlace()
    {
        RowFrameRegistry rows;
        rows.setFrame(firstWindow, u"task"_s, QRectF(0, 0, 100, 20));
        rows.setFrame(firstWindow, u"task"_s, QRectF(0, 100, 100, 20));
        // The old place is free again, so the second frame replaced the first instead of joining
        // it.
        QVERIFY(!rows.rowID(firstWindow, {10, 10}));
        QCOMPARE(rows.rowID(firstWindow, {10, 110}), std::optional(u"task"_s));
    }

    void highlightNotifiesOnlyOnChange()
    {
        RowFrameRegistry rows;
        QSignalSpy changed(&rows, &RowFrameRegistry::highlightedChanged);
        rows.setHighlighted(Row{firstWindow, u"a"_s});
        rows.setHighlighted(Row{firstWindow, u"a"_s});
        QCOMPARE(changed.size(), 1);
        rows.setHighlighted(Row{firstWindow, u"b"_s});
        rows.setHighlighted(std::nullopt);
        rows.setHighlighted(std::nullopt);
        // Three of the five calls change something: none to "a", "a" to "b", and "b" to none. The
        // two repeats add nothing.
        QCOMPARE(changed.size(), 3);
    }

    void removingTheHighlightedRowClearsTheHighlight()
    {
        RowFrameRegistry rows;
        rows.setFrame(firstWindow, u"a"_s, QRectF(0, 0, 100, 20));
        rows.setFrame(firstWindow, u"b"_s, QRectF(0, 20, 100, 20));
        rows.setFrame(secondWindow, u"a"_s, QRectF(0, 0, 100, 20));
        rows.setHighlighted(Row{firstWindow, u"a"_s});
        // Made after the highlight is set, so the count starts at zero and covers the removals
        // alone.
        QSignalSpy changed(&rows, &RowFrameRegistry::highlightedChanged);

        // Each of these matches the highlighted row in only one part, first the window and then
        // the id, so the highlight must stay.
        rows.removeFrame(firstWindow, u"b"_s);
        rows.removeFrame(secondWindow, u"a"_s);
        QCOMPARE(rows.highlighted(), std::optional(Row{firstWindow, u"a"_s}));
        QCOMPARE(changed.size(), 0);

        // Window and id both match now, so the frame and the highlight go together, with a single
        // notification.
        rows.removeFrame(firstWindow, u"a"_s);
        QVERIFY(!rows.highlighted());
        QCOMPARE(changed.size(), 1);
        QVERIFY(!rows.frame(firstWindow, u"a"_s));
    }
};

TALVOR_TEST_MAIN(RowFrameRegistryTest)
#include "tst_rowframeregistry.moc"
