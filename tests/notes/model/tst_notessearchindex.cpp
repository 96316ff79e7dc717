/*
 * Tests the search parts beneath the view model, with no store involved: documents become index
 * entries, the index keeps them current, and plain functions turn its snapshot into ranked hits
 * and snippets. The index is used through awaited calls, while noteSearchHits and searchSnippet
 * work directly on the values they are given. A fixed Berlin calendar keeps modification stamps
 * the same on every machine. One test works with a real file, the legacy index, which index calls
 * try to delete until that has succeeded once.
 */
#include "core/async/BlockingWait.h"
#include "notes/model/NotesSearchIndex.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

CivilCalendar berlin()
{
    return *CivilCalendar::inTimeZone(u"Europe/Berlin"_s);
}

LocalNoteDocument note(const QString &id, const QString &body, Date updatedAt = Date(0))
{
    // Filled by position: folder "F", a title made from the id, revision 1 and created at time 0,
    // so a test names only what it is about.
    return {id, u"F"_s, u"Title "_s + id, body, 1, Date(0), updatedAt, std::nullopt};
}

QStringList idsOf(QList<NotesSearchEntry> entries)
{
    QStringList ids;
    for (const NotesSearchEntry &entry : entries)
        ids.append(entry.noteID + u':' + entry.plaintext);
    // Sorted, so the comparisons do not depend on the order in which the index hands out its
    // entries.
    ids.sort();
    return ids;
}

void writeLegacyFile()
{
    // QVERIFY in a helper leaves only the helper: the failure is recorded, but the calling test
    // carries on.
    QVERIFY(QDir().mkpath(QFileInfo(NotesSearchIndex::legacyIndexPath()).absolutePath()));
    QFile file(NotesSearchIndex::legacyIndexPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{}");
}

} // namespace

class NotesSearchIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entryOfADocument()
    {
        // 5 March 2025, 09:05:07 in Berlin.
        const Date updated = Date::fromUnixSeconds(1741161907);
        // The stamp is year, month and day without leading zeros, then the seconds since midnight:
        // 9 × 3600 + 5 × 60 + 7 = 32707. The line break in the body becomes a line feed in the
        // plain text.
        const NotesSearchEntry entry =
            NotesSearchEntry::of(note(u"N"_s, u"<div>Hello<br>World</div>"_s, updated), berlin());
        QCOMPARE(entry, (NotesSearchEntry {u"N"_s, u"F"_s, u"Title N"_s, u"Hello\nWorld"_s, u"2025-3-5-32707"_s}));
        // The fraction is cut off, not rounded: 7.9 seconds still give 32707 and not 32708.
        QCOMPARE(modificationStamp(Date::fromUnixSeconds(1741161907.9), berlin()), u"2025-3-5-32707"_s);
        QCOMPARE(NotesSearchEntry::fromJson(entry.toJson()).value(), entry);
        QJsonObject incomplete = entry.toJson();
        // An entry that lacks a field is refused as a whole instead of being read with a gap.
        incomplete.remove(u"modStamp"_s);
        QVERIFY(!NotesSearchEntry::fromJson(incomplete));
    }

    void entriesFollowTheNotes()
    {
        NotesSearchIndex index(berlin());
        // The id "a" comes twice; the first document wins and the later one is dropped.
        waitForTask(index.rebuild({note(u"a"_s, u"first"_s), note(u"b"_s, u"bee"_s), note(u"a"_s, u"second"_s)}));
        QCOMPARE(idsOf(waitForTask(index.allEntries())), (QStringList {u"a:first"_s, u"b:bee"_s}));
        waitForTask(index.upsert(note(u"a"_s, u"<p>changed</p>"_s)));
        // Removing an id that is not there changes nothing and is no error.
        waitForTask(index.remove(u"absent"_s));
        QCOMPARE(idsOf(waitForTask(index.allEntries())), (QStringList {u"a:changed"_s, u"b:bee"_s}));
        waitForTask(index.remove(u"b"_s));
        QCOMPARE(idsOf(waitForTask(index.allEntries())), (QStringList {u"a:changed"_s}));
        waitForTask(index.removeAll());
        QVERIFY(waitForTask(index.allEntries()).isEmpty());
        waitForTask(index.rebuild({note(u"c"_s, u"x"_s)}));
        // A rebuild replaces what was there, so one with no notes leaves the index empty.
        waitForTask(index.rebuild({}));
        QVERIFY(waitForTask(index.allEntries()).isEmpty());
    }

    void legacyFileIsDeletedUntilItIsGone()
    {
        const QString path = NotesSearchIndex::legacyIndexPath();
        // Comes before anything is created or deleted: if the path were outside the temporary
        // home, the test would end here and leave the user's files alone.
        QVERIFY(path.startsWith(test::temporaryHome()));
        // Something that cannot be deleted as a file stands in the way first.
        QVERIFY(QDir().mkpath(path + u"/inside"_s));
        NotesSearchIndex index;
        // A directory with something in it cannot be removed as a file. The attempt fails quietly
        // and has to be made again later.
        waitForTask(index.removeLegacyIndexFile());
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(path).removeRecursively());
        writeLegacyFile();
        // The retry needs no call of its own: an ordinary upsert deletes the file now that it is
        // one.
        waitForTask(index.upsert(note(u"a"_s, u"x"_s)));
        QVERIFY(!QFileInfo::exists(path));
        // Once gone, it is not looked for again.
        writeLegacyFile();
        waitForTask(index.allEntries());
        QVERIFY(QFileInfo::exists(path));
        // Tidies up by hand, since the index leaves this second file where it is.
        QVERIFY(QFile::remove(path));
    }

    void searchRanksThroughThePreparedTexts()
    {
        NotesSearchIndex index(berlin());
        // This note has no body, so it can match through its title only, and its snippet falls
        // back to that title.
        LocalNoteDocument titled = note(u"t"_s, QString());
        titled.title = u"Résumé draft"_s;
        LocalNoteDocument elsewhere = note(u"e"_s, u"<div>send the RESUME to Anna</div>"_s);
        // A folder that is missing from the map does not drop the hit; its folder name is just
        // empty.
        elsewhere.folderID = u"gone"_s;
        waitForTask(index.rebuild({note(u"x"_s, u"nothing here"_s), elsewhere, titled}));
        const QHash<QString, QString> folders{{u"F"_s, u"Work"_s}};

        const QList<NoteSearchHit> hits = noteSearchHits(waitForTask(index.searchSnapshot()), u"resume"_s, folders);
        // Accents and case do not count, so "resume" finds both "Résumé" and "RESUME", and the
        // match in a title comes before the one in a body.
        QCOMPARE(hits,
                 (QList<NoteSearchHit>{{u"t"_s, u"F"_s, u"Work"_s, u"Résumé draft"_s, u"Résumé draft"_s},
                                       {u"e"_s, u"gone"_s, QString(), u"Title e"_s, u"send the RESUME to Anna"_s}}));
        // A query of one character finds nothing, although "r" occurs in these texts.
        QVERIFY(noteSearchHits(waitForTask(index.searchSnapshot()), u"r"_s, folders).isEmpty());

        // A saved note is found by its new text only.
        waitForTask(index.upsert(note(u"x"_s, u"<p>the resume again</p>"_s)));
        // Note "e" loses the word and must leave the results, which fails if a text prepared for
        // searching outlives its note's change.
        waitForTask(index.upsert(note(u"e"_s, u"moved on"_s)));
        QStringList found;
        for (const NoteSearchHit &hit : noteSearchHits(waitForTask(index.searchSnapshot()), u"resume"_s, folders))
            found.append(hit.noteID);
        QCOMPARE(found, (QStringList{u"t"_s, u"x"_s}));
    }

    void searchKeepsTheSixtyBestAndOneHitPerNote()
    {
        QList<SearchableNote> notes;
        // These 70 are equal in rank, and with the two below there are 72 entries for 71 ids, more
        // than the 60 that are kept.
        for (int i = 0; i < 70; ++i)
            notes.append(SearchableNote::of({u"n%1"_s.arg(i), u"F"_s, u"Note"_s, u"plan"_s, QString()}));
        notes.append(SearchableNote::of({u"n5"_s, u"F"_s, u"plan ahead"_s, u"later copy"_s, QString()}));
        notes.append(SearchableNote::of({u"best"_s, u"F"_s, u"plan"_s, u"plan"_s, QString()}));
        const QList<NoteSearchHit> hits = noteSearchHits(notes, u"plan"_s, {});
        QCOMPARE(hits.size(), 60);
        QCOMPARE(hits.first().noteID, u"best"_s);
        // The later copy of n5 ranks second through its title, yet the hit is the first entry's.
        QCOMPARE(hits.at(1).noteID, u"n5"_s);
        QCOMPARE(hits.at(1).title, u"Note"_s);
        // Among equals the given order stands, so n0 leads the rest.
        QCOMPARE(hits.at(2).noteID, u"n0"_s);
    }

    void snippets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("snippet");
        const QString before = QString(60, u'a') + u' ';
        const QString after = u' ' + QString(60, u'z');
        // The match keeps 40 characters on either side, half of the 80 asked for: 39 letters and
        // the space. The match itself and the ellipses come on top of that.
        QTest::newRow("whole query, centred")
            << before + u"Budget review"_s + after << u"budget review"_s
            << u"\u2026"_s + QString(39, u'a') + u" Budget review "_s + QString(39, u'z') + u"\u2026"_s;
        QTest::newRow("diacritics ignored") << u"Café menu"_s << u"cafe"_s << u"Café menu"_s;
        QTest::newRow("case ignored in plain text") << u"The BUDGET"_s << u"Budget"_s << u"The BUDGET"_s;
        QTest::newRow("an accented query finds plain text") << u"cafe menu"_s << u"Café"_s << u"cafe menu"_s;
        QTest::newRow("earliest word") << u"one two three"_s << u"three x two"_s << u"one two three"_s;
        // Nothing stands before the match, so there is no ellipsis in front, and the unused half
        // is not added at the end: still 40 characters follow.
        QTest::newRow("match near the start")
            << u"Budget"_s + after << u"budget"_s << u"Budget "_s + QString(39, u'z') + u"\u2026"_s;
        QTest::newRow("line feeds become spaces") << u"a\nb"_s << u"b"_s << u"a b"_s;
        // Without a match the start of the text is shown, twice the 80 asked for, and the cut from
        // 200 characters gets no ellipsis.
        QTest::newRow("no match: the first 160 characters") << QString(200, u'q') << u"zz"_s << QString(160, u'q');
        QTest::newRow("empty text") << QString() << u"x"_s << QString();
    }
    void snippets()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, snippet);
        QCOMPARE(searchSnippet(text, query, 80), snippet);
    }
};

TALVOR_TEST_MAIN(NotesSearchIndexTest)
#include "tst_notessearchindex.moc"
