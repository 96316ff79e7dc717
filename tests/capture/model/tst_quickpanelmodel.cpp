/*
 * Tests QuickPanelModel in its search and add modes against a program whose searches and parses
 * wait at gates, so a test can choose the order in which answers arrive. A query or a submit
 * records a gate; opening it resumes the coroutine, and the model must decide whether the answer
 * still counts. Accepted drafts then go through createItem, and the recorded titles, events,
 * errors and closes show what reached the program. The services point into Program and the
 * dictation fake, so both are declared before the panel and outlive it.
 */
#include "capture/model/QuickPanelModel.h"

#include "capture/rules/CaptureParser.h"
#include "tests/capture/model/FakeDictation.h"
#include "tests/capture/model/OpenGate.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QPointer>
#include <QtTest>

using namespace talvor;
using Content = QuickPanelModel::Content;

namespace {

using Gate = test::OpenGate;

// The parameters are taken by value because a coroutine copies them into its frame; references
// would dangle once the calling lambda has returned. The answer is therefore fixed when the call
// is made, and a result inserted later does not reach it.
template <typename T>
QCoro::Task<T> answerWhenOpen(std::shared_ptr<Gate> gate, T value)
{
    co_await qCoro(gate.get(), &Gate::opened);
    co_return value;
}

SearchHit hit(const QString &id)
{
    // The tests tell hits apart by id alone; the other fields are fillers.
    return {id, id, Date(0), std::nullopt, false};
}

CaptureDraft draft(const QString &title, DraftKind kind = DraftKind::Reminder)
{
    CaptureDraft made;
    made.title = title;
    made.kind = kind;
    return made;
}

// The program around one panel: searches and parses wait at gates the test opens; item
// writes answer at once, refusing the titles in `refused`.
struct Program {
    test::FakeClock clock{Date(794146049)}; // 2026-03-02 13:07:29 in Berlin, a Monday
    // Built from `clock`, so it has to stay below it: members are initialised in the order of
    // their declaration.
    CaptureParser rules{CivilCalendar(), clock};
    QList<std::pair<QString, std::shared_ptr<Gate>>> searches; // "full:", "titles:", "ranked:" + text
    QList<std::pair<QString, std::shared_ptr<Gate>>> parses;
    QHash<QString, QList<SearchHit>> results;
    QHash<QString, QList<CaptureDraft>> parsed;
    QStringList created;
    QStringList refused;
    QList<std::pair<DraftKind, bool>> events;
    QStringList errors;
    int closes = 0;
    int preparedSearches = 0;
    // Null lets writes run straight through. When set, the writes share this one gate, and opening
    // it wakes only a write that is already waiting, so a batch of adds needs one open() per
    // write.
    std::shared_ptr<Gate> writeGate;

    QCoro::Task<QList<SearchHit>> searching(const QString &key)
    {
        auto gate = std::make_shared<Gate>();
        // Recorded before the coroutine is returned, so a test finds the key as soon as the panel
        // has asked. The prefix tells which of the three searches was chosen, as in "full:milk" or
        // "titles:ab".
        searches.append({key, gate});
        return answerWhenOpen(gate, results.value(key));
    }

