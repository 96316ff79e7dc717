/*
 * Runs RemindersViewModel against a RemindersFixture, which brings a tree of calendar files, a
 * store gateway, local schedules and a clock. A test puts reminders into the tree, reloads, acts
 * on the model and waits for the task to finish. It then compares what the model shows (open),
 * what the store holds (stored) and what the schedule says, since these can differ after a failure
 * or a change in memory only. Failures are also checked by their toasts, which takeToasts removes
 * as it returns them.
 */
#include "localization/Localization.h"
#include "store/gateway/StoreEditorRevision.h"
#include "tests/reminders/model/RemindersFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Outcome = ReminderSaveOutcome;

// An extra line for the file that putReminder writes. The caller fills in a UTC time such as
// 20250101T000000Z, and a reminder without this line has no creation date.
const QString createdLine = u"CREATED:%1"_s;

// The fixture's clock stands at 2025-03-01 13:00 in Berlin.
Date berlinToday(int hour, int minute = 0)
{
    return berlin(2025, 3, 1, hour, minute);
}

QString readOnlyText()
{
    // Asks StoreError for the text, so the toasts expected below follow its wording and the
    // language in force when this is called.
    return StoreError {StoreError::Code::CalendarReadOnly, {}, {}}.description();
}

} // namespace

// The columns of saveWritesTheEditAndPlacesTheReminder_data have these two types, and QTest
// handles column values by metatype.
Q_DECLARE_METATYPE(std::optional<talvor::Date>)
Q_DECLARE_METATYPE(std::optional<double>)

class RemindersViewModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The titles and toasts expected here are English, and
    // rowsAreCachedUntilTheTickOrTheLanguageMoves leaves the language at Russian.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void reloadKeepsTheOpenRemindersOfVisibleListsNewestFirst();
    void reloadNeedsBothAccesses();
    void badgeAndFiltersCountDueDates();
    void countsReadEachDueAsItIsNow();
    void aReloadThatReadBeforeALocalWriteIsNotApplied();
    void aCompletionLeavesAtOnceAndComesBackWhenRefused();
    void rowsAreCachedUntilTheTickOrTheLanguageMoves();
    void refreshReplacesOnlyAChangedRow();
    void listsFollowAccessAndHiding();
    void stateSettersNotifyOnChange();

    void addReminder();
    void addReminderWithAlertDueAndPlace_data();
    void addReminderWithAlertDueAndPlace();
    void moveBetweenLists();
    void moveRefusesAChangeMadeElsewhere();
    void completeRemovesEveryEntryOfTheReminder();
    void removeFromCalendar_data();
    void removeFromCalendar();
    void setDuration();
    void applyDueDateLocally();

    void saveWritesTheEditAndPlacesTheReminder_data();
    void saveWritesTheEditAndPlacesTheReminder();
    void aSaveLeavesTheOtherEntriesAsTheyAre();
    void saveRefusesAChangeMadeElsewhere();
    void saveKeepsUnchangedDueComponentsAndNotes();
    void saveWritesTheDueInTheFormGiven_data();
    void saveWritesTheDueInTheFormGiven();
    void saveWithoutWritableScheduleWritesNothing();
    void saveWhoseMetadataFailsIsStillSaved();
    void aBlankTitleIsRefusedQuietly();
    void anUntitledReminderSavesItsNotesAndDue();
    void anEditAgainstOurOwnEarlierSaveDoesNotConflict();
};

void RemindersViewModelTest::reloadKeepsTheOpenRemindersOfVisibleListsNewestFirst()
{
    RemindersFixture f;
    const StoreCalendar hiddenList = f.tree.addCalendar(u"Hidden"_s, EntityType::Reminder);
    f.hidden = {hiddenList.identifier};
    f.putReminder(u"old"_s, u"Old"_s, std::nullopt, std::nullopt, createdLine.arg(u"20250101T000000Z"_s));
    f.putReminder(u"new"_s, u"New"_s, std::nullopt, std::nullopt, createdLine.arg(u"20250201T000000Z"_s));
    f.putReminder(u"undated"_s, u"No creation date"_s);
    f.putReminder(u"twin"_s, u"Same time as Old"_s, std::nullopt, std::nullopt, createdLine.arg(u"20250101T000000Z"_s));
    // Of the six reminders put in, this one drops out because it is completed and the next because
    // its list is hidden, which leaves four.
    f.putReminder(u"done"_s, u"Done"_s, std::nullopt, std::nullopt, u"STATUS:COMPLETED\nCOMPLETED:20250201T000000Z"_s);
    f.putReminder(u"elsewhere"_s, u"In a hidden list"_s, std::nullopt, hiddenList);

    QSignalSpy ticks(f.model.get(), &RemindersViewModel::reloadTickChanged);
    f.reload();
    // Equal creation dates keep the store's order (by file name).
    QCOMPARE(f.openTitles(), (QStringList {u"New"_s, u"Old"_s, u"Same time as Old"_s, u"No creation date"_s}));
    QCOMPARE(f.reminders().reloadTick(), 1);

    // An unchanged store still counts as a reload, and the rows are built anew.
    const ReminderRowData before = f.reminders().rowData(f.open(u"new"_s));
    f.reload();
    QCOMPARE(f.reminders().reloadTick(), 2);
    QCOMPARE(ticks.count(), 2);
    QVERIFY(f.reminders().rowData(f.open(u"new"_s)).reminder != before.reminder);
}

void RemindersViewModelTest::reloadNeedsBothAccesses()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Due today"_s, berlinToday(9));
    f.reload();
    QCOMPARE(f.reminders().badgeCount(), 1);

    // b is in the tree but must not show up. Without access to events the reload changes nothing,
    // although access to reminders remains: the old title, the tick of 1 and the badge of 1 all
    // stay.
    f.putReminder(u"b"_s, u"Also due today"_s, berlinToday(10));
    (void)f.tree.access().setStatus(EntityType::Event, AuthorizationStatus::Denied);
    f.storeGateway.refreshAccess();
    f.reload();
    QCOMPARE(f.openTitles(), QStringList {u"Due today"_s});
    QCOMPARE(f.reminders().reloadTick(), 1);
    QCOMPARE(f.reminders().badgeCount(), 1);
}

