/*
 * Checks how an edited reminder row moves between pending, saving, failed, saved and blocked, with
 * no storage involved. Recording a draft gives its row a generation number, starting an attempt
 * needs that number, and finishing one counts only while it is still the row's current number.
 * This keeps a late answer from marking newer typing as saved. A table takes a prepared entry
 * through one event at a time, other tests follow longer sequences, and the last one covers how
 * two drafts are compared.
 */
#include "reminders/model/ReminderDraftSaveState.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <limits>

using namespace talvor;

namespace {

using Status = ReminderDraftSaveState::Status;
using Kind = Status::Kind;
using Attempt = ReminderDraftSaveState::Attempt;
using FinishResult = ReminderDraftSaveState::FinishResult;

// The table works on this one key, so in transitions() the queries about the whole state have to
// agree with those about the row.
const QString row = QStringLiteral("row");

ReminderEditDraft typedTitle(const QString &title)
{
    return ReminderEditDraft{title, QString(), std::nullopt};
}

// The digest is what tells two revisions apart here; kind and identifier are the same for all of
// them.
ExternalEditRevision revision(const QString &digest)
{
    ExternalEditRevision revision;
    revision.kind = ExternalEditRevision::Kind::Reminder;
    revision.identifier = row;
    revision.digest = digest;
    return revision;
}

// The stored values that an editing run starts from. No typed draft has this title, so a base that
// was replaced along the way shows up in a comparison.
const ReminderEditDraft base = typedTitle(QStringLiteral("stored"));

// Where the entry of `row` stands before the event of a table row.
enum class Start { NoEntry, Pending, Saving, Failed, Saved, BlockedChanged, BlockedRecovered };
// The Same events use the title a that prepare() recorded, or the generation it kept. The Other
// events use another title, or the next number, which the entry does not have.
enum class Event {
    RecordSame,
    RecordOther,
    RecordRecovered,
    StartSame,
    StartOther,
    FinishSaved,
    FinishFailed,
    FinishConflict,
    FinishOther,
    Resume,
    Discard,
    DiscardUnsaved,
};

// Carries the entry's number along with the state, because the start and finish events have to
// name it.
struct Prepared {
    ReminderDraftSaveState state;
    // Stays 0 without an entry. No entry is ever given that number, so starting or finishing with
    // it finds nothing to act on.
    quint64 generation = 0;
};

// Reaches each state through the public calls, in the order of a real save: record, start, finish.
// The table thus rests on the calls it tests, and transitions() checks the status reached before
// it applies an event.
Prepared prepare(Start start)
{
    Prepared prepared;
    ReminderDraftSaveState &state = prepared.state;
    if (start == Start::NoEntry)
        return prepared;
    if (start == Start::BlockedRecovered) {
        // recordRecovered() returns no number, so it is read from the counter, which stands at
        // this entry's number because the entry is the only one.
        state.recordRecovered(typedTitle(QStringLiteral("a")), row, base);
        prepared.generation = state.lastGeneration();
        return prepared;
    }
    prepared.generation = state.recordEdit(typedTitle(QStringLiteral("a")), row, base, revision(QStringLiteral("1")));
    if (start == Start::Pending)
        return prepared;
    // The optional is filled at this point: the entry is pending and the number is its own.
    const Attempt attempt = *state.startAttempt(row, prepared.generation);
    switch (start) {
    case Start::Failed:
        state.finishAttempt(attempt, ReminderSaveOutcome::Failed);
        break;
    case Start::Saved:
        state.finishAttempt(attempt, ReminderSaveOutcome::Saved);
        break;
    case Start::BlockedChanged:
        state.finishAttempt(attempt, ReminderSaveOutcome::Conflict);
        break;
    // Saving needs no further step, as startAttempt() has already put the entry there.
    default:
        break;
    }
    return prepared;
}

QString finished(FinishResult result)
{
    switch (result) {
    case FinishResult::Saved:
        return QStringLiteral("saved");
    case FinishResult::Failed:
        return QStringLiteral("failed");
    case FinishResult::Blocked:
        return QStringLiteral("blocked");
    case FinishResult::Stale:
        return QStringLiteral("stale");
    }
    // No enumerator gets here. Because the switch has no default case, a compiler can point out a
    // new enumerator that has no text yet.
    return {};
}

// Applies the event and words its result: "new" for a fresh generation, "same" for the
// entry's own, "attempt" or "nothing" for a start, the finish result, "-" for no result.
QString apply(Prepared &prepared, Event event)
{
    ReminderDraftSaveState &state = prepared.state;
    // Has to be read before the event, since a fresh number is recognised as the one right after
    // it.
    const quint64 last = state.lastGeneration();
    const auto generation = [&](quint64 value) {
        // With 1 as the entry's number and the last one given, recording a again returns 1 and
        // reads "same", while recording b returns 2, which is 1 + 1, and reads "new".
        if (value == prepared.generation)
            return QStringLiteral("same");
        // The counter has to stand at the returned value too. The question mark appears in no
        // table row, so any other number fails the test.
        return value == last + 1 && state.lastGeneration() == value ? QStringLiteral("new") : QStringLiteral("?");
    };
    const auto finish = [&](quint64 attemptGeneration, ReminderSaveOutcome outcome) {
        // Builds the attempt by hand instead of taking it from startAttempt(), so a row can finish
        // an entry that was never started. Key and generation have to be enough to find the entry;
        // the other fields are the same for every event.
        return finished(state.finishAttempt(Attempt{row, attemptGeneration, typedTitle(QStringLiteral("a")), base, {}, false}, outcome));
    };
    switch (event) {
    case Event::RecordSame:
        // The title is the one recorded before, but the revision is 2 instead of 1: a new revision
        // alone gives no new generation.
        return generation(state.recordEdit(typedTitle(QStringLiteral("a")), row, base, revision(QStringLiteral("2"))));
    case Event::RecordOther:
        return generation(state.recordEdit(typedTitle(QStringLiteral("b")), row, base, revision(QStringLiteral("2"))));
    case Event::RecordRecovered:
        // An entry that is already there wins over a recovered draft, so the table expects pending
        // and saved to stay as they are. Only a row without an entry becomes blocked by it.
        state.recordRecovered(typedTitle(QStringLiteral("c")), row, base);
        return QStringLiteral("-");
    case Event::StartSame:
        return state.startAttempt(row, prepared.generation) ? QStringLiteral("attempt") : QStringLiteral("nothing");
    case Event::StartOther:
        // One above the entry's number is a generation that was not given out yet, so the entry
        // has to stay pending.
        return state.startAttempt(row, prepared.generation + 1) ? QStringLiteral("attempt") : QStringLiteral("nothing");
    case Event::FinishSaved:
        return finish(prepared.generation, ReminderSaveOutcome::Saved);
    case Event::FinishFailed:
        return finish(prepared.generation, ReminderSaveOutcome::Failed);
    case Event::FinishConflict:
        return finish(prepared.generation, ReminderSaveOutcome::Conflict);
    case Event::FinishOther:
        return finish(prepared.generation + 1, ReminderSaveOutcome::Saved);
    case Event::Resume: {
        const std::optional<quint64> resumed = state.resume(row, revision(QStringLiteral("3")));
        // An empty optional means that there was no block to release.
        return resumed ? generation(*resumed) : QStringLiteral("nothing");
    }
    case Event::Discard:
        // Removes the entry whatever its state; the table does this to one that is saving and to
        // one that is saved.
        state.discard(row);
        return QStringLiteral("-");
    case Event::DiscardUnsaved:
        // Drops failed and blocked entries but leaves a saved one, so its status can still be
        // asked for afterwards.
        state.discardUnsaved();
        return QStringLiteral("-");
    }
    return {};
}

// Spells out the expected status instead of asking the state for it, so the two sides of the
// comparison in transitions() come from different sources.
std::optional<Status> statusOf(Start start)
{
    switch (start) {
    case Start::NoEntry:
        return std::nullopt;
    case Start::Pending:
        return Status{Kind::Pending};
    case Start::Saving:
        return Status{Kind::Saving};
    case Start::Failed:
        return Status{Kind::Failed};
    case Start::Saved:
        return Status{Kind::Saved};
    case Start::BlockedChanged:
        // Both blocked states have the same kind and differ in their reason, which is how the
        // table tells them apart.
        return Status::blocked(ReminderDraftBlockReason::ChangedElsewhere);
    case Start::BlockedRecovered:
        return Status::blocked(ReminderDraftBlockReason::RecoveredAfterCrash);
    }
    return std::nullopt;
}

} // namespace

