#include "core/DurableFile.h"
#include "core/async/BlockingWait.h"
#include "notes/records/NoteHtml.h"
#include "notes/records/NoteWords.h"
#include "notes/records/NotesSearchIndex.h"
#include "core/sqlite/SqliteDatabase.h"
#include "tests/notes/records/NotesSearchChecks.h"
#include "tests/support/FsyncRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

using namespace talvor;
using namespace Qt::StringLiterals;
using talvor::test::hitIDs;
using talvor::test::scannedIDs;

Q_DECLARE_METATYPE(QList<talvor::TextRange>)

namespace {

CivilCalendar berlin()
{
    return *CivilCalendar::inTimeZone(u"Europe/Berlin"_s);
}

LocalNoteDocument note(const QString &id, const QString &body, Date updatedAt = Date(0))
{
    return {id, u"F"_s, u"Title "_s + id, body, 1, Date(0), updatedAt, std::nullopt};
}

QStringList idsOf(QList<NotesSearchEntry> entries)
{
    QStringList ids;
    for (const NotesSearchEntry &entry : entries)
        ids.append(entry.noteID + u':' + entry.plaintext);
    ids.sort();
    return ids;
}

// Notes whose texts mix what the index cuts apart: punctuation, runs of white space, other
// scripts, ideographs, marks, and more than enough words ending in "a" that a query beginning
// with "a " is looked for in the texts themselves.
QList<LocalNoteDocument> mixedNotes()
{
    QString endingInA;
    for (int i = 0; i < 90; ++i)
        endingInA += u"z"_s + QChar(u'a' + i % 26) + QChar(u'a' + i / 26) + u"a "_s;
    const QStringList texts{
        u"Call Anna about the budget, then a plan for Q3."_s,
        u"old budgets reviewed"_s,
        u"the plan: a planning day \u2014 bring data"_s,
        u"budget  review (two spaces) and budget review"_s,
        u"Встреча в офисе, обсудить бюджет; план на неделю"_s,
        u"東京都で会議。京都へ移動"_s,
        u"naïve café résumé \u2014 e-mail: anna@example.org"_s,
        u"quotes \"hi\" and 'hello' and «ёлка»"_s,
        u"tabs\tand\nlines\n\nand NBSP\u00a0here"_s,
        u"numbers 3.14, 2026-12-28 and 10:30"_s,
        u"emoji 👍🏽 party 🎉 time"_s,
        u"Ａｂｃ full width and ｶﾀｶﾅ"_s,
        u"한국어 회의 내일"_s,
        endingInA + u"then zkba plan and a planet"_s,
        endingInA,
    };
    QList<LocalNoteDocument> notes;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        notes.append(note(u"n%1"_s.arg(i), u"<div>"_s + texts[i].toHtmlEscaped() + u"</div>"_s));
        notes.last().title = i == 3 ? u"Budget plan"_s : u"Untitled"_s;
    }
    return notes;
}

// The boots named in the index's mark of a fill not yet on the disk.
QStringList unsettledBoots(const QString &path)
{
    QStringList boots;
    auto db = SqliteDatabase::open(path);
    if (!db)
        return {u"cannot open"_s};
    auto statement = db->prepare(u"SELECT boot FROM unsettled"_s);
    if (!statement)
        return {u"no mark"_s};
    for (auto row = statement->step(); row && *row; row = statement->step())
        boots.append(statement->text(0));
    return boots;
}