    QuickPanelServices services()
    {
        QuickPanelServices s;
        s.searchFullText = [this](SearchQuery query) { return searching(QStringLiteral("full:") + query.terms.join(u' ')); };
        s.searchTitles = [this](QString text) { return searching(QStringLiteral("titles:") + text); };
        s.search = [this](QString text) { return searching(QStringLiteral("ranked:") + text); };
        s.prepareSearch = [this] { ++preparedSearches; };
        s.parse = [this](QString text, Date) {
            auto gate = std::make_shared<Gate>();
            parses.append({text, gate});
            return answerWhenOpen(gate, parsed.value(text));
        };
        s.rules = &rules;
        s.periodSummary = [](Date start, Date end) { return PeriodSummary{start, end, {}}; };
        s.recognizeLines = [](QImage) -> QCoro::Task<QStringList> {
            // Answers without waiting and whatever the image holds. The first line carries a list
            // dash, the second does not.
            co_return QStringList{QStringLiteral("- купить молоко"), QStringLiteral("позвонить маме")};
        };
        s.resolveTarget = [](CaptureDraft d) {
            // Only a draft without a calendar gets the inbox, so a calendar already chosen
            // survives.
            if (!d.calendarID)
                d.calendarID = QStringLiteral("inbox");
            return d;
        };
        s.createItem = [this](CaptureDraft, QString title) -> QCoro::Task<bool> {
            if (writeGate) {
                // The copy lives in the coroutine frame and keeps the gate alive while this write
                // waits, even if the test resets `writeGate` meanwhile.
                std::shared_ptr<Gate> gate = writeGate;
                co_await qCoro(gate.get(), &Gate::opened);
            }
            // Looked at after the wait, so a test may still change `refused` while a write is
            // held. A refused title is not added to `created`.
            if (refused.contains(title))
                co_return false;
            created.append(title);
            co_return true;
        };
        s.recordCaptureEvent = [this](DraftKind kind, bool saved) { events.append({kind, saved}); };
        s.showError = [this](QString message) { errors.append(message); };
        s.close = [this] { ++closes; };
        s.clock = &clock;
        return s;
    }

    void openSearch(const QString &key)
    {
        // Opens each gate recorded under the key, so repeated searches for one text are released
        // together. Gates that have already answered have nobody waiting, and a key that was not
        // asked for changes nothing.
        for (const auto &[k, gate] : std::as_const(searches)) {
            if (k == key)
                gate->open();
        }
    }

    // The index counts parses in the order they were asked for, from 0, and must name one that has
    // been started.
    void openParse(int index) { parses.at(index).second->open(); }
};

QStringList titles(const QList<CaptureDraft> &drafts)
{
    QStringList result;
    for (const CaptureDraft &d : drafts)
        result.append(d.title);
    return result;
}

} // namespace

class QuickPanelModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A panel that opens to search readies the searches once, before the first key; one that
    // opens to add does not.
    void searchIsReadiedWhenThePanelOpensToSearch()
    {
        Program p;
        {
            QuickPanelModel panel(p.services(), QuickPanelMode::Search);
            QCOMPARE(p.preparedSearches, 1);
            panel.setQuery(QStringLiteral("milk"));
            QCOMPARE(p.preparedSearches, 1);
        }
        QuickPanelModel adding(p.services(), QuickPanelMode::Add);
        QCOMPARE(p.preparedSearches, 1);
    }

    void liveSearchShowsOnlyTheNewestResult()
    {
        Program p;
        p.results.insert(QStringLiteral("full:mil"), {hit(QStringLiteral("old"))});
        p.results.insert(QStringLiteral("full:milk"), {hit(QStringLiteral("a")), hit(QStringLiteral("b"))});
        QuickPanelModel panel(p.services(), QuickPanelMode::Search);
        panel.setQuery(QStringLiteral("mil"));
        panel.setQuery(QStringLiteral("milk"));
        p.openSearch(QStringLiteral("full:milk"));
        QCOMPARE(panel.hits().size(), 2);
        // Moves off the default so that a late overwrite would show: the stale list holds the
        // single hit "old", where index 1 does not exist.
        panel.setSelection(1);
        // The overtaken search answers last and is dropped.
        p.openSearch(QStringLiteral("full:mil"));
        QCOMPARE(panel.hits().first().id, QStringLiteral("a"));
        QCOMPARE(panel.selection(), 1);
        QCOMPARE(panel.content(), Content::Hits);

        // Without a term of three letters the titles are searched.
        panel.setQuery(QStringLiteral("ab"));
        QCOMPARE(p.searches.last().first, QStringLiteral("titles:ab"));
        // A blank query empties the list and shows nothing; one that finds nothing says so.
        panel.setQuery(QStringLiteral("   "));
        QVERIFY(panel.hits().isEmpty());
        QCOMPARE(panel.content(), Content::Nothing);
        // `results` has no entry for this key, so the search ends with an empty list. That is
        // shown differently from a blank query, which asks nothing.
        panel.setQuery(QStringLiteral("zzz"));
        p.openSearch(QStringLiteral("full:zzz"));
        QCOMPARE(panel.content(), Content::NothingFound);
    }

    void returnRunsTheRankedSearchUntilTheQueryChanges()
    {
        Program p;
        p.results.insert(QStringLiteral("ranked:dentist"), {hit(QStringLiteral("r"))});
        p.results.insert(QStringLiteral("full:dentist"), {hit(QStringLiteral("live"))});
        QuickPanelModel panel(p.services(), QuickPanelMode::Search);
        // With an empty query, submit starts no search at all.
        panel.submit();
        QVERIFY(p.searches.isEmpty());
        panel.setQuery(QStringLiteral("dentist"));
        // The live search for the same text is left waiting while the ranked one starts, so the
        // hit "r" below can come only from the ranked answer.
        panel.submit();
        QCOMPARE(panel.content(), Content::Searching);
        p.openSearch(QStringLiteral("ranked:dentist"));
        QCOMPARE(panel.hits().first().id, QStringLiteral("r"));
        QCOMPARE(panel.content(), Content::Hits);

        // Editing drops a running full search and its searching row.
        panel.submit();
        // The added space counts as an edit although the search terms stay the same, so the live
        // hits are again those under "full:dentist".
        panel.setQuery(QStringLiteral("dentist "));
        QVERIFY(!panel.isSearching());
        p.openSearch(QStringLiteral("ranked:dentist"));
        // The hits of the first ranked search stay listed until a live answer replaces them; the
        // edit alone does not empty the list.
        QCOMPARE(panel.hits().first().id, QStringLiteral("r"));
        p.openSearch(QStringLiteral("full:dentist"));
        QCOMPARE(panel.hits().first().id, QStringLiteral("live"));
    }

    void arrowsStayWithinTheHits()
    {
        Program p;
        p.results.insert(QStringLiteral("full:tea"), {hit(QStringLiteral("1")), hit(QStringLiteral("2"))});
        QuickPanelModel panel(p.services(), QuickPanelMode::Search);
        // With no hits the selection rests at 0, the index the first hit will take.
        panel.moveSelection(1);
        QCOMPARE(panel.selection(), 0);
        panel.setQuery(QStringLiteral("tea"));
        p.openSearch(QStringLiteral("full:tea"));
        // With two hits the range is 0 to 1: a step up from 0 stays at 0, and two steps down from
        // 0 stop at 1 without wrapping round.
        panel.moveSelection(-1);
        QCOMPARE(panel.selection(), 0);
        panel.moveSelection(1);
        panel.moveSelection(1);
        QCOMPARE(panel.selection(), 1);
    }

    void submitParsesIntoResolvedDrafts()
    {
        Program p;
        p.parsed.insert(QStringLiteral("buy milk tomorrow"), {draft(QStringLiteral("buy milk"))});
        QuickPanelModel panel(p.services(), QuickPanelMode::Add);
        QCOMPARE(panel.content(), Content::Examples);
        // The answer is stored under the text without its outer spaces and line break, so the
        // draft below appears only if the panel trims before it parses.
        panel.setQuery(QStringLiteral("  buy milk tomorrow \n"));
        // Typing never parses.
        QVERIFY(p.parses.isEmpty());
        panel.submit();
        QCOMPARE(panel.content(), Content::Busy);
        p.openParse(0);
        QCOMPARE(titles(panel.drafts()), QStringList{QStringLiteral("buy milk")});
        // The parsed draft named no calendar; the inbox comes from resolveTarget, which the panel
        // applies before it shows the draft.
        QCOMPARE(panel.drafts().first().calendarID, std::optional(QStringLiteral("inbox")));
        QCOMPARE(panel.content(), Content::Reviewing);

        // Return on a blank field empties the list and starts nothing.
        panel.setQuery(QStringLiteral(" \t"));
        panel.submit();
        QVERIFY(panel.drafts().isEmpty());
        // Still the one parse from the first submit.
        QCOMPARE(p.parses.size(), 1);
    }

    void onlyTheLatestParseOfTheFieldsTextCounts()
    {
        Program p;
        p.parsed.insert(QStringLiteral("first"), {draft(QStringLiteral("one"))});
        p.parsed.insert(QStringLiteral("second"), {draft(QStringLiteral("two"))});
        QuickPanelModel panel(p.services(), QuickPanelMode::Add);
        panel.setQuery(QStringLiteral("first"));
        panel.submit();
        panel.setQuery(QStringLiteral("second"));
        panel.submit();
        // Index 1 is the parse of "second", the newer of the two that are waiting.
        p.openParse(1);
        QCOMPARE(titles(panel.drafts()), QStringList{QStringLiteral("two")});
        // The older parse ends last and changes nothing.
        p.openParse(0);
        QCOMPARE(titles(panel.drafts()), QStringList{QStringLiteral("two")});
        QVERIFY(!panel.isParsing());

        // A parse whose text left the field is dropped, and the panel is idle again.
        panel.setQuery(QStringLiteral("first"));
        panel.submit();
        panel.setQuery(QStringLiteral("first, edited"));
        p.openParse(2);
        // Unlike the quick add model, editing here leaves the drafts of the last accepted parse in
        // place, so "two" is still listed after both changes of the text.
        QCOMPARE(titles(panel.drafts()), QStringList{QStringLiteral("two")});
        QVERIFY(!panel.isParsing());
    }

    void periodQuestionsShowTheirSummary()
    {
        Program p;
        QuickPanelModel panel(p.services(), QuickPanelMode::Add);
        // A dated text that is no question is parsed while no summary is shown...
        panel.setQuery(QStringLiteral("Анна завтра"));
        panel.submit();
        QCOMPARE(p.parses.size(), 1);
        // ...an agenda question, or a bare date, shows its day...
        panel.setQuery(QStringLiteral("что завтра"));
        panel.submit();
        QCOMPARE(panel.content(), Content::Summary);
        QVERIFY(!panel.isParsing());
        // The summary echoes the start it was asked for. The clock stands at Monday 13:07 and
        // tomorrow begins at the next midnight, so its start lies ahead; a summary of today would
        // start behind the clock and fail.
        QVERIFY(panel.periodSummary()->start > p.clock.now());
        // ...and then the dated text asks for its summary too.
        panel.setQuery(QStringLiteral("Анна завтра"));
        panel.submit();
        QCOMPARE(panel.content(), Content::Summary);
        // The count has not grown since the first submit: the same text took the other path
        // because a summary was on show when it was sent.
        QCOMPARE(p.parses.size(), 1);
        // The overtaken parse leaves the summary alone.
        p.openParse(0);
        // That parse was for the very text that is back in the field, so comparing texts would not
        // reveal it as overtaken; the later submit has to count as well.
        QCOMPARE(panel.content(), Content::Summary);
        panel.clear();
        QCOMPARE(panel.content(), Content::Examples);
    }

    void photoLinesBecomeDrafts()
    {
        Program p;
        QuickPanelModel panel(p.services(), QuickPanelMode::Add);
        // A typed text stands in the field to show that drafts made from a photo do not replace
        // it.
        panel.setQuery(QStringLiteral("typed"));
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        panel.recognizePhoto(image);
        QTRY_VERIFY(!panel.isParsing());
        QCOMPARE(panel.drafts().size(), 2);
        // The line was "- купить молоко". Only one word is looked for, so the exact title the
        // rules make of it is left open.
        QVERIFY(panel.drafts().first().title.contains(QStringLiteral("молоко")));
        QCOMPARE(panel.drafts().first().calendarID, std::optional(QStringLiteral("inbox")));
        QCOMPARE(panel.query(), QStringLiteral("typed"));
    }

    void addingOneDraftAtATime()
    {
        Program p;
        p.writeGate = std::make_shared<Gate>();
        // The two kinds differ so that the recorded events show which draft each of them belongs
        // to.
        p.parsed.insert(QStringLiteral("x"), {draft(QStringLiteral("call Anna"), DraftKind::Event), draft(QStringLiteral("pay"))});
        QuickPanelModel panel(p.services(), QuickPanelMode::Add);
        panel.setQuery(QStringLiteral("x"));
        panel.submit();
        p.openParse(0);
        // Both ids are copied before any add, because a successful add removes its draft and
        // shifts the positions of the rest.
        const QUuid first = panel.drafts().at(0).id;
        const QUuid second = panel.drafts().at(1).id;
        panel.addDraft(first);
        QVERIFY(panel.isAdding());
        // A second press while the first add runs does nothing.
        panel.addDraft(second);
        p.writeGate->open();
        QCOMPARE(p.created, QStringList{QStringLiteral("call Anna")});
        QCOMPARE(titles(panel.drafts()), QStringList{QStringLiteral("pay")});
        QCOMPARE(p.events, (QList<std::pair<DraftKind, bool>>{{DraftKind::Event, true}}));
        // One draft is still listed, so a successful add does not close the panel yet.
        QCOMPARE(p.closes, 0);

        // A refused add keeps its card; the last successful one closes the panel.
        p.writeGate.reset();
        // With the gate gone a write ends inside addDraft, so the checks can follow the call
        // directly.
        p.refused = QStringList{QStringLiteral("pay")};
        panel.addDraft(second);
        QCOMPARE(panel.drafts().size(), 1);
        // A refused write is recorded too, with false for not saved.
        QCOMPARE(p.events.last(), std::pair(DraftKind::Reminder, false));
        QCOMPARE(p.closes, 0);
        p.refused.clear();
        panel.addDraft(second);
        QVERIFY(panel.drafts().isEmpty());
        QCOMPARE(p.closes, 1);
    }

    void addAllSkipsBlankAndDismissedDrafts()
    {
        Program p;
        p.writeGate = std::make_shared<Gate>();
        p.refused = QStringList{QStringLiteral("two")};
        p.parsed.insert(QStringLiteral("x"), {draft(QStringLiteral("one")), draft(QStringLiteral("\n")), draft(QStringLiteral("two")),
                                              draft(QStringLiteral("three")), draft(QStringLiteral("four"))});
        QuickPanelModel panel(p.services(), QuickPanelMode::Add);
        panel.setQuery(QStringLiteral("x"));
        panel.submit();
        p.openParse(0);
        // An edited copy keeps the draft's id, which is how updateDraft knows the entry it
        // replaces.
        CaptureDraft edited = panel.drafts().at(3);
        edited.title = QStringLiteral("three, edited");
        panel.updateDraft(edited);
        panel.addAllDrafts();
        // Dismissed while the first add runs: never written.
        panel.removeDraft(panel.drafts().at(4).id);
        // The writes that wait are "one", "two" and "three, edited". The fourth open() would
        // release "four" if the batch still held it, so its absence from `created` shows that
        // dismissing it took effect after the batch had begun.
        for (int i = 0; i < 4; ++i)
            p.writeGate->open();
        QCOMPARE(p.created, (QStringList{QStringLiteral("one"), QStringLiteral("three, edited")}));
        // The line-break title is refused before any write, with no diagnostic event.
        QCOMPARE(p.errors, QStringList{QStringLiteral("The task has no title")});
        // One event for each write that was tried: "one" saved, "two" refused, "three, edited"
        // saved.
        QCOMPARE(p.events.size(), 3);
        // What could not be added stays in its old order, and since something is left the panel is
        // not closed.
        QCOMPARE(titles(panel.drafts()), (QStringList{QStringLiteral("\n"), QStringLiteral("two")}));
        QVERIFY(!panel.isAdding());
        QCOMPARE(p.closes, 0);

        // Dismissing the rest empties the list without closing.
        panel.dismissAllDrafts();
        QCOMPARE(p.closes, 0);
    }

    void workOutlivesThePanel()
    {
        Program p;
        p.writeGate = std::make_shared<Gate>();
        p.parsed.insert(QStringLiteral("x"), {draft(QStringLiteral("one")), draft(QStringLiteral("two"))});
        // On the heap, so the test can end the panel's life while a parse and a batch of adds are
        // still waiting.
        auto *panel = new QuickPanelModel(p.services(), QuickPanelMode::Add);
        panel->setQuery(QStringLiteral("x"));
        panel->submit();
        p.openParse(0);
        panel->addAllDrafts();
        // The same text is sent again during the adds, so a second parse waits beside the first
        // write when the panel goes.
        panel->setQuery(QStringLiteral("x"));
        panel->submit();
        delete panel;
        // The parse ends into nothing; the adds still write both items and record them.
        p.openParse(1);
        // The first open() lets "one" through, after which "two" starts to wait at the same gate
        // and needs the second.
        p.writeGate->open();
        p.writeGate->open();
        QCOMPARE(p.created, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(p.events.size(), 2);
        // Both items are written, but with the panel gone nothing asks for a close.
        QCOMPARE(p.closes, 0);
    }

    void aDictationIsParsedAndItsRecordingGoesWithTheLastAdd()
    {
        Program p;
        test::FakeDictation voice;
        p.parsed.insert(QStringLiteral("buy milk and call Anna"), {draft(QStringLiteral("buy milk")), draft(QStringLiteral("call Anna"))});
        QuickPanelServices services = p.services();
        services.dictation = &voice;
        services.dictationLanguage = [] { return std::optional(QStringLiteral("en")); };
        services.close = [&] {
            // Counted before the check because a failed QVERIFY returns from the lambda; the wait
            // for `closes` at the end would then run out as well.
            ++p.closes;
            // The recording is let go before the panel closes.
            QVERIFY(voice.calls.contains(QStringLiteral("commit 1")));
        };
        // Opened to dictate: it records at once.
        QuickPanelModel panel(services, QuickPanelMode::Add, true);
        // The third constructor argument starts the recording, so the single toggle below stops it
        // and does not start one.
        QVERIFY(panel.dictation().isRecording());
        panel.setQuery(QStringLiteral("typed first"));
        panel.dictation().toggle();
        QCOMPARE(panel.content(), Content::Busy);
        // Set while the transcription is still held at its gate, so this is the text it will
        // return.
        voice.nextText = QStringLiteral("buy milk and call Anna");
        voice.gate->open();
        // The dictated text replaces what was typed and is parsed without a submit(); the parse
        // opened next exists only for that reason.
        QCOMPARE(panel.query(), QStringLiteral("buy milk and call Anna"));
        p.openParse(0);
        QCOMPARE(panel.drafts().size(), 2);
        // No commit yet: after the transcription the recording is only acknowledged, and it is let
        // go once the last draft has been added.
        QCOMPARE(voice.calls, (QStringList{QStringLiteral("cancel"), QStringLiteral("start"), QStringLiteral("stop en"),
                                           QStringLiteral("ack 1")}));
        panel.addAllDrafts();
        QTRY_COMPARE(p.closes, 1);
    }

    void aDictationProblemShowsUntilThereIsSomethingElse()
    {
        Program p;
        test::FakeDictation voice;
        voice.error = QStringLiteral("Microphone access denied");
        QuickPanelServices services = p.services();
        services.dictation = &voice;
        QuickPanelModel panel(services, QuickPanelMode::Add);
        // The error was there before the panel was built, so it shows without any recording having
        // been tried.
        QCOMPARE(panel.content(), Content::DictationError);
        // Escape while recording keeps the panel.
        panel.dictation().toggle();
        // The first escape ends only the recording. With nothing left to stop, the second one
        // closes the panel.
        panel.escape();
        QCOMPARE(p.closes, 0);
        QVERIFY(!panel.dictation().isRecording());
        panel.escape();
        QCOMPARE(p.closes, 1);
    }
};

TALVOR_TEST_MAIN(QuickPanelModelTest)
#include "tst_quickpanelmodel.moc"