// The enums belong to the unnamed namespace above, yet can be named here because this is the same
// source file. All three types are table columns and have to be registered before QFETCH reads
// them.
Q_DECLARE_METATYPE(talvor::ReminderEditDraft)
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Event)

class ReminderDraftSaveStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void transitions_data();
    void transitions();
    void runOfEditingKeepsItsBaseUntilSaved();
    void blockedRowKeepsItsRevisionUntilResumed();
    void generationsAreSharedAndNeverZero();
    void typingDuringASaveMakesItStale();
    void aWrittenSaveHandsOnItsRevision();
    void flushStartsPendingRowsInKeyOrder();
    void recoveredDraftsCompareLoosely_data();
    void recoveredDraftsCompareLoosely();
};

// Each row names a start state, one event, the state after it and the result as worded by apply().
// The after column uses the same enum as the start, so a row can be read as one arrow between two
// states.
void ReminderDraftSaveStateTest::transitions_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Event>("event");
    QTest::addColumn<Start>("after");
    QTest::addColumn<QString>("result");

    // Some rules to read from the rows: another draft makes an entry pending again unless it is
    // blocked, where the draft is taken but the block stays. Pending and failed entries can start,
    // the others cannot. A finish is matched by generation and not by status, so it also works on
    // a pending, a saved or a recovered entry. A resumed entry is pending and not saving, so it
    // still has to be started.
    const struct {
        const char *name;
        Start start;
        Event event;
        Start after;
        const char *result;
    } rows[] = {
        {"no entry, edit", Start::NoEntry, Event::RecordOther, Start::Pending, "new"},
        {"no entry, recovered", Start::NoEntry, Event::RecordRecovered, Start::BlockedRecovered, "-"},
        {"pending, same draft", Start::Pending, Event::RecordSame, Start::Pending, "same"},
        {"saving, same draft", Start::Saving, Event::RecordSame, Start::Saving, "same"},
        {"saved, same draft", Start::Saved, Event::RecordSame, Start::Saved, "same"},
        {"blocked, same draft", Start::BlockedChanged, Event::RecordSame, Start::BlockedChanged, "same"},
        {"pending, other draft", Start::Pending, Event::RecordOther, Start::Pending, "new"},
        {"saving, other draft", Start::Saving, Event::RecordOther, Start::Pending, "new"},
        {"failed, other draft", Start::Failed, Event::RecordOther, Start::Pending, "new"},
        {"saved, other draft", Start::Saved, Event::RecordOther, Start::Pending, "new"},
        {"changed elsewhere, other draft", Start::BlockedChanged, Event::RecordOther, Start::BlockedChanged, "new"},
        {"recovered, other draft", Start::BlockedRecovered, Event::RecordOther, Start::BlockedRecovered, "new"},
        {"pending, recovered", Start::Pending, Event::RecordRecovered, Start::Pending, "-"},
        {"saved, recovered", Start::Saved, Event::RecordRecovered, Start::Saved, "-"},
        {"pending, start", Start::Pending, Event::StartSame, Start::Saving, "attempt"},
        {"failed, start", Start::Failed, Event::StartSame, Start::Saving, "attempt"},
        {"saving, start", Start::Saving, Event::StartSame, Start::Saving, "nothing"},
        {"saved, start", Start::Saved, Event::StartSame, Start::Saved, "nothing"},
        {"blocked, start", Start::BlockedChanged, Event::StartSame, Start::BlockedChanged, "nothing"},
        {"recovered, start", Start::BlockedRecovered, Event::StartSame, Start::BlockedRecovered, "nothing"},
        {"no entry, start", Start::NoEntry, Event::StartSame, Start::NoEntry, "nothing"},
        {"pending, start of another generation", Start::Pending, Event::StartOther, Start::Pending, "nothing"},
        {"saving, saved", Start::Saving, Event::FinishSaved, Start::Saved, "saved"},
        {"saving, failed", Start::Saving, Event::FinishFailed, Start::Failed, "failed"},
        {"saving, conflict", Start::Saving, Event::FinishConflict, Start::BlockedChanged, "blocked"},
        {"pending, saved", Start::Pending, Event::FinishSaved, Start::Saved, "saved"},
        {"recovered, saved", Start::BlockedRecovered, Event::FinishSaved, Start::Saved, "saved"},
        {"saved, conflict", Start::Saved, Event::FinishConflict, Start::BlockedChanged, "blocked"},
        {"saving, finish of another generation", Start::Saving, Event::FinishOther, Start::Saving, "stale"},
        {"no entry, finish", Start::NoEntry, Event::FinishSaved, Start::NoEntry, "stale"},
        {"changed elsewhere, resume", Start::BlockedChanged, Event::Resume, Start::Pending, "new"},
        {"recovered, resume", Start::BlockedRecovered, Event::Resume, Start::Pending, "new"},
        {"pending, resume", Start::Pending, Event::Resume, Start::Pending, "nothing"},
        {"saved, resume", Start::Saved, Event::Resume, Start::Saved, "nothing"},
        {"no entry, resume", Start::NoEntry, Event::Resume, Start::NoEntry, "nothing"},
        {"saving, discard", Start::Saving, Event::Discard, Start::NoEntry, "-"},
        {"saved, discard", Start::Saved, Event::Discard, Start::NoEntry, "-"},
        {"saved, discard unsaved", Start::Saved, Event::DiscardUnsaved, Start::Saved, "-"},
        {"failed, discard unsaved", Start::Failed, Event::DiscardUnsaved, Start::NoEntry, "-"},
        {"recovered, discard unsaved", Start::BlockedRecovered, Event::DiscardUnsaved, Start::NoEntry, "-"},
    };
    for (const auto &entry : rows)
        QTest::newRow(entry.name) << entry.start << entry.event << entry.after << QString::fromLatin1(entry.result);
}

