/*
 * Checks that typed text survives when the process ends between the typing and its write. The
 * model keeps unwritten edits, each with its base revision, in a journal file in the notes folder.
 * At reload a new model reads that file, writes the edit or keeps it as a new note, and then
 * removes the file. A kill is played by destroying only the model, while the fixture's store and
 * directory live on. Journaling is asynchronous, so tests wait for pendingEditsJournaled before
 * they look at the file.
 */
#include "core/DurableFile.h"
#include "core/Quarantine.h"
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace talvor;
using namespace Qt::StringLiterals;
using SaveStateKind = NotesViewModel::SaveStateKind;

// What happened to the note between the kill and the next start.
enum class Meanwhile { Nothing, ChangedElsewhere, Trashed };
// Needed for the `meanwhile` data column.
Q_DECLARE_METATYPE(Meanwhile)

class NoteEditJournalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_f.emplace(); }
    void cleanup() { m_f.reset(); }

    // An empty `storedBody` means that "n" is no longer among the notes, so its body isn't
    // compared.
    void typingKilledBeforeItsWriteIsWrittenAtTheNextStart_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<QString>("storedBody");
        QTest::addColumn<bool>("keptAsNewNote");
        QTest::newRow("note unchanged: the typing is its next revision") << Meanwhile::Nothing << u"<div>typed</div>"_s
                                                                         << false;
        QTest::newRow("note changed elsewhere: both versions kept")
            << Meanwhile::ChangedElsewhere << u"<div>theirs</div>"_s << true;
        QTest::newRow("note trashed: the typing becomes a note") << Meanwhile::Trashed << QString() << true;
    }
    void typingKilledBeforeItsWriteIsWrittenAtTheNextStart()
    {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(QString, storedBody);
        QFETCH(bool, keptAsNewNote);
        typeAndKill(u"<div>typed</div>"_s);
        // The store must still hold the old text here, or the rest would pass without any
        // recovery.
        QCOMPARE(m_f->stored(u"n"_s).bodyHTML, u"<div>start</div>"_s);
        QVERIFY(QFile::exists(journalPath()));
        // Raises the note to revision 2 while the journaled edit is based on 1, so the recovery
        // cannot write it over "theirs".
        if (meanwhile == Meanwhile::ChangedElsewhere)
            QVERIFY(waitForTask(m_f->store->updateNote(u"n"_s, u"<div>theirs</div>"_s, 1)));
        if (meanwhile == Meanwhile::Trashed)
            QVERIFY(waitForTask(m_f->store->trashNote(u"n"_s, m_f->wallClock.now())));

        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        // The recovered edit may still be on its way to the store after the reload, and the
        // journal is cleared only after that. Both waits are needed before the files are compared.
        QVERIFY(m_f->settle([&] { return !model.hasPendingEdit(u"n"_s); }));
        waitForTask(model.pendingEditsJournaled());

        const QList<LocalNoteDocument> notes = waitForTask(m_f->store->allNotes()).value();
        if (!storedBody.isEmpty())
            QCOMPARE(m_f->stored(u"n"_s).bodyHTML, storedBody);
        // The id of a recovered note isn't known beforehand, so copies are found by their text
        // under an id other than "n".
        const qsizetype copies = std::count_if(notes.cbegin(), notes.cend(), [](const LocalNoteDocument &note) {
            return note.id != u"n"_s && note.bodyHTML == u"<div>typed</div>"_s;
        });
        QCOMPARE(copies, qsizetype(keptAsNewNote ? 1 : 0));
        // The user is told only when the typing ended up in a separate note, not when it became
        // the next revision.
        QCOMPARE(model.recoveryNotice().has_value(), keptAsNewNote);
        QCOMPARE(model.allNotes().size(), notes.size());
        // Everything recovered is in the notes file: the journal is gone, and a second start
        // recovers nothing again.
        QVERIFY(!QFile::exists(journalPath()));
        // makeModel builds the new model before it lets go of the old one, so without this reset
        // two models would share the store and journal for a moment.
        m_f->model.reset();
        NotesViewModel &again = m_f->makeModel();
        waitForTask(again.reload());
        QCOMPARE(waitForTask(m_f->store->allNotes())->size(), notes.size());
        QVERIFY(!again.recoveryNotice());
    }

    void theJournalFollowsTheLatestTypingAndEmptiesOnceWritten()
    {
        NotesViewModel &model = openNote();
        model.bodyDidChange(u"<div>one</div>"_s);
        model.bodyDidChange(u"<div>one two</div>"_s);
        waitForTask(model.pendingEditsJournaled());
        const auto journaled = NoteEditJournal::decode(readWholeFile(journalPath()).value());
        QVERIFY(journaled);
        // One entry for the note, not one per change: the latest text, with the revision it was
        // opened from.
        QCOMPARE(*journaled, (QList<JournaledEdit>{{u"n"_s, u"<div>one two</div>"_s, 1}}));

        m_f->advance(0.7);
        QVERIFY(m_f->settle([&] { return model.saveState().kind == SaveStateKind::Saved; }));
        waitForTask(model.pendingEditsJournaled());
        // With no edits left the file is removed, not kept with an empty list.
        QVERIFY(!QFile::exists(journalPath()));
    }

    void anUnreadableJournalIsSetAsideAndReportedNotOverwritten()
    {
        m_f->addNote(u"n"_s, u"<div>start</div>"_s);
        // Valid JSON cut off in the middle of its first edit.
        const QByteArray damaged = "{\"version\":1,\"edits\":[{\"noteID\":\"n\"";
        QVERIFY(writeFileDurably(journalPath(), damaged));

        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        QVERIFY(model.recoveryNotice());
        QVERIFY(model.recoveryNotice()->contains(u"could not be read"_s));
        const QDir quarantine(Quarantine::folderBeside(journalPath()));
        const QStringList kept = quarantine.entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        // Kept byte for byte, so the typing in it can still be recovered by hand.
        QCOMPARE(readWholeFile(quarantine.filePath(kept.first())).value(), damaged);

        // New typing gets a sound journal again.
        waitForTask(model.selectNote(NoteItem(m_f->stored(u"n"_s))));
        model.bodyDidChange(u"<div>new</div>"_s);
        waitForTask(model.pendingEditsJournaled());
        QVERIFY(NoteEditJournal::decode(readWholeFile(journalPath()).value()));
    }

    void decodingIsStrict_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        // The revision is the largest quint64. A JSON number read as a double could not hold it
        // exactly, which is why revisions are strings in these rows.
        QTest::newRow("sound") << NoteEditJournal::encode({{u"n"_s, u"<div>\"ё\" & <b>x</b></div>"_s, 18446744073709551615ull}})
                               << true;
        QTest::newRow("empty list") << NoteEditJournal::encode({}) << true;
        QTest::newRow("other version") << QByteArray(R"({"version":2,"edits":[]})") << false;
        QTest::newRow("no id") << QByteArray(R"({"version":1,"edits":[{"bodyHTML":"x","baseRevision":"1"}]})") << false;
        QTest::newRow("revision not a number")
            << QByteArray(R"({"version":1,"edits":[{"noteID":"n","bodyHTML":"x","baseRevision":"one"}]})") << false;
        // The length is given because the first byte is zero: taken as a C string, this would be
        // empty.
        QTest::newRow("not JSON") << QByteArray("\x00\x01", 2) << false;
    }
    void decodingIsStrict()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const auto decoded = NoteEditJournal::decode(bytes);
        QCOMPARE(decoded.has_value(), valid);
        if (valid)
            QCOMPARE(NoteEditJournal::encode(*decoded), bytes);
    }

private:
    QString journalPath() const
    {
        return QDir(m_f->dir.path() + u"/notes"_s).filePath(NoteEditJournal::fileName.toString());
    }
    NotesViewModel &openNote()
    {
        m_f->addNote(u"n"_s, u"<div>start</div>"_s);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        waitForTask(model.selectNote(NoteItem(m_f->stored(u"n"_s))));
        return model;
    }
    // Types into "n" and ends the model before the quiet wait is over, as a kill would.
    void typeAndKill(const QString &body)
    {
        NotesViewModel &model = openNote();
        model.bodyDidChange(body);
        m_f->advance(0.5);
        waitForTask(model.pendingEditsJournaled());
        m_f->model.reset();
    }

    std::optional<test::NotesModelFixture> m_f;
};

TALVOR_TEST_MAIN(NoteEditJournalTest)
#include "tst_noteeditjournal.moc"