void RemindersViewModelTest::badgeAndFiltersCountDueDates()
{
    RemindersFixture f;
    QSignalSpy badge(f.model.get(), &RemindersViewModel::badgeCountChanged);
    f.putReminder(u"midnight"_s, u"Today at midnight"_s, berlinToday(0));
    f.putReminder(u"past"_s, u"Today, already past"_s, berlinToday(9, 30));
    f.putReminder(u"yesterday"_s, u"Yesterday late"_s, berlin(2025, 2, 28, 23, 59));
    f.putReminder(u"tomorrow"_s, u"Tomorrow"_s, berlin(2025, 3, 2, 0, 0));
    f.putReminder(u"none"_s, u"Undated"_s);
    f.putReminder(u"day"_s, u"Date only today"_s, std::nullopt, std::nullopt, u"DUE;VALUE=DATE:20250301"_s);
    f.reload();

    RemindersViewModel &model = f.reminders();
    // Today counts midnight, past and day, and Overdue counts yesterday alone. The badge is their
    // sum, 3 + 1 = 4. tomorrow and none appear only under All.
    QCOMPARE(model.reminderCount(ReminderFilter::All), 6);
    QCOMPARE(model.reminderCount(ReminderFilter::Today), 3);
    QCOMPARE(model.reminderCount(ReminderFilter::Overdue), 1);
    QCOMPARE(model.badgeCount(), 4);
    // One reload gives one signal, not one for each reminder that counts.
    QCOMPARE(badge.count(), 1);

    model.setFilter(ReminderFilter::Overdue);
    QCOMPARE(model.filteredReminders().size(), 1);
    QCOMPARE(model.filteredReminders().first()->title(), u"Yesterday late"_s);

    // Removes exactly the four that made up the badge. The Overdue filter is still set, so its
    // list must become empty along with the count.
    for (const QString &uid : {u"midnight"_s, u"past"_s, u"yesterday"_s, u"day"_s})
        f.tree.remove(f.list(), uid + u".ics"_s);
    f.reload();
    QCOMPARE(model.badgeCount(), 0);
    QVERIFY(model.filteredReminders().isEmpty());
}

// The counts and the reminders due before a moment keep no due date a reminder no longer has,
// whether it changed in place or another reminder took its place.
void RemindersViewModelTest::countsReadEachDueAsItIsNow()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s, berlin(2025, 3, 2, 9, 0));
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.putReminder(u"c"_s, u"Pay rent"_s, berlin(2025, 3, 20, 9, 0));
    f.reload();
    RemindersViewModel &model = f.reminders();
    const auto titles = [](const QList<ReminderPtr> &reminders) {
        QStringList titles;
        for (const ReminderPtr &reminder : reminders)
            titles.append(reminder->title());
        // Sorted by title, so the checks below depend on which reminders are returned and not on
        // their order.
        titles.sort();
        return titles;
    };
    QCOMPARE(model.reminderCount(ReminderFilter::Today), 0);
    // An undated reminder is included: Buy bread comes back with Call Anna, who is due on 2 March,
    // while Pay rent on the 20th is left out.
    QCOMPARE(titles(model.openRemindersDueBefore(berlin(2025, 3, 3, 0, 0))),
             (QStringList {u"Buy bread"_s, u"Call Anna"_s}));

    // The due of a moves from 2 March to today and then to 27 February, both without a reload. A
    // count worked out earlier must not survive either step, so Today goes from 0 to 1 and back
    // while Overdue rises to 1.
    model.applyDueDateLocally(berlinToday(16, 45), u"a"_s);
    QCOMPARE(model.reminderCount(ReminderFilter::Today), 1);
    model.applyDueDateLocally(berlin(2025, 2, 27, 8, 0), u"a"_s);
    QCOMPARE(model.reminderCount(ReminderFilter::Today), 0);
    QCOMPARE(model.reminderCount(ReminderFilter::Overdue), 1);
    // With a due of 19 March, Buy bread is no longer undated and so falls out of the list of those
    // due before 3 March.
    model.applyDueDateLocally(berlin(2025, 3, 19, 8, 0), u"b"_s);
    QCOMPARE(titles(model.openRemindersDueBefore(berlin(2025, 3, 3, 0, 0))), QStringList {u"Call Anna"_s});

    // A reload hands out other objects, in places the old ones had.
    f.tree.remove(f.list(), u"a.ics"_s);
    // a goes and d comes, so there are three reminders as before. Due dates remembered by place
    // alone would still report the old overdue one.
    f.putReminder(u"d"_s, u"Water plants"_s, berlinToday(18));
    f.reload();
    QCOMPARE(model.reminderCount(ReminderFilter::Today), 1);
    QCOMPARE(model.reminderCount(ReminderFilter::Overdue), 0);
    QCOMPARE(model.badgeCount(), 1);
    // Buy bread is undated again: its due of 19 March existed only in memory, and the reload
    // replaced it with what the file says.
    QCOMPARE(titles(model.openRemindersDueBefore(berlin(2025, 3, 3, 0, 0))),
             (QStringList {u"Buy bread"_s, u"Water plants"_s}));
}

void RemindersViewModelTest::aReloadThatReadBeforeALocalWriteIsNotApplied()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.reload();

    // The reload reads the store now; its answer waits in the event queue (unless the read
    // was over before the reload looked, and it was applied at once).
    f.tree.clock().advance(1);
    QCoro::Task<> early = f.reminders().reload();
    QThreadPool::globalInstance()->waitForDone();
    // Collects the titles at every change of the list. A stale answer applied just for a moment
    // would be put right by the next reload, and a look at the final state alone would miss it.
    QList<QStringList> shown;
    QObject::connect(f.model.get(), &RemindersViewModel::unscheduledChanged, [&] { shown.append(f.openTitles()); });
    // The completion patches the list and reloads once more.
    QVERIFY(waitForTask(f.reminders().completeReminder(f.open(u"a"_s))));
    // The early reload has to finish before the checks, otherwise its answer could still arrive
    // after them.
    waitForTask(early);

    for (const QStringList &titles : shown)
        QVERIFY2(!titles.contains(u"Call Anna"_s), qPrintable(titles.join(u", "_s)));
    QCOMPARE(f.openTitles(), QStringList {u"Buy bread"_s});
}