// The status is compared twice. The first comparison proves that prepare() reached the start
// state, so a mistake there is not taken for a wrong transition.
void ReminderDraftSaveStateTest::transitions()
{
    QFETCH(Start, start);
    QFETCH(Event, event);
    QFETCH(Start, after);
    QFETCH(QString, result);

    Prepared prepared = prepare(start);
    QCOMPARE(prepared.state.status(row), statusOf(start));
    // Applies the event as part of the comparison, so the check of the state after it has to come
    // later.
    QCOMPARE(apply(prepared, event), result);
    QCOMPARE(prepared.state.status(row), statusOf(after));

    // The queries read the same status.
    const std::optional<Status> status = prepared.state.status(row);
    // The optional is tested first, as a row without an entry has no kind to look at.
    const bool blocked = status && status->kind == Kind::Blocked;
    // Everything short of saved counts as unsaved: pending, saving, failed and blocked. A blocked
    // draft therefore still turns up here, so that its text is not lost from view.
    QCOMPARE(prepared.state.unsavedDraft(row).has_value(), status && status->kind != Kind::Saved);
    QCOMPARE(prepared.state.blockReason(row).has_value(), blocked);
    QCOMPARE(prepared.state.blockedKeys().contains(row), blocked);
    // With a single entry the answer for the whole state has to equal the one for the row.
    QCOMPARE(prepared.state.hasBlockedDrafts(), blocked);
    QCOMPARE(prepared.state.hasSavingAttempt(), status && status->kind == Kind::Saving);
    QCOMPARE(prepared.state.hasUnsavedDrafts(), status && status->kind != Kind::Saved);
}

