/*
 * Builds recovery graphs from archives, deleted and live notes, stored redirects and quarantined
 * names, and checks the two results: redirects that still have to be stored, and a mapping from
 * old document ids to live ones. A Trash value holds the five inputs and its graph() runs the
 * build. The slots alter those inputs or feed the redirects of one build back as stored for the
 * next. Doubtful input must give empty results, while malformed ids and redirects make the build
 * itself fail.
 */
#include "planning/records/PlanningDocumentRecoveryGraph.h"
#include "tests/planning/records/PlanningRecordFixtures.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace talvor::PlanningExtensions;
using namespace Qt::StringLiterals;

namespace {

using Archive = PlanningDocumentRecoveryGraph::Archive;

// The id of a restored note follows from its archive alone, so restored(1) can serve as a live id,
// as a deleted id and as the original of a later archive.
QString restored(int archive)
{
    return u"restored-"_s + digest(archive);
}

Archive archive(int number, const QString &original, bool isRestored = true)
{
    return {digest(number), original, isRestored};
}

// The trash and notes of one test, and the graph they give.
struct Trash {
    // The braces below fill these fields by position. The id sets share one type, so reordering
    // them would still compile and quietly change the cases.
    QList<Archive> archives;
    QSet<QString> deleted;
    QSet<QString> live;
    QList<DocumentRestoreRedirect> stored;
    // Holds record names with a prefix, such as note-A, whereas deleted and live hold bare note
    // ids such as A.
    QSet<QString> quarantined;

    PlanningDocumentRecoveryGraph graph() const
    {
        const auto built = PlanningDocumentRecoveryGraph::build(archives, deleted, live, stored, quarantined);
        // QVERIFY cannot stand in a function that returns a value, so a failed build ends the
        // program. Cases that expect a failure call build directly.
        if (!built)
            qFatal("the graph does not build");
        return *built;
    }
};

// Note A deleted and restored from archive 1; the restored note is live.
Trash restoredOnce()
{
    return {{archive(1, u"A"_s)}, {u"A"_s}, {restored(1)}, {}, {}};
}

// A restored as B, B deleted and restored as C, C live.
Trash chain()
{
    return {{archive(1, u"A"_s), archive(2, restored(1))}, {u"A"_s, restored(1)}, {restored(2)}, {}, {}};
}

// Keeps the order of the redirects, so comparing the result also checks their sorting.
QStringList archivesOf(const QList<DocumentRestoreRedirect> &redirects)
{
    QStringList ids;
    for (const auto &redirect : redirects)
        ids.append(redirect.archiveID);
    return ids;
}

} // namespace

class DocumentRecoveryGraphTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRestoreTakesEffectOnceItsRedirectIsStored()
    {
        Trash trash = restoredOnce();
        const PlanningDocumentRecoveryGraph first = trash.graph();
        QCOMPARE(first.redirects, QList{restoreRedirect(u"A"_s, 1)});
        QVERIFY(first.documentMapping.isEmpty());

        // Storing the proposal is the step between the two builds: the second finds archive 1
        // settled, proposes nothing more and maps A to restored(1).
        trash.stored = first.redirects;
        const PlanningDocumentRecoveryGraph second = trash.graph();
        QVERIFY(second.redirects.isEmpty());
        QCOMPARE(second.documentMapping, (QHash<QString, QString>{{u"A"_s, restored(1)}}));
    }

    void aChainMapsToItsLiveEnd()
    {
        Trash trash = chain();
        const PlanningDocumentRecoveryGraph first = trash.graph();
        // The position matters again below, where redirects[1] is taken as the link of archive 2.
        QCOMPARE(archivesOf(first.redirects), (QStringList{digest(1), digest(2)}));
        QVERIFY(first.documentMapping.isEmpty());

        trash.stored = first.redirects;
        // Both old ids lead straight to restored(2); A does not stop at restored(1), which is
        // deleted.
        QCOMPARE(trash.graph().documentMapping, (QHash<QString, QString>{{u"A"_s, restored(2)}, {restored(1), restored(2)}}));

        // With only the second link stored, A waits for the first; B maps already.
        trash.stored = {first.redirects[1]};
        const PlanningDocumentRecoveryGraph partial = trash.graph();
        QCOMPARE(archivesOf(partial.redirects), QStringList{digest(1)});
        QCOMPARE(partial.documentMapping, (QHash<QString, QString>{{restored(1), restored(2)}}));
    }

    void redirectsComeSortedByArchive()
    {
        const Trash trash{{archive(9, u"B"_s), archive(3, u"A"_s)}, {u"A"_s, u"B"_s}, {restored(9), restored(3)}, {}, {}};
        // Sorting the digests here keeps the check independent of which of the two comes first as
        // a string.
        QStringList expected{digest(9), digest(3)};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(archivesOf(trash.graph().redirects), expected);
    }

    // Every doubt keeps the documents concerned out of the result.
    void doubtfulDocumentsStayOut_data()
    {
        QTest::addColumn<Trash>("trash");
        // Unchanged, this trash maps A to restored(1), and restoredOnce() proposes a redirect for
        // archive 1. In rows built on either, the change is therefore what empties the result.
        Trash stored = restoredOnce();
        stored.stored = {restoreRedirect(u"A"_s, 1)};

        QTest::newRow("stored redirect revoked") << changed(stored, [](Trash &t) { t.stored[0].revoked = true; });
        QTest::newRow("stored redirect quarantined")
            << changed(stored, [](Trash &t) { t.quarantined.insert(u"documentRestore-"_s + digest(1)); });
        QTest::newRow("trash record quarantined")
            << changed(restoredOnce(), [](Trash &t) { t.quarantined.insert(u"trash-"_s + digest(1)); });
        QTest::newRow("restored note quarantined")
            << changed(stored, [](Trash &t) { t.quarantined.insert(u"note-"_s + restored(1)); });
        QTest::newRow("original quarantined") << changed(stored, [](Trash &t) { t.quarantined.insert(u"note-A"_s); });
        // Archives 1 and 2 both claim A and both restored notes are live, so A has no single
        // target.
        QTest::newRow("restored twice") << changed(restoredOnce(), [](Trash &t) {
            t.archives.append(archive(2, u"A"_s));
            t.live.insert(restored(2));
        });
        QTest::newRow("archive not restored") << changed(restoredOnce(), [](Trash &t) { t.archives[0].restored = false; });
        QTest::newRow("note still live") << changed(restoredOnce(), [](Trash &t) { t.live.insert(u"A"_s); });
        QTest::newRow("note not deleted") << changed(restoredOnce(), [](Trash &t) { t.deleted.clear(); });
        QTest::newRow("restored note gone") << changed(restoredOnce(), [](Trash &t) { t.live.clear(); });
        QTest::newRow("restored note also deleted") << changed(stored, [](Trash &t) { t.deleted.insert(restored(1)); });
        QTest::newRow("archives of one id disagree") << changed(restoredOnce(), [](Trash &t) {
            t.archives.append(archive(1, u"B"_s));
        });
        // The matching redirect for archive 1 is stored as well, yet the extra one for archive 5
        // still keeps A unmapped.
        QTest::newRow("stored redirect without an archive") << changed(stored, [](Trash &t) {
            t.stored.append(restoreRedirect(u"A"_s, 5));
        });
        QTest::newRow("stored redirect of another original") << changed(stored, [](Trash &t) {
            t.stored = {restoreRedirect(u"Z"_s, 1)};
        });
        // A is "restored-" of archive 2, restored as B, and B restored as A: neither is live.
        QTest::newRow("cycle") << Trash{{archive(1, restored(2)), archive(2, restored(1))}, {restored(1), restored(2)}, {}, {}, {}};
    }
    void doubtfulDocumentsStayOut()
    {
        QFETCH(Trash, trash);
        const PlanningDocumentRecoveryGraph graph = trash.graph();
        QVERIFY(graph.documentMapping.isEmpty());
        QCOMPARE(archivesOf(graph.redirects), QStringList());
    }

    void oneDoubtDoesNotBlockAnUnrelatedChain()
    {
        Trash trash = restoredOnce();
        trash.archives.append({archive(2, u"B"_s), archive(3, u"B"_s)});
        trash.deleted.insert(u"B"_s);
        trash.live.unite({restored(2), restored(3)});
        trash.stored = {restoreRedirect(u"A"_s, 1)};
        QCOMPARE(trash.graph().documentMapping, (QHash<QString, QString>{{u"A"_s, restored(1)}}));
    }

    void invalidRedirectsFailTheWholeConstruction()
    {
        // The shape is that of restoredOnce(), which builds; the id with a space in it is what
        // gets refused.
        const Trash badArchive{{archive(1, u"note A"_s)}, {u"note A"_s}, {restored(1)}, {}, {}};
        QCOMPARE(PlanningDocumentRecoveryGraph::build(badArchive.archives, badArchive.deleted, badArchive.live, {}, {}).error(),
                 Invalid::InvalidRecord);
        // With no live note, a valid archive just gives an empty graph, as in the row "restored
        // note gone". The upper-case digest fails the build even so.
        const Trash upperDigest{{{digest(1).toUpper(), u"A"_s, true}}, {u"A"_s}, {}, {}, {}};
        QVERIFY(!PlanningDocumentRecoveryGraph::build(upperDigest.archives, upperDigest.deleted, {}, {}, {}));
        // No archive is passed, so the stored redirect is checked even when nothing refers to it.
        const DocumentRestoreRedirect badStored = changed(restoreRedirect(), [](DocumentRestoreRedirect &r) { r.schemaVersion = 2; });
        QVERIFY(!PlanningDocumentRecoveryGraph::build({}, {}, {}, {badStored}, {}));
    }
};

TALVOR_TEST_MAIN(DocumentRecoveryGraphTest)
#include "tst_documentrecoverygraph.moc"