void RemindersViewModelTest::aCompletionLeavesAtOnceAndComesBackWhenRefused()
{
    RemindersFixture f;
    const StoreCalendar shared = f.tree.addCalendar(u"Shared"_s, EntityType::Reminder);
    f.putReminder(u"a"_s, u"Call Anna"_s, std::nullopt, shared);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.tree.setReadOnly(shared);
    // Lets the store take note of the list that was just made read-only.
    f.storeGateway.store().refreshSources();
    f.reload();
    QCOMPARE(f.openTitles().size(), 2);

    // Ticked off, the row goes before the change is on the disk.
    QCoro::Task<bool> completing = f.reminders().completeReminder(f.open(u"b"_s));
    // Nothing has waited for the task yet. A QCoro task runs up to its first suspension when it is
    // called, and the row has to be gone by then.
    QCOMPARE(f.openTitles(), QStringList {u"Call Anna"_s});
    QVERIFY(waitForTask(std::move(completing)));
    QCOMPARE(f.openTitles(), QStringList {u"Call Anna"_s});

    // A list that takes no change: the row comes back and the user is told why.
    QVERIFY(!waitForTask(f.reminders().completeReminder(f.open(u"a"_s))));
    // The list is back to what it was before the refused call, so the row taken away early has
    // been put back.
    QCOMPARE(f.openTitles(), QStringList {u"Call Anna"_s});
    QCOMPARE(f.takeToasts(), QStringList {u"Couldn't save the reminder: "_s + readOnlyText()});
}

void RemindersViewModelTest::rowsAreCachedUntilTheTickOrTheLanguageMoves()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, QString(), berlinToday(15), std::nullopt, u"DESCRIPTION:Bring the keys"_s);
    f.putReminder(u"b"_s, u"Zero"_s);
    QVERIFY(f.schedules.setDuration(u"a"_s, 1800).hasValue());
    QVERIFY(f.schedules.setDuration(u"b"_s, 0).hasValue());
    f.reload();

    RemindersViewModel &model = f.reminders();
    const ReminderRowData row = model.rowData(f.open(u"a"_s));
    QCOMPARE(row.title, u"Untitled"_s);
    QCOMPARE(row.notes, u"Bring the keys"_s);
    QCOMPARE(row.due, berlinToday(15));
    QCOMPARE(row.duration, std::optional<double>(1800));
    QCOMPARE(row.id, f.open(u"a"_s)->calendarItemIdentifier());
    QCOMPARE(row.revision, StoreEditorRevision::reminderRevision(*f.open(u"a"_s)));
    // b has a schedule with the length 0, and the row shows that as no duration instead of a
    // length of zero.
    QCOMPARE(model.rowData(f.open(u"b"_s)).duration, std::nullopt);

    // The cache holds the row until the tick moves.
    QVERIFY(f.schedules.setDuration(u"a"_s, 600).hasValue());
    // The 600 went straight into the schedules, past the model, so the tick did not move and the
    // row still says 1800.
    QCOMPARE(model.rowData(f.open(u"a"_s)).duration, std::optional<double>(1800));
    // A new language makes the row be built again, and that also brings in the 600 written before
    // it.
    Localization::shared().setLanguage(Localization::Language::Russian);
    QCOMPARE(model.rowData(f.open(u"a"_s)).title, u"Без названия"_s);
    QCOMPARE(model.rowData(f.open(u"a"_s)).duration, std::optional<double>(600));
    // Set through the model this time, so the new length shows in the row at once, with no reload
    // and no change of language.
    QVERIFY(model.setDuration(900, u"a"_s));
    QCOMPARE(model.rowData(f.open(u"a"_s)).duration, std::optional<double>(900));
}

void RemindersViewModelTest::refreshReplacesOnlyAChangedRow()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    // Held for the whole test, so the checks below can compare object identity and not just
    // contents.
    const ReminderPtr before = f.open(u"a"_s);

    // Unchanged: the object stays, the tick too.
    std::optional<ReminderRowData> row = waitForTask(f.reminders().refreshReminder(u"a"_s));
    QCOMPARE(row->title, u"Call Anna"_s);
    QCOMPARE(f.open(u"a"_s), before);
    QCOMPARE(f.reminders().reloadTick(), 1);

    f.putReminder(u"a"_s, u"Call Anna at noon"_s);
    f.tree.clock().advance(1);
    // The file was rewritten outside the store. After the reset, refreshReminder finds the new
    // title, puts a new object in the list and moves the tick from 1 to 2.
    f.storeGateway.resetStore();
    // The item identifier works here just as the external identifier did in the first call.
    row = waitForTask(f.reminders().refreshReminder(before->calendarItemIdentifier()));
    QCOMPARE(row->title, u"Call Anna at noon"_s);
    QVERIFY(f.open(u"a"_s) != before);
    QCOMPARE(f.open(u"a"_s)->title(), u"Call Anna at noon"_s);
    QCOMPARE(f.reminders().reloadTick(), 2);

    // An identifier that matches no reminder gives no row.
    QVERIFY(!waitForTask(f.reminders().refreshReminder(u"missing"_s)));
}

void RemindersViewModelTest::listsFollowAccessAndHiding()
{
    RemindersFixture f;
    const StoreCalendar work = f.tree.addCalendar(u"Work"_s, EntityType::Reminder);
    const StoreCalendar shared = f.tree.addCalendar(u"Shared"_s, EntityType::Reminder);
    const StoreCalendar hiddenList = f.tree.addCalendar(u"Hidden"_s, EntityType::Reminder);
    f.tree.setReadOnly(shared);
    f.storeGateway.store().refreshSources();
    f.hidden = {hiddenList.identifier};

    const auto titles = [](const QList<StoreCalendar> &lists) {
        QStringList result;
        for (const StoreCalendar &list : lists)
            result.append(list.title);
        return result;
    };
    // In the store's order, without the hidden one; the read-only one cannot be written.
    QStringList inStore = titles(f.storeGateway.store().calendars(EntityType::Reminder));
    // One list comes with the fixture and three are added here.
    QCOMPARE(inStore.size(), 4);
    // The expected titles start from the store's own list and lose names step by step, so the test
    // relies on no particular order of its own. Hidden goes from both answers, Shared only from
    // the writable lists.
    inStore.removeAll(u"Hidden"_s);
    QCOMPARE(titles(f.reminders().visibleLists()), inStore);
    inStore.removeAll(u"Shared"_s);
    QCOMPARE(titles(f.reminders().writableLists()), inStore);
    QVERIFY(inStore.contains(u"Work"_s) && inStore.contains(f.list().title));
    Q_UNUSED(work);

    (void)f.tree.access().setStatus(EntityType::Reminder, AuthorizationStatus::Denied);
    f.storeGateway.refreshAccess();
    // No reload runs in between, so both answers must follow the access that holds when they are
    // asked for.
    QVERIFY(f.reminders().visibleLists().isEmpty());
    QVERIFY(f.reminders().writableLists().isEmpty());
}

