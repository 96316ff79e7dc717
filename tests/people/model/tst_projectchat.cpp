/*
 * Exercises the project chat from its message list to the request a model receives. The history
 * table calls ChatHistory::turns directly. The other tests build a fresh ChatFixture, script the
 * model's replies, send a question and wait until isAnswering() turns false. Then they compare the
 * shown messages with the turns and system prompt that the scripted model recorded. Replies arrive
 * asynchronously, so a script has to be in place before the send() that uses it.
 */
#include "ai/jobs/MLJobQueue.h"
#include "localization/Localization.h"
#include "people/model/ChatHistory.h"
#include "people/model/ProjectChatModel.h"
#include "tests/ai/engine/ScriptedModel.h"
#include "tests/people/PeopleFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Kind = ChatMessage::Kind;
using Role = ChatTurn::Role;


namespace {

// Each message gets a random id. The history test compares turns, which carry only a role and
// text, so the ids do not affect it.
ChatMessage message(Kind kind, const QString &text)
{
    return ChatMessage{QUuid::createUuid(), kind, text};
}

NotesSearchEntry noteEntry(const QString &id, const QString &title, const QString &text = u"Ann agreed."_s)
{
    NotesSearchEntry entry;
    entry.noteID = id;
    entry.title = title;
    entry.plaintext = text;
    entry.modStamp = u"2026-1-1-0"_s;
    return entry;
}

// 17179869184 bytes. The cast comes before the shift because a 32-bit int cannot hold 1 << 34.
constexpr quint64 sixteenGiB = quint64(1) << 34;

// A chat over the team's project with a scripted model and its own job list.
struct ChatFixture {
    // Members are built in this order and destroyed in reverse. The chat comes last because it is
    // handed the graph, the model and the job list, which must exist before it and outlive it.
    PeopleFixture graph{teamGraph()};
    ScriptedModel model;
    MLJobQueue jobs{std::chrono::milliseconds(0)};
    int modelRequired = 0;
    // The callback keeps `this`, so a fixture has to stay where it was built; a copy or a move
    // would leave the chat counting in the old object.
    ProjectChatModel chat{graph.people, graph.project(u"p1"_s),
                          ProjectChatModel::Services{
                              [] () -> QCoro::Task<QList<NotesSearchEntry>> {
                                  // Two of the three titles contain "meeting", in different case
                                  // and with a single space before the word. notePicking relies on
                                  // both details, and on the budget note being at index 1.
                                  co_return QList<NotesSearchEntry>{noteEntry(u"n1"_s, u"Kick-off Meeting"_s),
                                                                    noteEntry(u"n2"_s, u"Budget review"_s),
                                                                    noteEntry(u"n3"_s, u" meeting notes"_s)};
                              },
                              [this] { ++modelRequired; }, sixteenGiB,
                              PeopleAI::Services{&model, &jobs, &graph.diagnostics, &graph.clock, {}}}};
};

} // namespace

class ProjectChatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Texts such as the missing-model notice are compared in English. The prompt sent to the model
    // is expected in Russian even so.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void historyKeepsRealPairsWithinTheBudget_data()
    {
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<int>("budget");
        QTest::addColumn<QList<ChatTurn>>("turns");
        const QString longText(300, u'x');
        // With the notice and the cut answer left out, "one" and "two" become neighbours and are
        // joined by a blank line into one user turn. The budget of 1000 plays no part here.
        QTest::newRow("notices and cut answers never reach the model")
            << QList<ChatMessage>{message(Kind::Notice, u"model missing"_s), message(Kind::Question, u"one"_s),
                                  message(Kind::PartialAnswer, u"half …"_s), message(Kind::Question, u"two"_s),
                                  message(Kind::Answer, u"yes"_s), message(Kind::Question, u"three"_s)}
            << 1000
            << QList<ChatTurn>{{Role::User, u"one\n\ntwo"_s}, {Role::Assistant, u"yes"_s}, {Role::User, u"three"_s}};
        // The 300-character answer just before "q3" does not fit in 50. Everything older goes with
        // it, even the short "q2", so no gap opens in the middle of the history.
        QTest::newRow("the oldest go first")
            << QList<ChatMessage>{message(Kind::Question, longText), message(Kind::Answer, longText),
                                  message(Kind::Question, u"q2"_s), message(Kind::Answer, longText),
                                  message(Kind::Question, u"q3"_s)}
            << 50 << QList<ChatTurn>{{Role::User, u"q3"_s}};
        // "a1" is as short as "a2", but its question has 300 characters and cannot stay. Keeping
        // "a1" alone would open the history with an assistant turn, so it is dropped too.
        QTest::newRow("an older pair that fits stays, and the history starts with a question")
            << QList<ChatMessage>{message(Kind::Question, longText), message(Kind::Answer, u"a1"_s),
                                  message(Kind::Question, u"q2"_s), message(Kind::Answer, u"a2"_s),
                                  message(Kind::Question, u"q3"_s)}
            << 10
            << QList<ChatTurn>{{Role::User, u"q2"_s}, {Role::Assistant, u"a2"_s}, {Role::User, u"q3"_s}};
        QTest::newRow("the newest question even over the budget")
            << QList<ChatMessage>{message(Kind::Question, longText)} << 5 << QList<ChatTurn>{{Role::User, longText}};
    }
    void historyKeepsRealPairsWithinTheBudget()
    {
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(int, budget);
        QFETCH(QList<ChatTurn>, turns);
        QCOMPARE(ChatHistory::turns(messages, budget), turns);
    }

    void questionsThatAreNotSent()
    {
        ChatFixture f;
        f.chat.send(u"  \n\t "_s);
        QVERIFY(f.chat.messages().isEmpty());
        f.chat.setMode(ProjectChatModel::Mode::Note);
        // A non-empty draft shows that the refusal comes from note mode without a chosen note, not
        // from an empty field.
        f.chat.setDraftText(u"What now?"_s);
        QVERIFY(!f.chat.canSend());
        QVERIFY(!f.chat.quickPromptsEnabled());
        // send() has to refuse by itself; it does not rely on its caller having asked canSend().
        f.chat.send(u"What now?"_s);
        QVERIFY(f.chat.messages().isEmpty());
        QVERIFY(f.model.requests.isEmpty());
    }

    void withoutTheModelEachTryAddsTheNotice()
    {
        ChatFixture f;
        f.model.available = false;
        f.chat.setDraftText(u"Who is for?"_s);
        // The question is not added to the messages and the draft stays, so the same text can be
        // sent again once a model is there. Two tries leave two notices and nothing else.
        f.chat.send(f.chat.draftText());
        f.chat.send(f.chat.draftText());
        QCOMPARE(f.modelRequired, 2);
        QCOMPARE(f.chat.messages().size(), 2);
        QCOMPARE(f.chat.messages().at(0).kind, Kind::Notice);
        QCOMPARE(f.chat.messages().at(0).text, ProjectChatModel::missingModelNotice(sixteenGiB));
        QCOMPARE(f.chat.draftText(), u"Who is for?"_s);
        QVERIFY(!f.chat.isAnswering());
        QVERIFY(f.model.requests.isEmpty());
        // The wording changes exactly at the limit: one byte less still gets the "16 GB" text.
        QVERIFY(ProjectChatModel::missingModelNotice(sixteenGiB - 1).contains(u"16 GB"_s));
        QVERIFY(ProjectChatModel::missingModelNotice(sixteenGiB).contains(u"7.1 GB"_s));
    }

    void anAnswerStreamsIntoItsPlaceholder()
    {
        ChatFixture f;
        f.model.available = false;
        // Leaves a notice at index 0, which puts the question at index 1 and the answer's
        // placeholder at index 2.
        f.chat.send(u"first"_s);
        f.model.available = true;
        f.model.answers = {u"Ann is for, Ben is against."_s};
        // Each partial is the whole text so far, not just the part added since the last one.
        f.model.partials = {u"Ann"_s, u"Ann is for"_s};
        QStringList seen;
        // The final answer replaces the streamed text, so the steps in between can only be seen by
        // recording the last message at every change.
        connect(&f.chat, &ProjectChatModel::messagesChanged, &f.chat,
                [&] { seen.append(f.chat.messages().constLast().text); });
        f.chat.setDraftText(u"  Who is for?  "_s);
        f.chat.send(f.chat.draftText());
        QTRY_VERIFY(!f.chat.isAnswering());
        QVERIFY(seen.contains(u"Ann is for"_s));
        QCOMPARE(f.chat.draftText(), QString());
        QCOMPARE(f.chat.messages().size(), 3);
        QCOMPARE(f.chat.messages().at(1).text, u"Who is for?"_s);
        QCOMPARE(f.chat.messages().at(2).kind, Kind::Answer);
        QCOMPARE(f.chat.messages().at(2).text, u"Ann is for, Ben is against."_s);
        // The earlier notice is not sent; the prompt carries the map.
        const ScriptedModel::Request &request = f.model.requests.constFirst();
        QCOMPARE(request.turns, (QList<ChatTurn>{{Role::User, u"Who is for?"_s}}));
        QCOMPARE(request.maxTokens, 700);
        QVERIFY(request.system.startsWith(PeopleAI::chatPreamble + u"Проект: Garden\n"_s));
        QVERIFY(f.graph.diagnostics.calls.contains(u"feature local_ai/ai_request/success timed"_s));
    }

    // A missing answer ends the stream early. Text that has already arrived stays, marked with "
    // …"; with none, the placeholder shows a fixed sentence instead.
    void answersThatStop_data()
    {
        QTest::addColumn<QStringList>("partials");
        QTest::addColumn<QString>("shown");
        QTest::newRow("after partial text") << QStringList{u"Ann"_s} << u"Ann …"_s;
        QTest::newRow("before any text") << QStringList() << ProjectChatModel::noAnswerText();
    }
    void answersThatStop()
    {
        QFETCH(QStringList, partials);
        QFETCH(QString, shown);
        ChatFixture f;
        f.model.answers = {std::nullopt};
        f.model.partials = partials;
        f.chat.send(u"Who?"_s);
        QTRY_VERIFY(!f.chat.isAnswering());
        QCOMPARE(f.chat.messages().constLast().text, shown);
        // Neither goes to the model with the next question.
        f.model.answers = {u"Ann."_s};
        f.model.partials.clear();
        f.chat.send(u"Again?"_s);
        QTRY_VERIFY(!f.chat.isAnswering());
        // Since the stopped answer is left out, the two questions stand side by side and merge
        // into one user turn.
        QCOMPARE(f.model.requests.constLast().turns, (QList<ChatTurn>{{Role::User, u"Who?\n\nAgain?"_s}}));
    }

    void emptyingOrClosingTheChatStopsItsAnswer()
    {
        ChatFixture f;
        // Keeps the first answer under way long enough for the mode change to interrupt it.
        f.model.delay = std::chrono::milliseconds(40);
        f.model.answers = {u"Fresh answer"_s};
        f.chat.send(u"Who?"_s);
        QVERIFY(f.chat.isAnswering());
        QVERIFY(f.chat.showsThinking());
        f.chat.setMode(ProjectChatModel::Mode::Note);
        QVERIFY(f.chat.messages().isEmpty());
        QVERIFY(!f.chat.isAnswering());

        // A new question does not wait for the stopped one's time-out.
        f.chat.setMode(ProjectChatModel::Mode::Project);
        f.chat.send(u"Now?"_s);
        QTRY_VERIFY(!f.chat.isAnswering());
        // Only the second question and its answer; nothing of the stopped one came back into the
        // emptied list.
        QCOMPARE(f.chat.messages().size(), 2);
        QCOMPARE(f.chat.messages().at(1).text, u"Fresh answer"_s);
        QTRY_VERIFY(f.jobs.jobs().isEmpty());
        // The stopped answer recorded nothing.
        QCOMPARE(f.graph.diagnostics.calls.count(u"feature local_ai/ai_request/success timed"_s), 1);
        // Joined into one string because contains() on a list matches whole entries only.
        QVERIFY(!f.graph.diagnostics.calls.join(u'|').contains(u"failure"_s));

        f.chat.send(u"And then?"_s);
        QVERIFY(f.chat.isAnswering());
        f.chat.close();
        // Waits for the job list instead of isAnswering(), so that a late answer would already
        // have arrived. The placeholder is still there and still empty.
        QTRY_VERIFY(f.jobs.jobs().isEmpty());
        QCOMPARE(f.chat.messages().constLast().text, QString());
    }

    void notePicking()
    {
        ChatFixture f;
        QCoro::waitFor(f.chat.loadNotes());
        QCOMPARE(f.chat.noteEntries().size(), 3);
        f.chat.setMode(ProjectChatModel::Mode::Note);
        f.chat.setNoteQuery(u"MEETING"_s);
        QVERIFY(f.chat.showsMatches());
        QCOMPARE(f.chat.matchingNotes().size(), 2);
        // The query is not trimmed.
        f.chat.setNoteQuery(u"  meeting"_s);
        // Both matching titles have one space before the word, so a query with two finds neither.
        QCOMPARE(f.chat.matchingNotes().size(), 0);
        // A query of nothing but spaces counts as no query, although leading spaces otherwise take
        // part in the match.
        f.chat.setNoteQuery(u"   "_s);
        QVERIFY(!f.chat.showsMatches());

        f.model.answers = {u"Agreed on the budget."_s};
        f.chat.selectNote(f.chat.noteEntries().at(1));
        QCOMPARE(f.chat.noteQuery(), QString());
        QVERIFY(f.chat.quickPromptsEnabled());
        f.chat.send(f.chat.quickPrompts().constLast());
        QTRY_VERIFY(!f.chat.isAnswering());
        QVERIFY(f.model.requests.constLast().system.contains(u"=== ВЫБРАННАЯ ЗАМЕТКА: «Budget review» ===\nAnn agreed."_s));
        // Going to the other mode and back empties the messages but keeps the chosen note.
        f.chat.setMode(ProjectChatModel::Mode::Project);
        f.chat.setMode(ProjectChatModel::Mode::Note);
        QVERIFY(f.chat.messages().isEmpty());
        QCOMPARE(f.chat.selectedNote()->noteID, u"n2"_s);
        f.chat.clearSelectedNote();
        // The preview needs a chosen note; without one, switching it on has no effect.
        f.chat.setShowsStatusPreview(true);
        QVERIFY(!f.chat.showsStatusPreview());
    }
};

TALVOR_TEST_MAIN(ProjectChatTest)
#include "tst_projectchat.moc"