// The base is what the run of editing started from. It has to survive every further edit until a
// save succeeds, while draft and revision follow the latest call.
void ReminderDraftSaveStateTest::runOfEditingKeepsItsBaseUntilSaved()
{
    ReminderDraftSaveState state;
    const quint64 first = state.recordEdit(typedTitle(QStringLiteral("a")), row, base, revision(QStringLiteral("1")));
    // This call offers a as the base, but the run began at the stored title, so the attempt below
    // still has that as its base. The revision does move, from 1 to 2.
    state.recordEdit(typedTitle(QStringLiteral("ab")), row, typedTitle(QStringLiteral("a")), revision(QStringLiteral("2")));
    std::optional<Attempt> attempt = state.startAttempt(row, state.lastGeneration());
    // A start with the number in first would find nothing by now, as the second edit gave the row
    // a new one.
    QVERIFY(attempt && first != attempt->generation);
    QCOMPARE(attempt->base, base);
    QCOMPARE(attempt->revision, revision(QStringLiteral("2")));
    QCOMPARE(state.finishAttempt(*attempt, ReminderSaveOutcome::Saved), FinishResult::Saved);

    // A saved row edited again starts a new run from the given values.
    const quint64 next = state.recordEdit(typedTitle(QStringLiteral("abc")), row, typedTitle(QStringLiteral("ab")), std::nullopt);
    attempt = state.startAttempt(row, next);
    QCOMPARE(attempt->base, typedTitle(QStringLiteral("ab")));
    QCOMPARE(attempt->draft, typedTitle(QStringLiteral("abc")));
    QVERIFY(!attempt->resumed);
}