void RemindersViewModelTest::stateSettersNotifyOnChange()
{
    RemindersFixture f;
    RemindersViewModel &model = f.reminders();
    QSignalSpy filter(&model, &RemindersViewModel::filterChanged);
    QSignalSpy collapsed(&model, &RemindersViewModel::listsCollapsedChanged);
    QSignalSpy collapseTick(&model, &RemindersViewModel::listsCollapseTickChanged);
    // All is the filter the model starts with, so this call sends no signal. Of the three calls
    // only the first one with Today does.
    model.setFilter(ReminderFilter::All);
    model.setFilter(ReminderFilter::Today);
    model.setFilter(ReminderFilter::Today);
    QCOMPARE(filter.count(), 1);
    // The flag changes once, but the tick counts both calls. Whoever watches the tick learns of a
    // repeated request that the flag alone would hide.
    model.setAllListsCollapsed(true);
    model.setAllListsCollapsed(true);
    QCOMPARE(collapsed.count(), 1);
    QVERIFY(model.listsCollapsed());
    QCOMPARE(collapseTick.count(), 2);
    QCOMPARE(model.listsCollapseTick(), 2);
}

void RemindersViewModelTest::addReminder()
{
    RemindersFixture f;
    const StoreCalendar shared = f.tree.addCalendar(u"Shared"_s, EntityType::Reminder);
    const StoreCalendar hiddenList = f.tree.addCalendar(u"Hidden"_s, EntityType::Reminder);
    f.tree.setReadOnly(shared);
    f.storeGateway.store().refreshSources();
    f.hidden = {hiddenList.identifier};
    f.putReminder(u"a"_s, u"Older"_s, std::nullopt, std::nullopt, createdLine.arg(u"20250101T000000Z"_s));
    f.reload();
    RemindersViewModel &model = f.reminders();

    // A title of white space alone is refused without a toast, unlike the read-only list below,
    // which the user is told about.
    QVERIFY(!waitForTask(model.addReminder(u" \n "_s, std::nullopt, std::nullopt)));
    QVERIFY(f.takeToasts().isEmpty());

    QVERIFY(!waitForTask(model.addReminder(u"Read-only"_s, shared.identifier, std::nullopt)));
    QCOMPARE(f.takeToasts(), QStringList {u"Couldn't save the reminder: "_s + readOnlyText()});
    // The refused save left the list alone: the tick still stands where the one reload put it.
    QCOMPARE(model.reloadTick(), 1);

    // The title loses the white space at both ends. No list is named, so the model picks one
    // itself, and the new reminder comes before the one created in January.
    QVERIFY(waitForTask(model.addReminder(u"  Pay rent \n"_s, std::nullopt, berlinToday(18), u"by card"_s)));
    QCOMPARE(f.openTitles(), (QStringList {u"Pay rent"_s, u"Older"_s}));
    const ReminderPtr created = model.unscheduled().first();
    QCOMPARE(created->notes(), std::optional<QString>(u"by card"_s));
    QCOMPARE(model.rowData(created).due, berlinToday(18));

    // Saving to a hidden list succeeds, but the model does not show the result. The check
    // therefore asks the gateway, which returns the reminders of all lists.
    QVERIFY(waitForTask(model.addReminder(u"Secret"_s, hiddenList.identifier, std::nullopt)));
    QVERIFY(!f.openTitles().contains(u"Secret"_s));
    const QList<ReminderPtr> all = waitForTask(f.storeGateway.allReminders());
    QVERIFY(std::any_of(all.cbegin(), all.cend(), [&](const ReminderPtr &reminder) {
        return reminder->title() == u"Secret"_s && reminder->calendar()->identifier == hiddenList.identifier;
    }));
    QVERIFY(f.takeToasts().isEmpty());
}

// A reminder is placed when a planned duration is given, and only then is the schedule store
// needed. If that store is unavailable, nothing is created. If just its save fails, the reminder
// already exists, so the answer is still true and the toast speaks of the metadata.
void RemindersViewModelTest::addReminderWithAlertDueAndPlace_data()
{
    QTest::addColumn<bool>("placed");
    QTest::addColumn<bool>("scheduleWritable");
    QTest::addColumn<bool>("metadataSaves");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("toast");

    // Only the beginning of a toast is compared, because the text of the failure itself follows
    // after it.
    const QString metadata = u"The reminder changed in your reminders app, but Talvor couldn't save its local planning "
                             u"metadata: "_s;
    QTest::newRow("placed") << true << true << true << true << true << QString();
    QTest::newRow("placed, schedule unavailable")
        << true << false << true << false << false << u"Couldn't save the reminder: "_s;
    QTest::newRow("placed, metadata not saved") << true << true << false << true << true << metadata;
    // Only a reminder for the calendar needs the schedule store.
    QTest::newRow("not placed, schedule unavailable") << false << false << true << true << true << QString();
}

void RemindersViewModelTest::addReminderWithAlertDueAndPlace()
{
    QFETCH(bool, placed);
    QFETCH(bool, scheduleWritable);
    QFETCH(bool, metadataSaves);
    QFETCH(bool, answer);
    QFETCH(bool, created);
    QFETCH(QString, toast);

    RemindersFixture f;
    f.reload();
    if (!scheduleWritable)
        f.local.status->store({PersistenceStoreStatus::Mode::Unavailable, {}, {}, {}, {}});
    if (!metadataSaves)
        f.scheduleSaveFailure = ObjectStoreError {ObjectStoreError::Kind::SaveFailed, {}, u"disk full"_s, 13};

    RemindersViewModel::NewReminder fields;
    fields.title = u"Pay rent"_s;
    // The instant and the components are both given and go to different places. The file gets the
    // components, a day without a time, and the schedule gets 9:00 as its planned start.
    fields.due = berlin(2025, 3, 5, 9);
    // Due on the day as another program stored it, without a time of day.
    fields.dueComponents = DateComponents::dateOnly(2025, 3, 5);
    fields.alertMinutes = 30;
    if (placed)
        fields.plannedDuration = 2700;
    QCOMPARE(waitForTask(f.reminders().addReminder(fields)), answer);

    const QStringList toasts = f.takeToasts();
    if (toast.isEmpty())
        QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join(u'|')));
    else
        QVERIFY2(toasts.size() == 1 && toasts.first().startsWith(toast), qPrintable(toasts.join(u'|')));
    f.tree.clock().advance(1);
    f.storeGateway.resetStore();
    const QList<ReminderPtr> all = waitForTask(f.storeGateway.allReminders());
    QCOMPARE(all.size(), created ? 1 : 0);
    QCOMPARE(f.openTitles(), created ? QStringList {u"Pay rent"_s} : QStringList {});
    if (!created)
        return;
    const ReminderPtr stored = all.first();
    QCOMPARE(stored->dueDateComponents(), fields.dueComponents);
    QCOMPARE(stored->alarms().size(), 1);
    // 30 minutes before the due date, as negative seconds: 30 × 60 = 1800.
    QCOMPARE(stored->alarms().first().relativeOffset, -1800.0);
    const std::shared_ptr<ReminderSchedule> schedule = f.schedules.schedule(stored->externalIdentifier());
    // There is a schedule only if a place on the calendar was asked for and its save went through.
    QCOMPARE(bool(schedule), placed && metadataSaves);
    if (schedule) {
        QVERIFY(schedule->isOnCalendar());
        QCOMPARE(schedule->plannedStart(), fields.due);
        QCOMPARE(schedule->duration(), 2700.0);
    }
}

