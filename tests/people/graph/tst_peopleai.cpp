/*
 * Checks the analysis that asks a language model about a project's people, from choosing notes to
 * checked proposals. A request goes out only when known members and notes mentioning them exist;
 * it runs as a job, and the JSON reply is filtered against the current project. ScriptedModel
 * returns prepared answers and records requests, so tests see both what was sent and what was made
 * of the reply, while QCoro::waitFor runs the event loop until the coroutine ends. The later tests
 * call the helpers directly: answer decoding, note picking, recency keys and the project text.
 */
#include "people/graph/PeopleAI.h"
#include "ai/jobs/MLJobQueue.h"
#include "tests/ai/engine/ScriptedModel.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QTimer>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

PersonNode namedPerson(const QString &id, const QString &name, std::optional<QString> role = std::nullopt)
{
    return PersonNode{id, std::nullopt, name, std::move(role), std::nullopt, Familiarity::Stranger, std::nullopt,
                      std::nullopt};
}

// The shared default stamp makes notes equally recent unless a test passes its own.
StakeholderNote note(const QString &title, const QString &text, const QString &stamp = u"2026-1-1-0"_s)
{
    return StakeholderNote{title, text, stamp};
}

QStringList titles(const QList<StakeholderNote> &notes)
{
    QStringList result;
    for (const StakeholderNote &n : notes)
        result.append(n.title);
    return result;
}

// "c" is known but is not a member of launch(), which separates "unknown person" from "person
// outside the project".
const QList<PersonNode> people{namedPerson(u"a"_s, u"Анна Петрова"_s, u"CTO"_s), namedPerson(u"b"_s, u"Bob Li"_s),
                               namedPerson(u"c"_s, u"Ян"_s)};

PeopleProject launch()
{
    PeopleProject project;
    project.id = u"P"_s;
    project.name = u"Запуск"_s;
    // "ghost" matches nobody in people, so it must stay out of prompts and results.
    project.members = {u"a"_s, u"ghost"_s, u"b"_s};
    project.statuses = {{u"b"_s, AgreeStatus::Against}};
    // Already resolved, yet it still keeps similar blockers from being proposed again.
    project.barriers = {Barrier{u"r"_s, u"Нет бюджета на серверы"_s, {}, {}, Date(0), true}};
    return project;
}

} // namespace