// Takes a row through a conflict, typing while it is blocked, and the release, and checks which of
// the values given on the way reach the next attempt.
void ReminderDraftSaveStateTest::blockedRowKeepsItsRevisionUntilResumed()
{
    ReminderDraftSaveState state;
    const quint64 generation = state.recordEdit(typedTitle(QStringLiteral("a")), row, base, revision(QStringLiteral("1")));
    QCOMPARE(state.finishAttempt(*state.startAttempt(row, generation), ReminderSaveOutcome::Conflict), FinishResult::Blocked);
    QCOMPARE(state.blockReason(row), ReminderDraftBlockReason::ChangedElsewhere);

    // The draft is taken while blocked, but neither it nor the base x offered here leads to a
    // save. The attempt after the release has ab as its draft and still the first base.
    const quint64 typedWhileBlocked = state.recordEdit(typedTitle(QStringLiteral("ab")), row, typedTitle(QStringLiteral("x")), revision(QStringLiteral("2")));
    QVERIFY(!state.startAttempt(row, typedWhileBlocked));
    QCOMPARE(state.unsavedDraft(row), typedTitle(QStringLiteral("ab")));

    // Releasing gives a new generation, so a start that still holds the number from the blocked
    // time does not go through.
    const std::optional<quint64> resumed = state.resume(row, revision(QStringLiteral("3")));
    QVERIFY(resumed && *resumed != typedWhileBlocked);
    const std::optional<Attempt> attempt = state.startAttempt(row, *resumed);
    QVERIFY(attempt);
    // The flag tells the one who saves that this attempt follows a release; an attempt after a
    // plain edit has it unset.
    QVERIFY(attempt->resumed);
    // The revision is the one given with the release, neither 1 from before the conflict nor 2
    // from the typing during it.
    QCOMPARE(attempt->revision, revision(QStringLiteral("3")));
    QCOMPARE(attempt->base, base);
    QCOMPARE(attempt->draft, typedTitle(QStringLiteral("ab")));

    // A recovered draft has no revision until the user releases it.
    ReminderDraftSaveState recovered;
    recovered.recordRecovered(typedTitle(QStringLiteral("r")), row, base);
    const std::optional<quint64> released = recovered.resume(row, revision(QStringLiteral("4")));
    QCOMPARE(recovered.startAttempt(row, *released)->revision, revision(QStringLiteral("4")));
}