void RemindersViewModelTest::moveBetweenLists()
{
    RemindersFixture f;
    const StoreCalendar work = f.tree.addCalendar(u"Work"_s, EntityType::Reminder);
    const StoreCalendar shared = f.tree.addCalendar(u"Shared"_s, EntityType::Reminder);
    f.tree.setReadOnly(shared);
    f.storeGateway.store().refreshSources();
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    RemindersViewModel &model = f.reminders();
    const std::optional<ExternalEditRevision> seen = f.revisionOf(u"a"_s);

    // No target, the list the reminder is already in and a read-only list are all refused without
    // a toast. Nothing is written, so the revision in seen still fits for the real move below.
    QVERIFY(!waitForTask(model.moveReminder(u"a"_s, std::nullopt, seen)));
    QVERIFY(!waitForTask(model.moveReminder(u"a"_s, f.list().identifier, seen)));
    QVERIFY(!waitForTask(model.moveReminder(u"a"_s, shared.identifier, seen)));
    QVERIFY(f.takeToasts().isEmpty());

    QVERIFY(waitForTask(model.moveReminder(u"a"_s, work.identifier, seen)));
    // The file moved to the other list's folder under the same UID.
    QVERIFY(f.tree.read(f.list(), u"a.ics"_s).isEmpty());
    QCOMPARE(f.stored(u"a"_s)->calendar()->identifier, work.identifier);
    f.reload();
    QCOMPARE(f.open(u"a"_s)->calendar()->identifier, work.identifier);

    // Without a revision the reminder as last loaded is checked.
    QVERIFY(waitForTask(model.moveReminder(u"a"_s, f.list().identifier, std::nullopt)));
    QCOMPARE(f.stored(u"a"_s)->calendar()->identifier, f.list().identifier);
    QVERIFY(f.takeToasts().isEmpty());
}

void RemindersViewModelTest::moveRefusesAChangeMadeElsewhere()
{
    RemindersFixture f;
    const StoreCalendar work = f.tree.addCalendar(u"Work"_s, EntityType::Reminder);
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    const std::optional<ExternalEditRevision> seen = f.revisionOf(u"a"_s);
    // The last sentence differs from the one a refused saveReminderEdit gives: there the user can
    // choose a version in the editor, here the item has to be opened again.
    const QString conflict =
        u"Couldn't save the reminder: This item changed or was deleted in another app. Talvor didn't overwrite the "
        u"newer version. Close the editor, reopen the item, and apply your changes again."_s;

    // The file is rewritten five seconds later by the fixture's clock, while seen still describes
    // the first version.
    f.tree.clock().advance(5);
    f.putReminder(u"a"_s, u"Call Anna about the lease"_s);
    QVERIFY(!waitForTask(f.reminders().moveReminder(u"a"_s, work.identifier, seen)));
    QCOMPARE(f.takeToasts(), QStringList {conflict});
    // The refused move must leave the changed reminder in the list it was in.
    QCOMPARE(f.stored(u"a"_s)->calendar()->identifier, f.list().identifier);
    // The refusal reloaded the list.
    QCOMPARE(f.open(u"a"_s)->title(), u"Call Anna about the lease"_s);

    // An identifier that matches no reminder gives the same conflict as one that was changed, even
    // when no revision is passed.
    QVERIFY(!waitForTask(f.reminders().moveReminder(u"nowhere"_s, work.identifier, std::nullopt)));
    QCOMPARE(f.takeToasts(), QStringList {conflict});
}

void RemindersViewModelTest::completeRemovesEveryEntryOfTheReminder()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.reload();
    QVERIFY(waitForTask(f.reminders().completeReminder(f.open(u"a"_s))));
    QCOMPARE(f.openTitles(), QStringList {u"Buy bread"_s});
    // The reminder leaves the open list but is not deleted: the store keeps it, marked as
    // completed.
    QVERIFY(f.stored(u"a"_s)->isCompleted());
    QVERIFY(f.takeToasts().isEmpty());
}

// The answer and the state of the store are separate columns because they differ in the last row.
// There the due date is already cleared when the local save fails, so the answer is false although
// the store has changed. With the schedule unavailable from the start, the due date stays.
void RemindersViewModelTest::removeFromCalendar_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("scheduleWritable");
    QTest::addColumn<bool>("metadataSaves");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("storeDueCleared");
    QTest::addColumn<QString>("toast");

    // The test compares only what stands before %1, since the text of the failure is filled in
    // there.
    const QString metadata = u"The reminder changed in your reminders app, but Talvor couldn't save its local planning "
                             u"metadata: %1 Repeat the action after repairing local storage."_s;
    QTest::newRow("placed") << u"a"_s << true << true << true << true << QString();
    QTest::newRow("not found") << u"missing"_s << true << true << false << false
                               << u"Couldn't save the reminder: Reminder not found"_s;
    QTest::newRow("schedule unavailable")
        << u"a"_s << false << true << false << false << u"Couldn't save the reminder: "_s;
    QTest::newRow("metadata not saved") << u"a"_s << true << false << false << true << metadata;
}