class PeopleAITest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three ways to have nothing to ask: no known member, no note that mentions one, and an
    // explicitly empty choice of notes. Each gives an empty but present result, which callers can
    // tell from the nullopt of a failure.
    void nothingToAskCallsNoModel()
    {
        ScriptedModel model;
        model.answers = {u"{}"_s};
        MLJobQueue jobs;
        PeopleProject nobody = launch();
        nobody.members = {u"ghost"_s};
        // The braces hold the model, job list, diagnostics, clock and cancel token, in that order.
        // Diagnostics may be null and the token empty.
        const auto empty = QCoro::waitFor(PeopleAI::analyze(nobody, people, {note(u"n"_s, u"анна"_s)}, std::nullopt,
                                                            {&model, &jobs, nullptr, &Clock::monotonic(), {}}));
        QVERIFY(empty && empty->statusChanges.isEmpty() && empty->noteTitles.isEmpty());
        const auto unmentioned = QCoro::waitFor(PeopleAI::analyze(launch(), people, {note(u"n"_s, u"nobody here"_s)},
                                                                  std::nullopt, {&model, &jobs, nullptr, &Clock::monotonic(), {}}));
        QVERIFY(unmentioned && unmentioned->noteTitles.isEmpty());
        // An empty list means that no notes were chosen, while std::nullopt leaves the choice to
        // the analysis. The note does mention a member, so only the empty list can prevent the
        // call.
        const auto chosenNone = QCoro::waitFor(PeopleAI::analyze(launch(), people, {note(u"n"_s, u"анна"_s)},
                                                                 QList<StakeholderNote>(), {&model, &jobs, nullptr, &Clock::monotonic(), {}}));
        QVERIFY(chosenNone && chosenNone->noteTitles.isEmpty());
        QVERIFY(model.requests.isEmpty());
        QVERIFY(jobs.jobs().isEmpty());
    }

    void withoutAModelThereIsNoResult()
    {
        RecordingDiagnostics diagnostics;
        FakeClock clock;
        MLJobQueue jobs;
        // The note has to name a member, or the analysis would end early with an empty success
        // before noticing that there is no model.
        const auto result = QCoro::waitFor(PeopleAI::analyze(launch(), people, {note(u"n"_s, u"Петрова said"_s)},
                                                             std::nullopt, {nullptr, &jobs, &diagnostics, &clock, {}}));
        QCOMPARE(result.has_value(), false);
        // The full comparison also shows that no separate failure entry is recorded when there was
        // no model to ask; the next test expects one.
        QCOMPARE(diagnostics.calls, (QStringList{u"feature local_ai/ai_request/failure timed"_s,
                                                 u"engine GemmaModel local_ai/ai_request/failure timed"_s}));
    }

    void modelThatWasAvailableButGaveNothingIsAFailure()
    {
        RecordingDiagnostics diagnostics;
        ScriptedModel model;
        model.answers = {std::nullopt};
        MLJobQueue jobs;
        const auto result = QCoro::waitFor(PeopleAI::analyze(launch(), people, {note(u"n"_s, u"bob li"_s)}, std::nullopt,
                                                             {&model, &jobs, &diagnostics, &Clock::monotonic(), {}}));
        QVERIFY(!result);
        QVERIFY(diagnostics.calls.contains(u"failure local_ai/ai_request/AI_REQUEST_FAILURE/unavailable/GemmaModel"_s));
    }

    void aCancelledAnalysisRecordsNothing()
    {
        RecordingDiagnostics diagnostics;
        ScriptedModel model;
        // The reply is valid and would change Bob from Against to Agree, so the missing result can
        // come only from the cancellation.
        model.answers = {uR"({"statuses":[{"name":"Bob Li","status":"agree"}]})"_s};
        model.delay = std::chrono::milliseconds(20);
        MLJobQueue jobs;
        const CancelToken cancel = std::make_shared<CancelFlag>();
        // Fires at 5 ms, while the model holds its answer for 20 ms, so the cancellation lands
        // during the call. The lambda keeps a copy of the token, which keeps it alive until then.
        QTimer::singleShot(5, cancel.get(), [cancel] { cancel->cancel(); });
        const auto result = QCoro::waitFor(PeopleAI::analyze(launch(), people, {note(u"n"_s, u"bob li"_s)}, std::nullopt,
                                                             {&model, &jobs, &diagnostics, &Clock::monotonic(), cancel}));
        QVERIFY(!result);
        // Cancelling is neither success nor failure, so no diagnostic of either sort may appear.
        QCOMPARE(diagnostics.calls, QStringList());
    }

    void answerBecomesCheckedProposals()
    {
        // The backslash escapes sit in a raw string and are left for the JSON decoder. Spaces, a
        // tab and letter case do not stop Anna's name from matching, but her second entry adds
        // nothing. Bob yields no change: one name ends in a line break, "against" is already his
        // status, and "Agree" is capitalised. The last two names are not members. Of the blockers,
        // two are contained in the existing text, one has just 7 characters, and the last repeats
        // its predecessor in another case.
        const QString answer = uR"(Вот ответ:
```json
{"statuses":[
  {"name":"  анна петрова\t","status":"agree","quote":"  «Берём»\n"},
  {"name":"Анна Петрова","status":"hostile"},
  {"name":"Bob Li\n","status":"agree"},
  {"name":"bob li","status":"against"},
  {"name":"bob li","status":"Agree"},
  {"name":"Ян","status":"agree"},
  {"name":"Незнакомец","status":"agree"}],
 "barriers":[
  {"text":"  Нет бюджета  ","note":" Планёрка"},
  {"text":"бюджета на серверы"},
  {"text":"1234567"},
  {"text":"Юристы не согласовали договор"},
  {"text":"юристы не согласовали договор"}]}
```
Готово.)"_s;
        ScriptedModel model;
        model.answers = {answer};
        MLJobQueue jobs;
        QList<MLJobQueue::Job> shown;
        // Copies the newest job at each signal, so its first and last states can be checked after
        // the call has ended.
        connect(&jobs, &MLJobQueue::jobsChanged, this, [&] {
            if (!jobs.jobs().isEmpty())
                shown.append(jobs.jobs().constLast());
        });
        const auto result = QCoro::waitFor(PeopleAI::analyze(launch(), people, {note(u"Планёрка"_s, u"Анна и Bob"_s)},
                                                             std::nullopt, {&model, &jobs, nullptr, &Clock::monotonic(), {}}));
        QVERIFY(result);
        // The old status is Unknown because launch() sets none for Anna. The quote loses its outer
        // spaces and line break.
        QCOMPARE(result->statusChanges,
                 (QList<PeopleAI::StatusChange>{{u"a"_s, u"Анна Петрова"_s, AgreeStatus::Unknown, AgreeStatus::Agree, u"«Берём»"_s}}));
        QCOMPARE(result->barriers.size(), 1);
        QCOMPARE(result->barriers.at(0).text, u"Юристы не согласовали договор"_s);
        QCOMPARE(result->noteTitles, QStringList{u"Планёрка"_s});
        QCOMPARE(model.requests.size(), 1);
        const ScriptedModel::Request &request = model.requests.constFirst();
        QCOMPARE(request.system, PeopleAI::analysisInstructions);
        // The whole prompt is fixed here, blank lines included. The member list leaves out ghost,
        // who has no person, and Ян, who is no member.
        QCOMPARE(request.turns,
                 (QList<ChatTurn>{{ChatTurn::Role::User,
                                   u"Проект: Запуск\nУчастники:\n- Анна Петрова\n- Bob Li\n\nЗаметки встреч:\n=== Планёрка ===\nАнна и Bob\n\n"_s}}));
        QCOMPARE(request.maxTokens, 800);
        QCOMPARE(request.timeout, 120.0);
        // The call ran as a visible job of the model work list.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.constFirst().title, MLJobQueue::processingTitle());
        QCOMPARE(shown.constFirst().kind, MLJobQueue::Kind::Processing);
        QCOMPARE(shown.constLast().state, MLJobQueue::JobState::Finished);
    }

    void unreadableAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("no object") << u"no json"_s;
        QTest::newRow("brace order") << u"} then {"_s;
        // Text around a single object is tolerated, as the fenced answer above shows, but two
        // objects make the answer unreadable instead of the first being taken.
        QTest::newRow("second object") << uR"({"statuses":[]} and {"x":1})"_s;
        // One incomplete entry spoils the whole answer; it is not skipped.
        QTest::newRow("required key missing") << uR"({"statuses":[{"name":"Bob Li"}]})"_s;
        QTest::newRow("wrong type") << uR"({"barriers":[{"text":5}]})"_s;
    }
    void unreadableAnswers()
    {
        QFETCH(QString, answer);
        QCOMPARE(PeopleAI::decodeAnswer(answer).has_value(), false);
    }

    void moreThanEightBlockersAreCut()
    {
        PeopleAI::Answer answer;
        // The ten texts differ in their last letter, are long enough and do not contain one
        // another, so only the limit can remove the last two.
        for (int i = 0; i < 10; ++i)
            answer.barriers.append({u"Blocker number %1"_s.arg(QChar(u'A' + i)), std::nullopt});
        QCOMPARE(PeopleAI::foundBarriers(answer, PeopleProject()).size(), 8);
    }

    void notePicking()
    {
        const QList<PersonNode> members{namedPerson(u"a"_s, u"Анна Петрова"_s), namedPerson(u"b"_s, u"Bob Li"_s)};
        // A long single word such as the surname is enough for a match, but the two-letter "li" is
        // not; Bob needs his full name.
        const QList<StakeholderNote> notes{
            note(u"empty"_s, QString()),
            note(u"short word"_s, u"li was there"_s),
            note(u"old"_s, u"петрова"_s, u"2025-1-1-0"_s),
            note(u"malformed"_s, u"петрова"_s, u"2026-x-1"_s),
            note(u"new"_s, u"петрова"_s, u"2026-3-1-0"_s),
            note(u"both"_s, u"Bob Li and анна петрова"_s, u"2020-1-1-0"_s),
        };
        // The number of members mentioned outweighs age, so "both" leads despite being from 2020.
        // Recency then orders the rest, and "2026-x-1" holds just two numbers, which gives key 0
        // and the last place.
        QCOMPARE(titles(PeopleAI::relevantNotes(members, notes)), (QStringList{u"both"_s, u"new"_s, u"old"_s, u"malformed"_s}));

        // Ninth note, and the note that would pass the total, are not sent, even when a later one is short.
        QList<StakeholderNote> many;
        for (int i = 0; i < 9; ++i)
            many.append(note(u"n%1"_s.arg(i), u"bob li "_s + QString(10, u'x')));
        QCOMPARE(PeopleAI::relevantNotes(members, many).size(), 8);
        // Each long text has 1606 characters. Six make 9636 and a seventh would make 11242, which
        // is over the limit. The name runs straight into the filler and is still found.
        const QList<StakeholderNote> long_{note(u"1"_s, u"bob li"_s + QString(1600, u'x')), note(u"2"_s, u"bob li"_s + QString(1600, u'x')),
                                           note(u"3"_s, u"bob li"_s + QString(1600, u'x')), note(u"4"_s, u"bob li"_s + QString(1600, u'x')),
                                           note(u"5"_s, u"bob li"_s + QString(1600, u'x')), note(u"6"_s, u"bob li"_s + QString(1600, u'x')),
                                           note(u"7"_s, u"bob li"_s + QString(1600, u'x')), note(u"8"_s, u"bob li short"_s)};
        // The notes tie on mentions and stamp, so this also shows that ties keep their input
        // order.
        QCOMPARE(titles(PeopleAI::relevantNotes(members, long_)), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
    }

    void recencyKeys_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<qint64>("key");
        // Worked through: 2026 * 12 + 3 = 24315, times 31 plus 1 = 753766, times 86400 plus 10 =
        // 65125382410. Counting 31 days for each month is no calendar date, but it keeps the order
        // of stamps. The qint64 cast is needed because the product does not fit in 32 bits.
        QTest::newRow("plain") << u"2026-3-1-10"_s << ((qint64(2026) * 12 + 3) * 31 + 1) * 86400 + 10;
        // The dash is purely a separator, so a leading one does not make the year negative.
        QTest::newRow("empty pieces dropped") << u"-2026--3-1-10-"_s << ((qint64(2026) * 12 + 3) * 31 + 1) * 86400 + 10;
        QTest::newRow("three numbers") << u"2026-3-1"_s << qint64(0);
        QTest::newRow("non-number skipped") << u"2026-x-3-1-10"_s << ((qint64(2026) * 12 + 3) * 31 + 1) * 86400 + 10;
        QTest::newRow("past 32 bits") << u"99999-12-31-86399"_s << ((qint64(99999) * 12 + 12) * 31 + 31) * 86400 + 86399;
        // The product would be about 3.2e22, beyond the qint64 limit of about 9.2e18. It gives 0,
        // like a malformed stamp, instead of wrapping round.
        QTest::newRow("past 64 bits is 0") << u"999999999999999-1-1-1"_s << qint64(0);
    }
    void recencyKeys()
    {
        QFETCH(QString, stamp);
        QFETCH(qint64, key);
        QCOMPARE(PeopleAI::recencyKey(stamp), key);
    }

    void projectMap()
    {
        PeopleProject project = launch();
        project.members = {u"a"_s, u"b"_s, u"c"_s};
        // The three links cover a directed kind, a custom one without text, which prints a stock
        // word, and one to a missing person, which is left out.
        project.links = {PersonLink{u"l1"_s, u"a"_s, u"b"_s, LinkKind::Reports, std::nullopt},
                         PersonLink{u"l2"_s, u"b"_s, u"c"_s, LinkKind::Custom, std::nullopt},
                         PersonLink{u"l3"_s, u"a"_s, u"ghost"_s, LinkKind::Custom, u"x"_s}};
        // ghost is skipped within the first group, and the group without members gets no line.
        project.clusters = {Cluster{u"g"_s, u"Ядро"_s, {}, {}, {u"a"_s, u"ghost"_s, u"c"_s}}, Cluster{u"e"_s, u"Пусто"_s, {}, {}, {}}};
        QList<PersonNode> withEmptyRole = people;
        // An empty role still prints its dash, hence the two spaces after it in Ян's line; Bob,
        // whose role is absent, has no dash.
        withEmptyRole[2].role = QString();
        QCOMPARE(PeopleAI::projectContext(project, withEmptyRole),
                 u"Проект: Запуск\n"
                 u"Участники (3):\n"
                 u"- Анна Петрова — CTO · отношение: Unknown\n"
                 u"- Bob Li · отношение: Against\n"
                 u"- Ян —  · отношение: Unknown\n"
                 u"Связи:\n"
                 u"- Анна Петрова — руководитель → Bob Li\n"
                 u"- Bob Li — связаны — Ян\n"
                 u"Группы:\n"
                 u"- Ядро: Анна Петрова, Ян\n"
                 u"Стопоры:\n"
                 u"- [решён] Нет бюджета на серверы\n"_s);

        PeopleProject crowd;
        QList<PersonNode> many;
        // 61 members exceed the list limit by one: P0 to P59 are printed and the remainder becomes
        // a count. The project has no links, groups or blockers, so the text ends right there.
        for (int i = 0; i < 61; ++i) {
            many.append(namedPerson(QString::number(i), u"P"_s + QString::number(i)));
            crowd.members.append(QString::number(i));
        }
        const QString map = PeopleAI::projectContext(crowd, many);
        QVERIFY(map.endsWith(u"- P59 · отношение: Unknown\n…и ещё 1 участников\n"_s));
        const QString prompt = PeopleAI::chatSystemPrompt(crowd, many, note(u"Итоги"_s, QString(7000, u'z')));
        QVERIFY(prompt.startsWith(PeopleAI::chatPreamble + u"Проект: "_s));
        // The note has 7000 characters, and the heading directly before the 6000 expected ones
        // proves that the cut is exact.
        QVERIFY(prompt.endsWith(u"\n=== ВЫБРАННАЯ ЗАМЕТКА: «Итоги» ===\n"_s + QString(6000, u'z')));
    }
};

TALVOR_TEST_MAIN(PeopleAITest)
#include "tst_peopleai.moc"
