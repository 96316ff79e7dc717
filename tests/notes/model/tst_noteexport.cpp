#include "localization/Localization.h"
#include "notes/model/NoteExport.h"
#include "notes/records/NoteFormatting.h"
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class NoteExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<NotesModelFixture> m_f;
    // What the export proposed, and the path the chooser answers with.
    QStringList m_proposed;
    QString m_answer;

    NotesViewModel &openNote(const QString &id, const QString &body)
    {
        m_f->addNote(id, body);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        waitForTask(model.selectNote(NoteItem(m_f->stored(id))));
        return model;
    }

    std::optional<QString> exportNote(NotesViewModel &model)
    {
        return waitForTask(NoteExport::exportMarkdown(model, [this](const QString &proposed) {
            m_proposed.append(proposed);
            return m_answer;
        }));
    }

    static QString contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private Q_SLOTS:
    void init()
    {
        Localization::shared().setLanguage(Localization::Language::English);
        m_f = std::make_unique<NotesModelFixture>();
        m_proposed.clear();
        m_answer = m_f->dir.filePath(u"export.md"_s);
    }

    void cleanup() { m_f.reset(); }

    // What was typed is saved before the export: the file holds it, and the proposed name is
    // the title that save gave the note.
    void theSavedNoteIsWrittenAsMarkdown()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>Start</div>"_s);
        const QString typed = u"<div>Budget review</div><div><b>Owner</b>: Ann</div>"_s;
        model.bodyDidChange(typed);
        QCOMPARE(exportNote(model), std::nullopt);
        QCOMPARE(m_f->stored(u"n"_s).bodyHTML, typed);
        QCOMPARE(m_proposed, QStringList{u"Budget review.md"_s});
        QCOMPARE(contents(m_answer), noteMarkdownFromHTML(typed));

        // A second export replaces the file whole.
        model.bodyDidChange(u"<div>Short</div>"_s);
        QCOMPARE(exportNote(model), std::nullopt);
        QCOMPARE(contents(m_answer), noteMarkdownFromHTML(u"<div>Short</div>"_s));
    }

    void aCancelledChoiceWritesNothing()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>Start</div>"_s);
        m_answer.clear();
        QCOMPARE(exportNote(model), std::nullopt);
        QCOMPARE(m_proposed.size(), 1);
        QCOMPARE(QDir(m_f->dir.path()).entryList({u"*.md"_s}, QDir::Files), QStringList());
    }

    // An edit that cannot be saved is not exported: nobody is asked where to.
    void aFailedSaveAsksNobody()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>Start</div>"_s);
        m_f->failWrites = true;
        model.bodyDidChange(u"<div>Unsaved</div>"_s);
        QCOMPARE(exportNote(model), std::nullopt);
        QVERIFY(m_proposed.isEmpty());
        QVERIFY(!QFile::exists(m_answer));
    }

    // A file that cannot be written gives its reason.
    void aFailedWriteGivesItsReason()
    {
        NotesViewModel &model = openNote(u"n"_s, u"<div>Start</div>"_s);
        m_answer = m_f->dir.filePath(u"missing/export.md"_s);
        const std::optional<QString> failure = exportNote(model);
        QVERIFY(failure);
        QVERIFY(!failure->isEmpty());
        QVERIFY(!QFile::exists(m_answer));
    }
};

TALVOR_TEST_MAIN(NoteExportTest)
#include "tst_noteexport.moc"