void RemindersViewModelTest::removeFromCalendar()
{
    QFETCH(QString, uid);
    QFETCH(bool, scheduleWritable);
    QFETCH(bool, metadataSaves);
    QFETCH(bool, result);
    QFETCH(bool, storeDueCleared);
    QFETCH(QString, toast);

    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s, berlinToday(15));
    QVERIFY(f.schedules.setSchedule(u"a"_s, berlinToday(15), 1800, true).hasValue());
    f.reload();
    // The failures are switched on only now, because setSchedule above has to succeed first.
    if (!scheduleWritable)
        f.local.status->store({PersistenceStoreStatus::Mode::Unavailable, {}, {}, {}, {}});
    if (!metadataSaves)
        f.scheduleSaveFailure = ObjectStoreError {ObjectStoreError::Kind::SaveFailed, {}, u"disk full"_s, 13};

    QCOMPARE(waitForTask(f.reminders().removeFromCalendar(uid)), result);
    const QStringList toasts = f.takeToasts();
    if (toast.isEmpty())
        QVERIFY(toasts.isEmpty());
    else
        QVERIFY2(toasts.size() == 1 && toasts.first().startsWith(toast.section(u"%1"_s, 0, 0)),
                 qPrintable(toasts.join(u'|')));
    QCOMPARE(!f.stored(u"a"_s)->dueDateComponents(), storeDueCleared);
    // The model's own copy follows the store.
    QCOMPARE(!f.open(u"a"_s)->dueDateComponents(), storeDueCleared);
    const std::shared_ptr<ReminderSchedule> schedule = f.schedules.schedule(u"a"_s);
    // Success takes the reminder off the calendar but keeps its length and planned start. After a
    // failure it is still on the calendar, even when the due date in the store has been cleared.
    QCOMPARE(schedule->isOnCalendar(), !result);
    QCOMPARE(schedule->duration(), 1800.0);
    QCOMPARE(schedule->plannedStart(), std::optional(berlinToday(15)));
}

void RemindersViewModelTest::setDuration()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    RemindersViewModel &model = f.reminders();
    QVERIFY(model.setDuration(1800, u"a"_s));
    QCOMPARE(model.rowData(f.open(u"a"_s)).duration, std::optional<double>(1800));
    QVERIFY(model.setDuration(std::nullopt, u"a"_s));
    // Taking the duration away stores the length 0, which the row then shows as no duration.
    QCOMPARE(f.schedules.schedule(u"a"_s)->duration(), 0.0);
    QCOMPARE(model.rowData(f.open(u"a"_s)).duration, std::nullopt);
    const int tick = model.reloadTick();
    // Both calls are refused, one for the empty identifier and one for the negative length. The
    // tick stays put, and the two together produce just one toast.
    QVERIFY(!model.setDuration(600, QString()));
    QVERIFY(!model.setDuration(-5, u"a"_s));
    QCOMPARE(model.reloadTick(), tick);
    QCOMPARE(f.takeToasts().size(), 1);
}

void RemindersViewModelTest::applyDueDateLocally()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    RemindersViewModel &model = f.reminders();
    // An unknown identifier changes nothing, so the tick stays at 1. The call that finds its
    // reminder moves it to 2, which makes the row be built again with the new due date.
    model.applyDueDateLocally(berlinToday(16, 45), u"missing"_s);
    QCOMPARE(model.reloadTick(), 1);
    model.applyDueDateLocally(berlinToday(16, 45), u"a"_s);
    QCOMPARE(model.reloadTick(), 2);
    QCOMPARE(f.open(u"a"_s)->dueDateComponents(), DateComponents::floatingMinute(berlinToday(16, 45)));
    QCOMPARE(model.rowData(f.open(u"a"_s)).due, berlinToday(16, 45));
    // Memory only.
    QVERIFY(!f.stored(u"a"_s)->dueDateComponents());
}

// 45 minutes, or 2700 seconds, is the length used when there is no schedule or its length is 0. A
// stored 1800 is kept, even where clearing the due date takes the reminder off the calendar.
void RemindersViewModelTest::saveWritesTheEditAndPlacesTheReminder_data()
{
    QTest::addColumn<std::optional<double>>("storedDuration");
    QTest::addColumn<std::optional<Date>>("due");
    QTest::addColumn<bool>("onCalendar");
    QTest::addColumn<double>("duration");

    QTest::newRow("no schedule, due: the default length")
        << std::optional<double>() << std::optional(berlinToday(17)) << true << 45.0 * 60;
    QTest::newRow("own length kept") << std::optional<double>(1800) << std::optional(berlinToday(17)) << true << 1800.0;
    QTest::newRow("zero length replaced")
        << std::optional<double>(0) << std::optional(berlinToday(17)) << true << 45.0 * 60;
    QTest::newRow("due cleared: off the calendar")
        << std::optional<double>(1800) << std::optional<Date>() << false << 1800.0;
}

void RemindersViewModelTest::saveWritesTheEditAndPlacesTheReminder()
{
    QFETCH(std::optional<double>, storedDuration);
    QFETCH(std::optional<Date>, due);
    QFETCH(bool, onCalendar);
    QFETCH(double, duration);

    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s, berlinToday(15));
    // Without a stored length no schedule is created at all, which is a different case from a
    // schedule whose length is 0.
    if (storedDuration)
        QVERIFY(f.schedules.setSchedule(u"a"_s, berlinToday(15), *storedDuration, true).hasValue());
    f.reload();
    f.diagnostics.ran();

    // The title is trimmed on its way to the store: two spaces in front and a line break at the
    // end are gone in the check below.
    const ReminderSaveResult result = waitForTask(
        f.reminders().saveReminderEdit(u"  Call Anna back\n"_s, u"about the lease"_s, due, f.revisionOf(u"a"_s)));
    QCOMPARE(result.outcome, Outcome::Saved);
    const ReminderPtr stored = f.stored(u"a"_s);
    QCOMPARE(stored->title(), u"Call Anna back"_s);
    QCOMPARE(stored->notes(), std::optional<QString>(u"about the lease"_s));
    // The components are turned back into an instant to compare them, and a cleared due date has
    // to leave no components at all.
    QCOMPARE(stored->dueDateComponents() ? stored->dueDateComponents()->date() : std::nullopt, due);
    // The answer carries the revision the store now has.
    QCOMPARE(result.revision, StoreEditorRevision::reminderRevision(*stored));
    const std::shared_ptr<ReminderSchedule> schedule = f.schedules.schedule(u"a"_s);
    QCOMPARE(schedule->isOnCalendar(), onCalendar);
    QCOMPARE(schedule->duration(), duration);
    if (due)
        QCOMPARE(schedule->plannedStart(), due);
    // The model reloaded before answering.
    QCOMPARE(f.open(u"a"_s)->title(), u"Call Anna back"_s);
    QVERIFY(f.takeToasts().isEmpty());
    QVERIFY(f.diagnostics.ran().contains(u"feature reminders/edit_item/success"_s));
}

