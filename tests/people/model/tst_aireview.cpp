/*
 * Runs an AI review of one project against a scripted model and checks the phases, the picking of
 * findings and what applying them writes. The fixture supplies the project graph, the job queue, a
 * note loader and callbacks that count closings and collect error messages. A test scripts the
 * answers, builds a review, waits for runAnalysis and then toggles, applies or closes. The results
 * are read from the review itself, the project in the graph and the fixture's counters.
 */
#include "ai/jobs/MLJobQueue.h"
#include "localization/Localization.h"
#include "core/UuidText.h"
#include "people/model/AIReviewModel.h"
#include "tests/ai/engine/ScriptedModel.h"
#include "tests/people/PeopleFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Phase = AIReviewModel::Phase;


namespace {

// The title serves as the note id too, and the modification stamp is the same for each entry, so
// entries differ only by title and text.
NotesSearchEntry reviewNoteEntry(const QString &title, const QString &text)
{
    NotesSearchEntry entry;
    entry.noteID = title;
    entry.title = title;
    entry.plaintext = text;
    entry.modStamp = u"2026-1-1-0"_s;
    return entry;
}

// Holds three status entries but only two people, since Cid and cid are the same member. With the
// one barrier that makes 2 + 1 = 3 findings.
const QString twoFindings = uR"({"statuses":[{"name":"Ann","status":"hostile","quote":"No way"},
                                            {"name":"Cid","status":"agree"},
                                            {"name":"cid","status":"neutral"}],
                                "barriers":[{"text":"Legal has not signed","note":"Weekly"}]})"_s;

// A review sheet's model over the team's project with a scripted model.
struct ReviewFixture {
    // The review gets pointers to these members and callbacks that capture the fixture, so the
    // fixture must stay in place and outlive it. The tests declare f before the review for that
    // reason.
    PeopleFixture graph{teamGraph()};
    ScriptedModel model;
    MLJobQueue jobs{std::chrono::milliseconds(0)};
    int closed = 0;
    QStringList errors;

    // With nullopt the notes come from the loader below, which yields one note naming Ann and Cid.
    // A list that is given, even an empty one, is used instead of the loader.
    std::unique_ptr<AIReviewModel> review(std::optional<QList<NotesSearchEntry>> entries)
    {
        AIReviewModel::Services services{
            [] () -> QCoro::Task<QList<NotesSearchEntry>> {
                co_return QList<NotesSearchEntry>{reviewNoteEntry(u"Weekly"_s, u"Ann and Cid talked"_s)};
            },
            PeopleAI::Services{&model, &jobs, &graph.diagnostics, &graph.clock, {}},
            [this](const QString &message) { errors.append(message); }, &graph.clock};
        return std::make_unique<AIReviewModel>(graph.people, graph.project(u"p1"_s), std::move(entries),
                                               std::move(services), [this] { ++closed; });
    }
};

} // namespace

class AIReviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The language is shared by the whole process and one test switches it to Russian, so it is
    // set again before each test that compares English text.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void phasesOfTheAnalysis_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("ownNotes");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("text");
        QTest::newRow("no answer") << std::optional<QString>() << false << Phase::Failed
                                   << u"The model didn't answer. Try again."_s;
        // Ann already agrees in the fixture's project, so the answer proposes no change.
        QTest::newRow("nothing new") << std::optional(uR"({"statuses":[{"name":"Ann","status":"agree"}]})"_s) << false
                                     << Phase::NothingFound << u"No changes found — the map is up to date."_s;
        // The scripted answer does hold findings, so this result can only come from the empty note
        // list. The phase equals that of the row above; the text tells the two apart.
        QTest::newRow("an empty note list") << std::optional(twoFindings) << true << Phase::NothingFound
                                            << u"No notes mention this project's members."_s;
        QTest::newRow("findings") << std::optional(twoFindings) << false << Phase::Review << QString();
    }
    void phasesOfTheAnalysis()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, ownNotes);
        QFETCH(Phase, phase);
        QFETCH(QString, text);
        ReviewFixture f;
        f.model.answers = {answer};
        auto review = f.review(ownNotes ? std::optional(QList<NotesSearchEntry>()) : std::nullopt);
        // Loading is the phase from construction on, before the analysis has started.
        QCOMPARE(review->phase(), Phase::Loading);
        QCoro::waitFor(review->runAnalysis());
        QCOMPARE(review->phase(), phase);
        QCOMPARE(review->phaseText(), text);
    }

    void everyFindingStartsPickedAndAppliesInOrder()
    {
        ReviewFixture f;
        f.model.answers = {twoFindings};
        auto review = f.review(std::nullopt);
        QCoro::waitFor(review->runAnalysis());
        QCOMPARE(review->phase(), Phase::Review);
        QCOMPARE(review->analysis().statusChanges.size(), 2);
        QCOMPARE(review->applyTitle(), u"Apply selected (3)"_s);
        QCOMPARE(review->noteTitlesLine(), u"From notes: Weekly"_s);

        // Findings are toggled by key: the lowercase name for a status, the finding's own id for a
        // barrier. Dropping Ann leaves Cid and the barrier, so the title counts 2.
        review->toggleStatus(u"ann"_s);
        QCOMPARE(review->applyTitle(), u"Apply selected (2)"_s);
        review->toggleBarrier(review->analysis().barriers.at(0).id);
        review->toggleStatus(u"cid"_s);
        // With all three findings unpicked there is nothing to apply. Cid and the barrier are
        // picked again below, and Ann stays out.
        QVERIFY(!review->canApply());
        review->toggleStatus(u"cid"_s);
        review->toggleBarrier(review->analysis().barriers.at(0).id);
        review->applySelected();
        QCOMPARE(f.closed, 1);
        const PeopleProject &project = f.graph.project(u"p1"_s);
        // Ann's hostile finding was not picked, so her earlier status stands.
        QCOMPARE(project.statuses.value(u"ann"_s), AgreeStatus::Agree);
        // The model's second entry for Cid was no proposal of its own.
        QCOMPARE(project.statuses.value(u"cid"_s), AgreeStatus::Agree);
        // A new barrier is appended, so it is the last one. It takes the note title from the
        // answer but no note id, and it gets an id of its own.
        const Barrier &written = project.barriers.constLast();
        QCOMPARE(written.text, u"Legal has not signed"_s);
        QCOMPARE(written.sourceNoteTitle, std::optional(u"Weekly"_s));
        QCOMPARE(written.sourceNoteID, std::nullopt);
        QCOMPARE(written.date, f.graph.clock.now());
        QVERIFY(!written.resolved);
        QVERIFY(written.id != uuidText(review->analysis().barriers.at(0).id));
        QVERIFY(f.errors.isEmpty());
    }

    void refusedWritesAreCountedAndTold()
    {
        ReviewFixture f;
        f.model.answers = {twoFindings};
        auto review = f.review(std::nullopt);
        QCoro::waitFor(review->runAnalysis());
        // The project goes before the findings are written: every write is refused.
        QVERIFY(f.graph.people.deleteProject(u"p1"_s));
        review->applySelected();
        // Two statuses and one barrier make 3 refusals, told in a single message. The sheet closes
        // all the same.
        QCOMPARE(f.errors, QStringList{u"3 changes couldn't be saved"_s});
        QCOMPARE(f.closed, 1);
        // The text is looked up on each call, so the switch takes effect at once.
        Localization::shared().setLanguage(Localization::Language::Russian);
        QCOMPARE(AIReviewModel::refusedWritesText(3), u"Не удалось сохранить изменений: 3"_s);
    }

    void closingWhileLoadingStopsTheAnalysisAndRecordsNothing()
    {
        ReviewFixture f;
        f.model.answers = {twoFindings};
        f.model.delay = std::chrono::milliseconds(30);
        auto review = f.review(std::nullopt);
        // A QCoro task starts running when it is called and stops at its first wait, so close
        // arrives while the 30 ms answer is pending. The task is kept and awaited so that its end
        // is seen before the phase is checked.
        QCoro::Task<> running = review->runAnalysis();
        review->close();
        QCOMPARE(f.closed, 1);
        QCoro::waitFor(std::move(running));
        QCOMPARE(review->phase(), Phase::Loading);
        // The job may leave the queue a little after the task ends, hence the retrying check.
        QTRY_VERIFY(f.jobs.jobs().isEmpty());
        QCOMPARE(f.graph.diagnostics.calls, QStringList());
    }
};

TALVOR_TEST_MAIN(AIReviewTest)
#include "tst_aireview.moc"