void writeLegacyFile()
{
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
        const NotesSearchEntry entry =
            NotesSearchEntry::of(note(u"N"_s, u"<div>Hello<br>World</div>"_s, updated), berlin());
        QCOMPARE(entry, (NotesSearchEntry {u"N"_s, u"F"_s, u"Title N"_s, u"Hello\nWorld"_s, u"2025-3-5-32707"_s}));
        QCOMPARE(modificationStamp(Date::fromUnixSeconds(1741161907.9), berlin()), u"2025-3-5-32707"_s);
        QCOMPARE(NotesSearchEntry::fromJson(entry.toJson()).value(), entry);
        QJsonObject incomplete = entry.toJson();
        incomplete.remove(u"modStamp"_s);
        QVERIFY(!NotesSearchEntry::fromJson(incomplete));
    }

    void entriesFollowTheNotes()
    {
        NotesSearchIndex index({}, berlin());
        waitForTask(index.rebuild({note(u"a"_s, u"first"_s), note(u"b"_s, u"bee"_s), note(u"a"_s, u"second"_s)}));
        QCOMPARE(idsOf(waitForTask(index.allEntries())), (QStringList {u"a:first"_s, u"b:bee"_s}));
        waitForTask(index.upsert(note(u"a"_s, u"<p>changed</p>"_s)));
        waitForTask(index.remove(u"absent"_s));
        QCOMPARE(idsOf(waitForTask(index.allEntries())), (QStringList {u"a:changed"_s, u"b:bee"_s}));
        waitForTask(index.remove(u"b"_s));
        QCOMPARE(idsOf(waitForTask(index.allEntries())), (QStringList {u"a:changed"_s}));
        waitForTask(index.removeAll());
        QVERIFY(waitForTask(index.allEntries()).isEmpty());
        waitForTask(index.rebuild({note(u"c"_s, u"x"_s)}));
        waitForTask(index.rebuild({}));
        QVERIFY(waitForTask(index.allEntries()).isEmpty());
    }

    void legacyFileIsDeletedUntilItIsGone()
    {
        const QString path = NotesSearchIndex::legacyIndexPath();
        QVERIFY(path.startsWith(test::temporaryHome()));
        // Something that cannot be deleted as a file stands in the way first.
        QVERIFY(QDir().mkpath(path + u"/inside"_s));
        NotesSearchIndex index;
        waitForTask(index.removeLegacyIndexFile());
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(path).removeRecursively());
        writeLegacyFile();
        waitForTask(index.upsert(note(u"a"_s, u"x"_s)));
        QVERIFY(!QFileInfo::exists(path));
        // Once gone, it is not looked for again.
        writeLegacyFile();
        waitForTask(index.allEntries());
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(QFile::remove(path));
    }

    void searchRanksThroughThePreparedTexts()
    {
        NotesSearchIndex index({}, berlin());
        LocalNoteDocument titled = note(u"t"_s, QString());
        titled.title = u"Résumé draft"_s;
        LocalNoteDocument elsewhere = note(u"e"_s, u"<div>send the RESUME to Anna</div>"_s);
        elsewhere.folderID = u"gone"_s;
        waitForTask(index.rebuild({note(u"x"_s, u"nothing here"_s), elsewhere, titled}));
        const QHash<QString, QString> folders{{u"F"_s, u"Work"_s}};

        const NoteSearchResult found = waitForTask(index.search(u"resume"_s, folders));
        QVERIFY(!found.indexLost);
        QCOMPARE(found.hits,
                 (QList<NoteSearchHit>{{u"t"_s, u"F"_s, u"Work"_s, u"Résumé draft"_s, u"Résumé draft"_s},
                                       {u"e"_s, u"gone"_s, QString(), u"Title e"_s, u"send the RESUME to Anna"_s}}));
        QVERIFY(waitForTask(index.search(u"r"_s, folders)).hits.isEmpty());

        // A saved note is found by its new text only.
        waitForTask(index.upsert(note(u"x"_s, u"<p>the resume again</p>"_s)));
        waitForTask(index.upsert(note(u"e"_s, u"moved on"_s)));
        QCOMPARE(hitIDs(index, u"resume"_s), (QStringList{u"t"_s, u"x"_s}));
        waitForTask(index.remove(u"x"_s));
        QCOMPARE(hitIDs(index, u"resume"_s), (QStringList{u"t"_s}));
    }

    // The texts are found by any piece of them, as a scan of the prepared texts finds them.
    void searchFindsPiecesOfTheTexts_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("inside a word") << u"the quarterly report"_s << u"port"_s << true;
        QTest::newRow("three characters") << u"the quarterly report"_s << u"uar"_s << true;
        QTest::newRow("two characters inside") << u"the quarterly report"_s << u"rt"_s << true;
        QTest::newRow("two characters at the end") << u"plan xq"_s << u"xq"_s << true;
        QTest::newRow("a two-character text") << u"xq"_s << u"xq"_s << true;
        QTest::newRow("two characters nowhere") << u"the quarterly report"_s << u"zz"_s << false;
        QTest::newRow("case and diacritics folded") << u"Café MENU"_s << u"cafe menu"_s << true;
        QTest::newRow("an accented query") << u"cafe menu"_s << u"Café"_s << true;
        QTest::newRow("across words") << u"budget review today"_s << u"et rev"_s << true;
        QTest::newRow("one word of two") << u"budget review"_s << u"budget xyzzy"_s << true;
        QTest::newRow("quotes in the query") << u"say \"hi\" now"_s << u"\"hi\""_s << true;
        QTest::newRow("miss") << u"the quarterly report"_s << u"invoice"_s << false;
        QTest::newRow("beyond the basic plane") << u"a 𠀀𠀁 b"_s << u"𠀀𠀁"_s << true;
    }
    void searchFindsPiecesOfTheTexts()
    {
        QFETCH(QString, body);
        QFETCH(QString, query);
        QFETCH(bool, found);
        NotesSearchIndex index;
        LocalNoteDocument document = note(u"n"_s, body.toHtmlEscaped());
        document.title = u"Untitled"_s;
        waitForTask(index.rebuild({note(u"other"_s, u"empty"_s), document}));
        QCOMPARE(hitIDs(index, query), found ? QStringList{u"n"_s} : QStringList());
    }

    // The texts index cuts the prepared form the shared folding makes, which a text of ASCII
    // alone gets by a shorter way.
    void preparedTextsAreTheSharedFolding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters, digits, case") << u"Mixed CASE Words 42"_s;
        QTest::newRow("white space at the ends") << u" \t\n\v\f\rBudget  Plan\r\n "_s;
        QTest::newRow("control characters") << u"\x1c A \x1f b\x7f"_s;
        QTest::newRow("next to the letters") << u"@AZ[ `az{ ~"_s;
        QTest::newRow("white space alone") << u" \t\n"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("beyond ASCII") << u"Café MENU "_s;
        QTest::newRow("a no-break space at the end") << u"Plan\u00a0"_s;
    }
    void preparedTextsAreTheSharedFolding()
    {
        QFETCH(QString, text);
        QCOMPARE(preparedUtf8(text), SearchDoc::prepared(text).toUtf8());
    }

    // The index finds what a scan of the prepared texts finds, ranked alike: after a fill, and
    // after a note is changed and another removed.
    void searchFindsWhatAScanOfTheTextsFinds_data()
    {
        QTest::addColumn<QString>("query");
        const QStringList queries{
            u"plan"_s, u"a plan"_s, u"a pl"_s, u"a planet"_s, u"zkba plan"_s, u"ba plan"_s, u"budget review"_s,
            u"budget  review"_s, u"et rev"_s, u"t, then"_s, u", then a"_s, u"(two"_s, u"spaces) and"_s,
            u"бюджет"_s, u"в офисе"_s, u"офисе, обсудить"_s, u"京都"_s, u"東京"_s, u"都で会"_s, u"。京"_s,
            u"cafe"_s, u"resume \u2014"_s, u"e-mail"_s, u"anna@example"_s, u"\"hi\""_s, u"'hello' and"_s,
            u"елка"_s, u"«ёлка»"_s, u"and nbsp"_s, u"nbsp here"_s, u"tabs and"_s, u"lines and"_s, u"3.14"_s,
            u"2026-12"_s, u"10:30"_s, u"party 🎉"_s, u"👍🏽 party"_s, u"abc full"_s, u"カタカナ"_s, u"회의 내일"_s,
            u"zkb"_s, u"kba"_s, u"xq"_s, u"ta"_s, u"an"_s,
        };
        for (const QString &query : queries)
            QTest::newRow(qPrintable(query)) << query;
    }
    void searchFindsWhatAScanOfTheTextsFinds()
    {
        QFETCH(QString, query);
        QList<LocalNoteDocument> notes = mixedNotes();
        NotesSearchIndex index(QDir(test::temporaryHome()).filePath(u"mixed/notes-search.sqlite"_s));
        waitForTask(index.rebuild(notes));
        QCOMPARE(hitIDs(index, query), scannedIDs(notes, query));

        std::swap(notes[0].bodyHTML, notes[13].bodyHTML);
        waitForTask(index.upsert(notes[0]));
        waitForTask(index.upsert(notes[13]));
        waitForTask(index.remove(notes[4].id));
        notes.removeAt(4);
        QCOMPARE(hitIDs(index, query), scannedIDs(notes, query));
    }

    // The index takes a note out by cutting its text again: a file made under other text rules
    // is made anew rather than trusted.
    void aFileOfOtherTextRulesIsMadeAnew()
    {
        const QString path = QDir(test::temporaryHome()).filePath(u"rules/notes-search.sqlite"_s);
        {
            NotesSearchIndex index(path);
            waitForTask(index.rebuild({note(u"a"_s, u"the budget"_s)}));
        }
        {
            // What another cutting of the same text would have left in the files.
            auto db = SqliteDatabase::open(path);
            QVERIFY(db);
            QVERIFY(db->exec(u"UPDATE rules SET text = 'older rules';"
                             "INSERT INTO terms(terms) VALUES(CAST('leftover' AS BLOB) || x'ff')"_s));
            for (int part = 0; part < 4; ++part) {
                auto words = SqliteDatabase::open(path + u"-words%1"_s.arg(part));
                QVERIFY(words);
                QVERIFY(registerNoteWordsTokenizer(words->handle()));
                QVERIFY(words->exec(u"INSERT INTO words(rowid, prepared) VALUES(1, 'leftover')"_s));
            }
        }
        NotesSearchIndex index(path);
        waitForTask(index.rebuild({note(u"a"_s, u"the budget"_s)}));
        QCOMPARE(hitIDs(index, u"budget"_s), QStringList{u"a"_s});
        QCOMPARE(hitIDs(index, u"leftover"_s), QStringList());
        // Its own outdated file is only a copy of the notes: nothing of it is kept aside.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath() + u"/Quarantine"_s));
    }

    void searchRanksLikeTheSharedScoring()
    {
        // The whole query in the text ranks first, a word of the title next, the words apart last.
        NotesSearchIndex index;
        QList<LocalNoteDocument> notes{note(u"apart"_s, u"review of the budget"_s),
                                       note(u"whole"_s, u"the budget review"_s), note(u"title"_s, u"nothing"_s)};
        notes[2].title = u"Budget"_s;
        waitForTask(index.rebuild(notes));
        QCOMPARE(hitIDs(index, u"budget review"_s), (QStringList{u"whole"_s, u"title"_s, u"apart"_s}));
        // A title one edit away is found, though no text holds the word.
        QCOMPARE(hitIDs(index, u"budgte"_s), QStringList());
        QCOMPARE(hitIDs(index, u"budgat"_s), (QStringList{u"title"_s}));
    }

    void searchKeepsTheSixtyBestAndOneHitPerNote()
    {
        NotesSearchIndex index;
        QList<LocalNoteDocument> notes;
        for (int i = 0; i < 70; ++i) {
            notes.append(note(u"n%1"_s.arg(i), u"plan"_s));
            notes.last().title = u"Note"_s;
        }
        notes.append(note(u"n5"_s, u"later copy"_s));
        notes.last().title = u"plan ahead"_s;
        notes.append(note(u"best"_s, u"plan"_s));
        notes.last().title = u"plan"_s;
        waitForTask(index.rebuild(notes));
        const QList<NoteSearchHit> hits = waitForTask(index.search(u"plan"_s, {})).hits;
        QCOMPARE(hits.size(), 60);
        QCOMPARE(hits.first().noteID, u"best"_s);
        // The later copy of n5 was left out: its first entry keeps its place.
        QCOMPARE(hits.at(1).noteID, u"n0"_s);
        QCOMPARE(hits.at(6).noteID, u"n5"_s);
        QCOMPARE(hits.at(6).title, u"Note"_s);
    }

    void textsOutliveTheProgram()
    {
        const QString path = QDir(test::temporaryHome()).filePath(u"cache/notes-search.sqlite"_s);
        {
            NotesSearchIndex index(path);
            waitForTask(index.rebuild({note(u"a"_s, u"the budget"_s), note(u"b"_s, u"old words"_s)}));
        }
        NotesSearchIndex index(path);
        // A fill with what the file has writes nothing new and finds the same; a changed body
        // is found by its new text only, and a note gone is gone from the file.
        waitForTask(index.rebuild({note(u"a"_s, u"the budget"_s), note(u"c"_s, u"new budget"_s)}));
        QCOMPARE(hitIDs(index, u"budget"_s), (QStringList{u"a"_s, u"c"_s}));
        QCOMPARE(hitIDs(index, u"old"_s), QStringList());
        waitForTask(index.rebuild({note(u"a"_s, u"changed"_s)}));
        QCOMPARE(hitIDs(index, u"budget"_s), QStringList());
        QCOMPARE(idsOf(waitForTask(index.allEntries())), (QStringList{u"a:changed"_s}));
    }

    // A file of the index, or of one of its parts, that is not what this program wrote is kept
    // aside in quarantine, and the index made anew.
    void aDamagedFileIsSetAsideAndMadeAnew_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("the index") << QString();
        QTest::newRow("a part") << u"-words2"_s;
    }
    void aDamagedFileIsSetAsideAndMadeAnew()
    {
        QFETCH(QString, suffix);
        const QString folder = QDir(test::temporaryHome()).filePath(u"damaged"_s + suffix);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/notes-search.sqlite"_s;
        {
            NotesSearchIndex index(path);
            waitForTask(index.rebuild({note(u"a"_s, u"the budget"_s), note(u"b"_s, u"the plan"_s)}));
        }
        const QByteArray garbage = QByteArray("not a database at all ").repeated(400);
        {
            QFile file(path + suffix);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(garbage);
        }
        NotesSearchIndex index(path);
        waitForTask(index.rebuild({note(u"a"_s, u"the budget"_s), note(u"b"_s, u"the plan"_s)}));
        QCOMPARE(hitIDs(index, u"budget"_s), (QStringList{u"a"_s}));
        QCOMPARE(hitIDs(index, u"plan"_s), (QStringList{u"b"_s}));
        const QStringList kept = QDir(folder + u"/Quarantine"_s).entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile copy(folder + u"/Quarantine/"_s + kept.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), garbage);
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // The parts of the index and the index itself commit one after the other: a program stopped
    // between them, or a part lost, leaves them out of step, and the index is made anew rather
    // than trusted (an index that trusted them would find the text the notes no longer have).
    void partsOutOfStepMakeTheIndexAnew_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a part ahead of the index") << u"ahead"_s;
        QTest::newRow("a part lost") << u"lost"_s;
    }
    void partsOutOfStepMakeTheIndexAnew()
    {
        QFETCH(QString, fault);
        const QString path = QDir(test::temporaryHome()).filePath(u"step-%1/notes-search.sqlite"_s.arg(fault));
        const QList<LocalNoteDocument> notes = mixedNotes();
        {
            NotesSearchIndex index(path);
            waitForTask(index.rebuild(notes));
        }
        if (fault == u"ahead"_s) {
            QVERIFY(QFile::copy(path, path + u".before"_s));
            {
                QList<LocalNoteDocument> changed = notes;
                changed[0].bodyHTML = u"<div>quokka sightings</div>"_s;
                NotesSearchIndex index(path);
                waitForTask(index.upsert(changed[0]));
            }
            // The index as it was before that write, its part (row 1's) with the write.
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::copy(path + u".before"_s, path));
        } else {
            QVERIFY(QFile::remove(path + u"-words1"_s));
        }
        NotesSearchIndex index(path);
        waitForTask(index.rebuild(notes));
        for (const QString &query : {u"quokka"_s, u"budget"_s, u"plan"_s, u"then a"_s, u"old budgets"_s})
            QCOMPARE(hitIDs(index, query), scannedIDs(notes, query));
    }

    // The first fill is written without syncing, and the index trusts it only in the boot that
    // wrote it until every part is on the disk: a power cut then cannot leave a part that claims
    // words it lost. The index puts it on the disk when it closes or before its next writes,
    // every part before the index's own file.
    void aFirstFillIsOnTheDiskBeforeTheIndexTrustsItInAnyBoot_data()
    {
        QTest::addColumn<bool>("byAWrite");
        QTest::addColumn<bool>("partFails");
        QTest::newRow("on closing") << false << false;
        QTest::newRow("before the next write") << true << false;
        QTest::newRow("a part's sync fails") << false << true;
    }
    void aFirstFillIsOnTheDiskBeforeTheIndexTrustsItInAnyBoot()
    {
        QFETCH(bool, byAWrite);
        QFETCH(bool, partFails);
        const QString path = QDir(test::temporaryHome())
                                 .filePath(u"synced-%1-%2/notes-search.sqlite"_s.arg(int(byAWrite)).arg(int(partFails)));
        const QList<LocalNoteDocument> notes = test::fillNotes(400);
        std::optional<NotesSearchIndex> index(std::in_place, path);
        waitForTask(index->allEntries());
        test::FsyncRecorder::instance().clear();
        waitForTask(index->rebuild(notes));
        for (const QString &synced : test::FsyncRecorder::instance().syncedPaths())
            QVERIFY2(!synced.contains(u"-words"_s), qPrintable(synced));
        QCOMPARE(unsettledBoots(path), QStringList{bootIdentifier()});

        test::FsyncRecorder::instance().clear();
        if (partFails)
            test::FsyncRecorder::instance().failFor(path + u"-words1"_s);
        if (byAWrite)
            waitForTask(index->upsert(note(u"extra"_s, u"the budget"_s)));
        else
            index.reset();
        const QStringList synced = test::FsyncRecorder::instance().syncedPaths();
        const qsizetype firstOfTheIndex = synced.indexOf(path);
        for (int part = 0; part < 4; ++part) {
            const QString partPath = path + u"-words%1"_s.arg(part);
            const qsizetype firstOfThePart = synced.indexOf(partPath);
            QVERIFY2(firstOfThePart >= 0 && (partFails || firstOfThePart < firstOfTheIndex), qPrintable(partPath));
        }
        QCOMPARE(unsettledBoots(path), partFails ? QStringList{bootIdentifier()} : QStringList());
        if (index) {
            for (const QString &query : {u"plan"_s, u"budget"_s})
                QCOMPARE(hitIDs(*index, query), scannedIDs(notes + QList{note(u"extra"_s, u"the budget"_s)}, query));
        }
    }

    // An index that a fill wrote without syncing in another boot may hold only part of it: it
    // is made anew. In the boot that wrote it, it is whole.
    void anUnsettledFillOfAnotherBootIsMadeAnew_data()
    {
        QTest::addColumn<QString>("boot");
        QTest::addColumn<bool>("kept");
        QTest::newRow("this boot") << bootIdentifier() << true;
        QTest::newRow("another boot") << u"another boot"_s << false;
    }
    void anUnsettledFillOfAnotherBootIsMadeAnew()
    {
        QFETCH(QString, boot);
        QFETCH(bool, kept);
        const QString path = QDir(test::temporaryHome()).filePath(u"boot-%1/notes-search.sqlite"_s.arg(int(kept)));
        const QList<LocalNoteDocument> notes = mixedNotes();
        {
            NotesSearchIndex index(path);
            waitForTask(index.rebuild(notes));
        }
        {
            auto db = SqliteDatabase::open(path);
            QVERIFY(db);
            auto mark = db->prepare(u"INSERT INTO unsettled(boot) VALUES(?1)"_s);
            QVERIFY(mark);
            QVERIFY(mark->bindAll({boot}));
            QVERIFY(mark->run());
        }
        {
            NoteTextIndex texts(path);
            QCOMPARE(texts.stored().size(), kept ? notes.size() : 0);
        }
        NotesSearchIndex index(path);
        waitForTask(index.rebuild(notes));
        for (const QString &query : {u"budget"_s, u"plan"_s, u"then a"_s})
            QCOMPARE(hitIDs(index, query), scannedIDs(notes, query));
    }

    // A file of the version before the marks of unsettled fills holds no table for them: it
    // is made anew on disk, not kept in memory at every start.
    void anIndexOfTheVersionBeforeIsMadeAnewOnDisk()
    {
        const QString path = QDir(test::temporaryHome()).filePath(u"before/notes-search.sqlite"_s);
        const QList<LocalNoteDocument> notes = mixedNotes();
        {
            NotesSearchIndex index(path);
            waitForTask(index.rebuild(notes));
        }
        {
            auto db = SqliteDatabase::open(path);
            QVERIFY(db);
            QVERIFY(db->exec(u"DROP TABLE unsettled; PRAGMA user_version = 4"_s));
        }
        {
            NotesSearchIndex index(path);
            waitForTask(index.rebuild(notes));
        }
        NoteTextIndex texts(path);
        QCOMPARE(texts.stored().size(), notes.size());
    }

    void snippets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("snippet");
        const QString before = QString(60, u'a') + u' ';
        const QString after = u' ' + QString(60, u'z');
        QTest::newRow("whole query, centred")
            << before + u"Budget review"_s + after << u"budget review"_s
            << u"\u2026"_s + QString(39, u'a') + u" Budget review "_s + QString(39, u'z') + u"\u2026"_s;
        QTest::newRow("diacritics ignored") << u"Café menu"_s << u"cafe"_s << u"Café menu"_s;
        QTest::newRow("case ignored in plain text") << u"The BUDGET"_s << u"Budget"_s << u"The BUDGET"_s;
        QTest::newRow("an accented query finds plain text") << u"cafe menu"_s << u"Café"_s << u"cafe menu"_s;
        QTest::newRow("earliest word") << u"one two three"_s << u"three x two"_s << u"one two three"_s;
        QTest::newRow("match near the start")
            << u"Budget"_s + after << u"budget"_s << u"Budget "_s + QString(39, u'z') + u"\u2026"_s;
        QTest::newRow("line feeds become spaces") << u"a\nb"_s << u"b"_s << u"a b"_s;
        QTest::newRow("no-break and em spaces at the ends go") << u"\u00A0 Budget\u2003"_s << u"budget"_s << u"Budget"_s;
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

    // The words a result row marks in its excerpt.
    void queryWordsAreFoundInTheExcerpt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<TextRange>>("ranges");
        QTest::newRow("one-letter words are left out")
            << u"a plan, A PLAN"_s << u"a plan"_s << QList<TextRange>{{2, 4}, {10, 4}};
        QTest::newRow("case and accents ignored")
            << u"Café and CAFE"_s << u"cafe"_s << QList<TextRange>{{0, 4}, {9, 4}};
        QTest::newRow("an accented query finds plain text") << u"resume"_s << u"résumé"_s << QList<TextRange>{{0, 6}};
        QTest::newRow("words of the query in its order, overlapping")
            << u"planning"_s << u"ning, plan"_s << QList<TextRange>{{4, 4}, {0, 4}};
        QTest::newRow("punctuation splits the query")
            << u"budget-review"_s << u"review...budget"_s << QList<TextRange>{{7, 6}, {0, 6}};
        QTest::newRow("no words") << u"anything"_s << u" - "_s << QList<TextRange>{};
        QTest::newRow("not found") << u"anything"_s << u"zz"_s << QList<TextRange>{};
    }
    void queryWordsAreFoundInTheExcerpt()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QList<TextRange>, ranges);
        QCOMPARE(queryWordRanges(text, query), ranges);
    }
};

TALVOR_TEST_MAIN(NotesSearchIndexTest)
#include "tst_notessearchindex.moc"