void RemindersViewModelTest::aSaveLeavesTheOtherEntriesAsTheyAre()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy rye bread"_s, berlinToday(15));
    f.reload();
    // Kept to recognise the object after the save. A full reload hands out new objects even for
    // unchanged reminders, so finding the same pointer proves that this entry was not touched.
    const ReminderPtr other = f.open(u"b"_s);
    const QStringList before = f.openTitles();
    const int tick = f.reminders().reloadTick();

    const ReminderSaveResult result =
        waitForTask(f.reminders().saveReminderEdit(u"Call Anna back"_s, {}, berlinToday(17), f.revisionOf(u"a"_s)));
    QCOMPARE(result.outcome, Outcome::Saved);
    // Only the saved reminder's entry is new: the list was not read again for one item.
    QCOMPARE(f.open(u"b"_s).get(), other.get());
    QCOMPARE(f.open(u"a"_s)->title(), u"Call Anna back"_s);
    QCOMPARE(f.openTitles().size(), before.size());
    // Neither reminder has a creation date, so the title decides, and "Call Anna back" stays
    // behind "Buy rye bread" just as "Call Anna" did.
    QCOMPARE(f.openTitles().indexOf(u"Call Anna back"_s), before.indexOf(u"Call Anna"_s));
    QVERIFY(f.reminders().reloadTick() != tick);
    // Due today now: the badge counts it at once.
    QCOMPARE(f.reminders().badgeCount(), 2);
}

void RemindersViewModelTest::saveRefusesAChangeMadeElsewhere()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.putReminder(u"b"_s, u"Buy bread"_s);
    f.reload();
    const std::optional<ExternalEditRevision> seen = f.revisionOf(u"a"_s);
    const QString conflict = u"Couldn't save the reminder: This item changed or was deleted in another app. Talvor "
                             u"didn't overwrite the newer version. Choose in the editor which version to keep."_s;

    // Another program changes the reminder between the load and the save.
    f.tree.clock().advance(5);
    f.putReminder(u"a"_s, u"Call Anna at noon"_s);
    ReminderSaveResult result = waitForTask(f.reminders().saveReminderEdit(u"Call Anna today"_s, {}, {}, seen));
    QCOMPARE(result.outcome, Outcome::Conflict);
    // A refused save returns no revision to carry on with.
    QCOMPARE(result.revision, std::nullopt);
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna at noon"_s);
    QCOMPARE(f.takeToasts(), QStringList {conflict});
    // The refusal also brought the newer title into the model, with no reload by the test.
    QCOMPARE(f.open(u"a"_s)->title(), u"Call Anna at noon"_s);

    // Without a revision nothing is checked, so nothing is written.
    result = waitForTask(f.reminders().saveReminderEdit(u"Buy rye bread"_s, {}, {}, std::nullopt));
    QCOMPARE(result.outcome, Outcome::Conflict);
    QCOMPARE(f.stored(u"b"_s)->title(), u"Buy bread"_s);

    // A deleted reminder is not created again.
    const std::optional<ExternalEditRevision> seenB = f.revisionOf(u"b"_s);
    // seenB was taken while the file still existed, so this is a real revision of a reminder that
    // is now gone, unlike the missing one above.
    f.tree.remove(f.list(), u"b.ics"_s);
    result = waitForTask(f.reminders().saveReminderEdit(u"Buy rye bread"_s, {}, {}, seenB));
    QCOMPARE(result.outcome, Outcome::Conflict);
    QVERIFY(!f.stored(u"b"_s));
    // One toast for the save without a revision and one for the deleted reminder. The toast of the
    // first conflict was taken out earlier.
    QCOMPARE(f.takeToasts().size(), 2);
}

// A due day and a due time at midnight are the same instant in Berlin, so the instant can't tell
// which form is meant. hasTime says it: false writes a day, true writes hour and minute, and with
// no value an unchanged instant keeps the stored form.
void RemindersViewModelTest::saveWritesTheDueInTheFormGiven_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Date>("due");
    QTest::addColumn<std::optional<bool>>("hasTime");
    QTest::addColumn<DateComponents>("written");
    // Starts as the same day as fifth. Setting the hour, even to 0, is what makes it a due with a
    // time.
    DateComponents fifthAtMidnight = DateComponents::dateOnly(2025, 3, 5);
    fifthAtMidnight.hour = 0;
    fifthAtMidnight.minute = 0;
    const DateComponents fifth = DateComponents::dateOnly(2025, 3, 5);
    const QString day = u"DUE;VALUE=DATE:20250305"_s;
    const QString timed = u"DUE:20250305T000000"_s;
    QTest::newRow("a day kept, no form given") << day << berlin(2025, 3, 5, 0, 0) << std::optional<bool>() << fifth;
    QTest::newRow("a day kept as a day") << day << berlin(2025, 3, 5, 0, 0) << std::optional(false) << fifth;
    QTest::newRow("a day given midnight as its time") << day << berlin(2025, 3, 5, 0, 0) << std::optional(true)
                                                       << fifthAtMidnight;
    QTest::newRow("a day moved, as a day") << day << berlin(2025, 3, 9, 0, 0) << std::optional(false)
                                           << DateComponents::dateOnly(2025, 3, 9);
    QTest::newRow("a time at midnight made a day") << timed << berlin(2025, 3, 5, 0, 0) << std::optional(false) << fifth;
    QTest::newRow("none before, a day") << QString() << berlin(2025, 3, 5, 0, 0) << std::optional(false) << fifth;
}

// The form a due is saved in is the one the edit gives; the instant and the form kept keep
// what is stored.
void RemindersViewModelTest::saveWritesTheDueInTheFormGiven()
{
    QFETCH(QString, stored);
    QFETCH(Date, due);
    QFETCH(std::optional<bool>, hasTime);
    QFETCH(DateComponents, written);
    RemindersFixture f;
    // The due argument stays empty because the DUE line comes in with the extra text, which is how
    // a test controls its exact form.
    f.putReminder(u"r"_s, u"Pay rent"_s, std::nullopt, std::nullopt, stored);
    f.reload();
    QCOMPARE(waitForTask(f.reminders().saveReminderEdit(u"Pay the rent"_s, {}, due, f.revisionOf(u"r"_s), hasTime))
                 .outcome,
             Outcome::Saved);
    QCOMPARE(f.stored(u"r"_s)->dueDateComponents(), std::optional(written));
    // The row reports a time exactly when the stored components have an hour, so midnight counts
    // as a time.
    QCOMPARE(f.reminders().rowData(f.open(u"r"_s)).dueHasTime, written.hour.has_value());
}