// One counter serves all rows, which makes a number unique across them and lets it identify a
// single recorded draft.
void ReminderDraftSaveStateTest::generationsAreSharedAndNeverZero()
{
    ReminderDraftSaveState state;
    const quint64 a = state.recordEdit(typedTitle(QStringLiteral("a")), row, base, std::nullopt);
    // The same draft again keeps its number and does not move the counter.
    QCOMPARE(state.recordEdit(typedTitle(QStringLiteral("a")), row, base, std::nullopt), a);
    QCOMPARE(state.lastGeneration(), a);
    const quint64 b = state.recordEdit(typedTitle(QStringLiteral("b")), row, base, std::nullopt);
    // The title a was recorded before, but b came in between. Only the current draft is compared,
    // so this is a new edit with a new number.
    const quint64 again = state.recordEdit(typedTitle(QStringLiteral("a")), row, base, std::nullopt);
    const quint64 other = state.recordEdit(typedTitle(QStringLiteral("a")), QStringLiteral("other row"), base, std::nullopt);
    QCOMPARE(QSet<quint64>({a, b, again, other}).size(), 4);

    // The argument is the last number given, so the first edit gets the largest quint64. The next
    // one would wrap to 0, which is skipped, and gets 1.
    ReminderDraftSaveState wrapping(std::numeric_limits<quint64>::max() - 1);
    QCOMPARE(wrapping.recordEdit(typedTitle(QStringLiteral("a")), row, base, std::nullopt), std::numeric_limits<quint64>::max());
    QCOMPARE(wrapping.recordEdit(typedTitle(QStringLiteral("b")), row, base, std::nullopt), quint64(1));
}

// A save that ends after further typing wrote the older text. Its answer must not mark the row as
// saved, or the newer text would never be written.
void ReminderDraftSaveStateTest::typingDuringASaveMakesItStale()
{
    ReminderDraftSaveState state;
    const quint64 generation = state.recordEdit(typedTitle(QStringLiteral("a")), row, base, std::nullopt);
    const Attempt attempt = *state.startAttempt(row, generation);
    // The second edit gives the row a new number while the attempt still carries the old one, and
    // that makes the finish below stale.
    state.recordEdit(typedTitle(QStringLiteral("ab")), row, base, std::nullopt);
    QCOMPARE(state.finishAttempt(attempt, ReminderSaveOutcome::Saved), FinishResult::Stale);
    // The row stays pending with the text ab, ready for the next start.
    QCOMPARE(state.status(row), Status{Kind::Pending});
    QCOMPARE(state.unsavedDraft(row), typedTitle(QStringLiteral("ab")));

    // The same after the row was thrown away and typed into afresh.
    const Attempt second = *state.startAttempt(row, state.lastGeneration());
    state.discard(row);
    // The late answer finds no entry and does not bring one back.
    QCOMPARE(state.finishAttempt(second, ReminderSaveOutcome::Saved), FinishResult::Stale);
    QVERIFY(!state.status(row));
}

