/*
 * Checks two inputs of the sidebar: the field that adds a reminder to a list, and the press on a
 * list header that either folds the list or moves it. The field is opened with start, filled with
 * setText and closed by commit, and its text is mirrored in NewReminderDrafts until the reminder
 * is added. A header drag takes press, move and release in that order, and the release tells what
 * the press amounted to.
 */
#include "reminders/sidebar/model/ListHeaderDrag.h"
#include "reminders/sidebar/model/NewReminderDrafts.h"
#include "reminders/sidebar/model/QuickReminderAdd.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ListHeaderDrag::Release::Kind)

class QuickReminderAddTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Spaces and tabs around the title go, a blank text only closes the field, and what was
    // typed is kept in the drafts file until it is added.
    void theFieldAddsTrimmedTitlesAndForgetsBlankOnes()
    {
        SidebarFixture f;
        f.r.reload();
        NewReminderDrafts drafts;
        // The list's identifier serves for both strings of the constructor, so the draft can be
        // looked up under it.
        const QString key = f.r.list().identifier;
        QuickReminderAdd add({f.r.reminders(), drafts}, key, key);
        add.start();
        add.setText(u" \t "_s);
        // The draft holds the text exactly as typed; trimming waits for the commit.
        QCOMPARE(drafts.text(key), std::optional(u" \t "_s));
        waitForTask(add.commit());
        QVERIFY(!add.isAdding());
        QCOMPARE(drafts.text(key), std::nullopt);
        // Committing a blank text counts as finished: the field closes and the draft goes, but no
        // reminder is made.
        QVERIFY(f.r.openTitles().isEmpty());

        add.start();
        // The no-break space (U+00A0) is trimmed like ordinary spaces and tabs, while the spaces
        // between the words stay.
        add.setText(u"\u00a0 Water the plants\t"_s);
        waitForTask(add.commit());
        QVERIFY(!add.isAdding());
        QCOMPARE(add.text(), QString());
        QCOMPARE(drafts.text(key), std::nullopt);
        QCOMPARE(f.r.openTitles(), QStringList{u"Water the plants"_s});
    }

    // A list that takes no reminders refuses the save: the field stays open with its text,
    // asks for the focus back, and the text survives a new run.
    void aRefusedSaveKeepsTheFieldAndItsText()
    {
        SidebarFixture f;
        f.r.reload();
        NewReminderDrafts drafts;
        QuickReminderAdd add({f.r.reminders(), drafts}, u"gone"_s, u"no-such-list"_s);
        QSignalSpy retries(&add, &QuickReminderAdd::retryWanted);
        add.start();
        add.setText(u"Call Anna"_s);
        waitForTask(add.commit());
        // One refused commit asks for the focus once. The save is over by then, so the field can
        // be committed again.
        QCOMPARE(retries.size(), 1);
        QVERIFY(add.isAdding());
        QVERIFY(!add.isSaving());
        QCOMPARE(add.text(), u"Call Anna"_s);
        QVERIFY(!add.commitsOnPress(true));
        QVERIFY(add.commitsOnPress(false));
        // The next object reads the drafts from the file. Without the flush, the text might still
        // be in memory alone and the restart would find nothing.
        QVERIFY(drafts.flush());

        NewReminderDrafts nextRun;
        QuickReminderAdd again({f.r.reminders(), nextRun}, u"gone"_s, u"no-such-list"_s);
        // A text found in the drafts opens the field by itself; start has not been called on this
        // object.
        QVERIFY(again.isAdding());
        QCOMPARE(again.text(), u"Call Anna"_s);
        // Opening it once more keeps what came back.
        again.start();
        QCOMPARE(again.text(), u"Call Anna"_s);
    }

    void aHeaderPressTogglesOrMovesTheList_data()
    {
        // The list whose header is pressed, or nothing for the section of reminders without a
        // list. Each press begins at (10, 10).
        QTest::addColumn<std::optional<QString>>("list");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<std::optional<QString>>("under");
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<ListHeaderDrag::Release::Kind>("kind");
        QTest::addColumn<QString>("target");
        using Kind = ListHeaderDrag::Release::Kind;
        const std::optional<QString> work = u"work"_s;
        const std::optional<QString> home = u"home"_s;
        QTest::newRow("click") << work << QPointF(10, 10) << home << false << Kind::Toggle << QString();
        // The pointer moved 3 to the right and 2 down, still too little for a drag. What counts is
        // the distance: the header under the pointer is already another one, and the press still
        // toggles.
        QTest::newRow("a small wobble is a click") << work << QPointF(13, 12) << home << false << Kind::Toggle
                                                   << QString();
        // Moving 6 down is enough to start a drag, so the limit lies between this row and the one
        // before.
        QTest::newRow("dragged onto another list") << work << QPointF(10, 16) << home << true << Kind::Move
                                                   << u"home"_s;
        // Once it has become a drag, the press no longer toggles, even when it is let go over its
        // own header.
        QTest::newRow("dragged onto itself") << work << QPointF(10, 40) << work << true << Kind::Nothing << QString();
        QTest::newRow("dragged onto no header") << work << QPointF(10, 40) << std::optional<QString>() << true
                                                << Kind::Nothing << QString();
        // The pointer travels 30 down, far beyond the limit, and the release still toggles:
        // without a list there is nothing to move.
        QTest::newRow("the section of no list never drags")
            << std::optional<QString>() << QPointF(10, 40) << home << false << Kind::Toggle << QString();
    }

    void aHeaderPressTogglesOrMovesTheList()
    {
        QFETCH(std::optional<QString>, list);
        QFETCH(QPointF, to);
        QFETCH(std::optional<QString>, under);
        QFETCH(bool, dragging);
        QFETCH(ListHeaderDrag::Release::Kind, kind);
        QFETCH(QString, target);
        ListHeaderDrag drag(list);
        drag.press(QPointF(10, 10));
        // While dragging, the move answers which header to highlight. That is a list only where
        // letting go would move something, so the highlight never promises a move that the release
        // does not make.
        const std::optional<QString> highlighted = drag.move(to, under);
        QCOMPARE(drag.isDragging(), dragging);
        QCOMPARE(highlighted, kind == ListHeaderDrag::Release::Kind::Move ? std::optional(target) : std::nullopt);
        // The release judges by the header under the pointer now and ends the drag, so a second
        // release finds no press to finish.
        const ListHeaderDrag::Release release = drag.release(under);
        QCOMPARE(release.kind, kind);
        QCOMPARE(release.target, target);
        QVERIFY(!drag.isDragging());
        // A release without a press does nothing.
        QCOMPARE(drag.release(under).kind, ListHeaderDrag::Release::Kind::Nothing);
    }
};

TALVOR_TEST_MAIN(QuickReminderAddTest)
#include "tst_quickreminderadd.moc"