void RemindersViewModelTest::saveKeepsUnchangedDueComponentsAndNotes()
{
    RemindersFixture f;
    f.putReminder(u"day"_s, u"Pay rent"_s, std::nullopt, std::nullopt, u"DUE;VALUE=DATE:20250305\nDESCRIPTION:card"_s);
    f.reload();
    RemindersViewModel &model = f.reminders();
    // The instant the row shows is passed back unchanged in the first two saves. It must not turn
    // the stored day into a time at midnight.
    const std::optional<Date> due = model.rowData(f.open(u"day"_s)).due;

    // Notes are written untrimmed; notes of white space alone are none, which is all a
    // calendar file can hold of them.
    QCOMPARE(waitForTask(model.saveReminderEdit(u"Pay the rent"_s, u"keys \n"_s, due, f.revisionOf(u"day"_s))).outcome,
             Outcome::Saved);
    ReminderPtr stored = f.stored(u"day"_s);
    QCOMPARE(stored->dueDateComponents(), DateComponents::dateOnly(2025, 3, 5));
    QCOMPARE(stored->notes(), std::optional<QString>(u"keys \n"_s));
    QCOMPARE(waitForTask(model.saveReminderEdit(u"Pay the rent"_s, u" \n "_s, due, f.revisionOf(u"day"_s))).outcome,
             Outcome::Saved);
    QCOMPARE(f.stored(u"day"_s)->notes(), std::nullopt);

    // A new due date is written to the minute.
    QCOMPARE(waitForTask(model.saveReminderEdit(u"Pay the rent"_s, QString(), berlin(2025, 3, 5, 9, 30),
                                                f.revisionOf(u"day"_s)))
                 .outcome,
             Outcome::Saved);
    stored = f.stored(u"day"_s);
    // The instant is new and no form was given, so the due becomes a time and the former day gets
    // the hour and minute of 9:30.
    QCOMPARE(stored->dueDateComponents(), DateComponents::floatingMinute(berlin(2025, 3, 5, 9, 30)));
    QCOMPARE(stored->notes(), std::nullopt);
    QVERIFY(f.takeToasts().isEmpty());
}

void RemindersViewModelTest::saveWithoutWritableScheduleWritesNothing()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    // A schedule store that is still loading blocks the save just as an unavailable one does. The
    // edit has a due date to place, and the stored title shows that the refusal came before
    // anything was written.
    f.local.status->store({PersistenceStoreStatus::Mode::Loading, {}, {}, {}, {}});
    const ReminderSaveResult result =
        waitForTask(f.reminders().saveReminderEdit(u"Call Anna back"_s, {}, berlinToday(17), f.revisionOf(u"a"_s)));
    QCOMPARE(result.outcome, Outcome::Failed);
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna"_s);
    const QStringList toasts = f.takeToasts();
    QCOMPARE(toasts.size(), 1);
    QVERIFY(toasts.first().startsWith(u"Couldn't save the reminder: "_s));
}

void RemindersViewModelTest::saveWhoseMetadataFailsIsStillSaved()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    // Here the schedule store is open for writing and only its save fails, which comes to light
    // after the reminder itself has been written.
    f.scheduleSaveFailure = ObjectStoreError {ObjectStoreError::Kind::SaveFailed, {}, u"disk full"_s, 13};
    const ReminderSaveResult result =
        waitForTask(f.reminders().saveReminderEdit(u"Call Anna back"_s, {}, berlinToday(17), f.revisionOf(u"a"_s)));
    QCOMPARE(result.outcome, Outcome::SavedWithoutMetadata);
    const ReminderPtr stored = f.stored(u"a"_s);
    QCOMPARE(stored->title(), u"Call Anna back"_s);
    // The edit is in the store, so the caller gets its new revision as after a full success and
    // can go on editing from there.
    QCOMPARE(result.revision, StoreEditorRevision::reminderRevision(*stored));
    QVERIFY(!f.schedules.schedule(u"a"_s));
    const QStringList toasts = f.takeToasts();
    QCOMPARE(toasts.size(), 1);
    QVERIFY(toasts.first().startsWith(u"The reminder changed in your reminders app, but Talvor couldn't save its local "
                                      u"planning metadata: "_s));
}

void RemindersViewModelTest::aBlankTitleIsRefusedQuietly()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    const ReminderSaveResult result =
        waitForTask(f.reminders().saveReminderEdit(u" \n\t"_s, u"notes"_s, std::nullopt, f.revisionOf(u"a"_s)));
    // The answer is Failed and not Conflict, although the revision is current. With the tick at 1
    // and no toast, a user who has just cleared the title field is not disturbed.
    QCOMPARE(result.outcome, Outcome::Failed);
    QCOMPARE(f.reminders().reloadTick(), 1);
    QVERIFY(f.takeToasts().isEmpty());
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna"_s);
}

void RemindersViewModelTest::anUntitledReminderSavesItsNotesAndDue()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, QString());
    f.reload();
    // The empty title is accepted because the reminder had none before. In the test above the
    // reminder had a title, and a blank one was refused.
    const ReminderSaveResult result = waitForTask(
        f.reminders().saveReminderEdit(QString(), u"the spare key"_s, berlinToday(17), f.revisionOf(u"a"_s)));
    QCOMPARE(result.outcome, Outcome::Saved);
    const ReminderPtr stored = f.stored(u"a"_s);
    QVERIFY(stored->title().isEmpty());
    QCOMPARE(stored->notes(), std::optional<QString>(u"the spare key"_s));
    QCOMPARE(stored->dueDateComponents()->date(), std::optional(berlinToday(17)));
    QVERIFY(f.takeToasts().isEmpty());
}

void RemindersViewModelTest::anEditAgainstOurOwnEarlierSaveDoesNotConflict()
{
    RemindersFixture f;
    f.putReminder(u"a"_s, u"Call Anna"_s);
    f.reload();
    const std::optional<ExternalEditRevision> seen = f.revisionOf(u"a"_s);
    RemindersViewModel &model = f.reminders();

    // This save replaces the revision in seen. The model has to remember that the change was its
    // own, or the next save with the same seen would look like a clash with another program.
    QCOMPARE(waitForTask(model.saveReminderEdit(u"Call Anna b"_s, {}, {}, seen)).outcome, Outcome::Saved);
    // The editor typed on while that save ran and still holds the revision from before it.
    QCOMPARE(waitForTask(model.saveReminderEdit(u"Call Anna back"_s, {}, {}, seen)).outcome, Outcome::Saved);
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna back"_s);

    // Once another program changed it after us, the old revision conflicts again.
    f.tree.clock().advance(5);
    f.putReminder(u"a"_s, u"Call Anna tomorrow"_s);
    // The store now holds a version that none of our saves wrote, so following seen to our latest
    // save no longer leads to what is stored.
    QCOMPARE(waitForTask(model.saveReminderEdit(u"Call Anna back now"_s, {}, {}, seen)).outcome, Outcome::Conflict);
    QCOMPARE(f.stored(u"a"_s)->title(), u"Call Anna tomorrow"_s);
}

TALVOR_TEST_MAIN(RemindersViewModelTest)
#include "tst_remindersviewmodel.moc"