// A written save changes the stored reminder, so a draft typed meanwhile against the older
// revision would run into a conflict with the row's own save. The finish therefore passes the new
// revision on, even when it is stale.
void ReminderDraftSaveStateTest::aWrittenSaveHandsOnItsRevision()
{
    // Typing went on during the save against the revision from before it.
    ReminderDraftSaveState state;
    // The inner recordEdit() is evaluated first, and its number goes straight into startAttempt().
    const Attempt attempt = *state.startAttempt(row, state.recordEdit(typedTitle(QStringLiteral("a")), row, base, revision(QStringLiteral("1"))));
    const quint64 typedOn = state.recordEdit(typedTitle(QStringLiteral("ab")), row, base, revision(QStringLiteral("1")));
    // Stale for the draft, but the entry still has revision 1, the one the attempt started from,
    // so it moves on to 2.
    QCOMPARE(state.finishAttempt(attempt, ReminderSaveOutcome::Saved, revision(QStringLiteral("2"))), FinishResult::Stale);
    QCOMPARE(state.startAttempt(row, typedOn)->revision, revision(QStringLiteral("2")));

    // Saved while its local metadata failed: the draft is saved all the same.
    QCOMPARE(state.finishAttempt(*state.startAttempt(row, state.recordEdit(typedTitle(QStringLiteral("abc")), row, base, revision(QStringLiteral("2")))),
                                 ReminderSaveOutcome::SavedWithoutMetadata, revision(QStringLiteral("3"))),
             FinishResult::Saved);
    QCOMPARE(state.status(row), Status{Kind::Saved});
    // The revision stays available on a saved entry, so the next edit can build on it.
    QCOMPARE(state.revision(row), revision(QStringLiteral("3")));

    // An entry that took another revision meanwhile keeps it; an unwritten save hands on nothing.
    const Attempt second = *state.startAttempt(row, state.recordEdit(typedTitle(QStringLiteral("abcd")), row, base, revision(QStringLiteral("3"))));
    // The entry now has revision 9 where the attempt started from 3. They differ, so the 4 from
    // the finished save is not taken over.
    state.recordEdit(typedTitle(QStringLiteral("abcde")), row, base, revision(QStringLiteral("9")));
    state.finishAttempt(second, ReminderSaveOutcome::Saved, revision(QStringLiteral("4")));
    QCOMPARE(state.revision(row), revision(QStringLiteral("9")));
    // Starts from the latest typing, which already has revision 9.
    const Attempt third = *state.startAttempt(row, state.lastGeneration());
    // Both outcomes go to the same attempt. Nothing was written in either case, so the revision 5
    // offered along with them has to be ignored.
    for (ReminderSaveOutcome unwritten : {ReminderSaveOutcome::Failed, ReminderSaveOutcome::Conflict})
        state.finishAttempt(third, unwritten, revision(QStringLiteral("5")));
    QCOMPARE(state.revision(row), revision(QStringLiteral("9")));
}

