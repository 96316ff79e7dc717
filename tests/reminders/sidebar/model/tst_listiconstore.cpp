/*
 * Checks how ListIconStore reads, changes and applies the user's order of reminder lists, which it
 * keeps under "listOrder" in the defaults file. moveList and reorder ask the planning journal
 * first and change nothing when it refuses, while setOrder writes directly. The tests install a
 * recording journal through setPlanningJournal, then compare the order in memory with the one read
 * back from the file.
 */
#include "platform/defaults/UserDefaults.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// Gives a test its own defaults file. The folder has to be declared first: the path of the
// defaults is built from it, and it is removed last, after the defaults are gone.
struct Lists {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"defaults.json"_s)};

    // Opens the file a second time, so the answer is what reached the disk and not what the shared
    // defaults object holds in memory.
    std::optional<QStringList> stored() const
    {
        UserDefaults reread(defaults.filePath());
        return reread.stringArray(u"listOrder"_s);
    }
};

// Records the journal calls; `refuse` makes it fail.
struct Journal {
    QList<std::pair<QStringList, QStringList>> calls;
    int commits = 0;
    bool refuse = false;
    std::function<void()> onCommit;

    // The returned function keeps a pointer to this journal, so the journal must live as long as
    // the store may call it. In return, a test can change `refuse` or `onCommit` after installing
    // the hook.
    ListIconStore::PlanningJournal hook()
    {
        return [this](const QStringList &current, const QStringList &next) -> Result<JournalTicket, QString> {
            // Recorded before the refusal, so refused calls are listed too.
            calls.append({current, next});
            if (refuse)
                return Failure{u"an order change is still pending"_s};
            return JournalTicket{[this] {
                                     ++commits;
                                     if (onCommit)
                                         onCommit();
                                 },
                                 {}};
        };
    }
};

struct List {
    QString id;
    QString title;
};

} // namespace

class ListIconStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheStoredOrder_data()
    {
        QTest::addColumn<std::optional<DefaultsValue>>("stored");
        QTest::addColumn<QStringList>("order");

        QTest::newRow("absent") << std::optional<DefaultsValue>() << QStringList();
        // A repeated id is handed back as stored; sortLists has to cope with it.
        QTest::newRow("strings") << std::optional(DefaultsValue(QStringList{u"b"_s, u"a"_s, u"b"_s}))
                                 << QStringList{u"b"_s, u"a"_s, u"b"_s};
        // A single string is not split at its comma: a value of the wrong type reads as no order.
        QTest::newRow("not a list") << std::optional(DefaultsValue(u"a,b"_s)) << QStringList();
        // One number among the strings voids the whole list, not just that entry.
        QTest::newRow("not only strings")
            << std::optional(DefaultsValue(DefaultsValue::Array{DefaultsValue(u"a"_s), DefaultsValue(qint64(1))}))
            << QStringList();
    }

    void readsTheStoredOrder()
    {
        QFETCH(std::optional<DefaultsValue>, stored);
        QFETCH(QStringList, order);

        Lists lists;
        if (stored)
            QVERIFY(lists.defaults.set(u"listOrder"_s, *stored).hasValue());
        ListIconStore store(lists.defaults);
        QCOMPARE(store.order(), order);
    }

    void moveList_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("order");

        // Rejected moves leave the stored order alone, with "gone" still in front.
        const QStringList unchanged{u"gone"_s, u"c"_s, u"a"_s};
        // The move works on the lists as shown: a, b, c becomes b, a, c. The stored "gone" is not
        // among them and is kept at the end.
        QTest::newRow("down lands after the target") << u"a"_s << u"b"_s
                                                     << QStringList{u"b"_s, u"a"_s, u"c"_s, u"gone"_s};
        QTest::newRow("up lands before the target") << u"c"_s << u"a"_s
                                                    << QStringList{u"c"_s, u"a"_s, u"b"_s, u"gone"_s};
        QTest::newRow("onto itself") << u"a"_s << u"a"_s << unchanged;
        QTest::newRow("unknown list") << u"x"_s << u"a"_s << unchanged;
        QTest::newRow("unknown target") << u"a"_s << u"x"_s << unchanged;
    }

    void moveList()
    {
        QFETCH(QString, id);
        QFETCH(QString, target);
        QFETCH(QStringList, order);

        Lists lists;
        ListIconStore store(lists.defaults);
        store.setOrder({u"gone"_s, u"c"_s, u"a"_s});
        Journal journal;
        store.setPlanningJournal(journal.hook());

        const bool moved = store.moveList(id, target, {u"a"_s, u"b"_s, u"c"_s});

        // A move that changes nothing must not reach the journal, and one that does must.
        QCOMPARE(moved, !journal.calls.isEmpty());
        QCOMPARE(store.order(), order);
        QCOMPARE(lists.stored(), std::optional(order));
    }

    void reorderIsJournalledBeforeItIsStored()
    {
        Lists lists;
        ListIconStore store(lists.defaults);
        store.setOrder({u"a"_s, u"b"_s});
        Journal journal;
        // Runs while the ticket is committed, when the file must already hold the new order. The
        // sequence is journal, file, commit.
        journal.onCommit = [&] { QCOMPARE(lists.stored(), std::optional(QStringList{u"b"_s, u"a"_s})); };
        store.setPlanningJournal(journal.hook());
        // Created after the first setOrder, so it counts the signals of reorder alone.
        QSignalSpy changed(&store, &ListIconStore::orderChanged);

        QVERIFY(store.reorder({u"b"_s, u"a"_s}));

        QCOMPARE(journal.calls, (QList<std::pair<QStringList, QStringList>>{{{u"a"_s, u"b"_s}, {u"b"_s, u"a"_s}}}));
        QCOMPARE(journal.commits, 1);
        QCOMPARE(changed.size(), 1);

        // A refusal has to leave memory, file and signal count as they were, or the lists would
        // show an order the journal knows nothing of.
        journal.refuse = true;
        QVERIFY(!store.reorder({u"a"_s, u"b"_s}));
        QCOMPARE(store.order(), (QStringList{u"b"_s, u"a"_s}));
        QCOMPARE(lists.stored(), std::optional(QStringList{u"b"_s, u"a"_s}));
        QCOMPARE(changed.size(), 1);
    }

    void settingTheOrderBypassesTheJournal()
    {
        Lists lists;
        ListIconStore store(lists.defaults);
        Journal journal;
        store.setPlanningJournal(journal.hook());
        QSignalSpy changed(&store, &ListIconStore::orderChanged);

        // The second, equal order sends no signal, so the count below stays at 1.
        store.setOrder({u"a"_s});
        store.setOrder({u"a"_s});

        QVERIFY(journal.calls.isEmpty());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(lists.stored(), std::optional(QStringList{u"a"_s}));
        QCOMPARE(ListIconStore(lists.defaults).order(), QStringList{u"a"_s});
    }

    void sortsListsByOrderThenTitle()
    {
        Lists lists;
        ListIconStore store(lists.defaults);
        store.setOrder({u"work"_s, u"gone"_s, u"home"_s, u"work"_s});
        QList<List> shown{{u"z"_s, u"Zoo"_s}, {u"home"_s, u"Home"_s}, {u"e"_s, u"Errands"_s},
                          {u"work"_s, u"Work"_s}, {u"b"_s, u"Books"_s}};

        // The store reads id and title through these two functions, so it can sort any element
        // type.
        store.sortLists(shown, [](const List &list) { return list.id; }, [](const List &list) { return list.title; });

        QStringList ids;
        for (const List &list : shown)
            ids << list.id;
        // Work and Home follow the stored order, where the first place of the repeated "work"
        // counts and "gone" matches nothing. The lists without a place come after them by title:
        // Books, Errands, Zoo.
        QCOMPARE(ids, (QStringList{u"work"_s, u"home"_s, u"b"_s, u"e"_s, u"z"_s}));
    }
};

TALVOR_TEST_MAIN(ListIconStoreTest)
#include "tst_listiconstore.moc"