// Sets up entries in different states and in mixed order, then starts all that can start with one
// call.
void ReminderDraftSaveStateTest::flushStartsPendingRowsInKeyOrder()
{
    ReminderDraftSaveState state;
    state.recordEdit(typedTitle(QStringLiteral("b")), QStringLiteral("b"), base, std::nullopt);
    const quint64 a = state.recordEdit(typedTitle(QStringLiteral("a")), QStringLiteral("a"), base, std::nullopt);
    // The failed entry is part of the flush: a is expected first in the list below, and saving
    // again afterwards.
    state.finishAttempt(*state.startAttempt(QStringLiteral("a"), a), ReminderSaveOutcome::Failed);
    const quint64 c = state.recordEdit(typedTitle(QStringLiteral("c")), QStringLiteral("c"), base, std::nullopt);
    // c is already saving, so it must not be started a second time and is absent from the expected
    // keys.
    QVERIFY(state.startAttempt(QStringLiteral("c"), c));
    // Above U+FFFF after U+FFFF: code point order, not UTF-16 order.
    state.recordEdit(typedTitle(QStringLiteral("d")), QString::fromUcs4(U"\U0001F600"), base, std::nullopt);
    // In UTF-16 the key above is the pair D83D DE00, and D83D is below FFFD, so a plain QString
    // comparison would put it first. By code point FFFD comes before 1F600.
    state.recordEdit(typedTitle(QStringLiteral("e")), QString::fromUcs4(U"\uFFFD"), base, std::nullopt);

    QStringList keys;
    for (const Attempt &attempt : state.startAllAttempts())
        keys.append(attempt.key);
    // Rows were recorded as b, a, c and so on, so neither the order of recording nor that of the
    // generations would give this list.
    QCOMPARE(keys, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString::fromUcs4(U"\uFFFD"),
                                QString::fromUcs4(U"\U0001F600")}));
    QCOMPARE(state.status(QStringLiteral("a")), Status{Kind::Saving});
    // Every entry is saving now, so a second flush finds nothing to start.
    QVERIFY(state.startAllAttempts().isEmpty());
}

// Two comparisons are told apart. hasSameContent() overlooks white space around the title, while
// == does not; both treat composed and decomposed letters as equal.
void ReminderDraftSaveStateTest::recoveredDraftsCompareLoosely_data()
{
    QTest::addColumn<ReminderEditDraft>("stored");
    QTest::addColumn<ReminderEditDraft>("recovered");
    QTest::addColumn<bool>("sameContent");
    QTest::addColumn<bool>("equal");

    const ReminderEditDraft draft{QStringLiteral("Call Anna"), QStringLiteral("about the lease"), Date(1000)};
    // Copies the draft before changing it, so each row differs from the same unchanged original.
    const auto with = [&draft](const std::function<void(ReminderEditDraft &)> &change) {
        ReminderEditDraft changed = draft;
        change(changed);
        return changed;
    };
    QTest::newRow("same") << draft << draft << true << true;
    // Trimmed, the title is Call Anna again, so the content is the same although the drafts are
    // not equal.
    QTest::newRow("title padded with spaces and a line break")
        << draft << with([](ReminderEditDraft &d) { d.title = QStringLiteral(" \nCall Anna\t "); }) << true << false;
    // One title has é as a single code point, the other as e with a combining accent. QString
    // compares code units and would call them different, so the draft's own comparison has to
    // allow for it.
    QTest::newRow("decomposed accent")
        << with([](ReminderEditDraft &d) { d.title = QStringLiteral("Caf\u00E9"); })
        << with([](ReminderEditDraft &d) { d.title = QStringLiteral("Cafe\u0301"); }) << true << true;
    // White space is overlooked in the title alone; in the notes one more line break is a change.
    QTest::newRow("notes with a trailing line break")
        << draft << with([](ReminderEditDraft &d) { d.notes += u'\n'; }) << false << false;
    QTest::newRow("due removed") << draft << with([](ReminderEditDraft &d) { d.due.reset(); }) << false << false;
    // Due dates are compared exactly, so 1000 against 1001 already counts as different content.
    QTest::newRow("due a second later") << draft << with([](ReminderEditDraft &d) { d.due = Date(1001); }) << false << false;
}

void ReminderDraftSaveStateTest::recoveredDraftsCompareLoosely()
{
    QFETCH(ReminderEditDraft, stored);
    QFETCH(ReminderEditDraft, recovered);
    QFETCH(bool, sameContent);
    QFETCH(bool, equal);
    QCOMPARE(stored.hasSameContent(recovered), sameContent);
    // Asked from both sides, as the answer must not depend on which draft is the stored one.
    QCOMPARE(recovered.hasSameContent(stored), sameContent);
    QCOMPARE(stored == recovered, equal);
}

TALVOR_TEST_MAIN(ReminderDraftSaveStateTest)
#include "tst_reminderdraftsavestate.moc"
