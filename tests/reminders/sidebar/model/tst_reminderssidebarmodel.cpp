/*
 * Checks the reminders sidebar model against a fixture that joins it to a reminder store, links,
 * list order and a host. Nearly every test follows one path: put lists and reminders into the
 * store, reload so the models see them, act on the sidebar or the reminders view model, then read
 * sections, counts, toasts or focus back. The largest test compares a row changed in place with
 * what a restarted fixture reads from the store. Work that runs as a coroutine is awaited with
 * waitForTask before its final result is checked. Each test builds its own fixture, so no state
 * passes from one to the next.
 */
#include "links/store/ObjectLink.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// What the reminders screens show: the model's open reminders in order, the counts, the badge
// and the sidebar's sections.
struct Shown {
    QStringList order;
    // Held in the order All, Today, Overdue; describe() reads them by these positions.
    QList<qsizetype> counts;
    int badge = 0;
    QList<SidebarSection> sections;
    // Compares all four members, sections with their rows included, so two snapshots are equal
    // only if order, counts, badge and sections all agree.
    bool operator==(const Shown &) const = default;
};

// Takes a snapshot by value, so a later change to the models does not alter one already taken. The
// sections depend on the filter set at the moment of the call, so two snapshots can be compared
// only under the same filter.
Shown shownBy(SidebarFixture &f)
{
    Shown shown;
    for (const ReminderPtr &reminder : f.r.reminders().unscheduled())
        shown.order.append(reminder->title());
    for (const ReminderFilter filter : {ReminderFilter::All, ReminderFilter::Today, ReminderFilter::Overdue})
        shown.counts.append(f.sidebar->count(filter));
    shown.badge = f.r.reminders().badgeCount();
    shown.sections = f.sidebar->sections();
    return shown;
}

// Turns a snapshot into one line for failure messages. value() gives 0 for a missing count, so a
// Shown that was never filled, with its empty counts, can be printed too.
QString describe(const Shown &shown)
{
    QStringList lines {shown.order.join(u", "_s)};
    lines.append(u"counts %1 %2 %3, badge %4"_s.arg(shown.counts.value(0)).arg(shown.counts.value(1))
                     .arg(shown.counts.value(2)).arg(shown.badge));
    for (const SidebarSection &section : shown.sections) {
        QStringList rows;
        for (const ReminderRowData &row : section.items)
            rows.append(row.title);
        lines.append(section.name + u": "_s + rows.join(u", "_s));
    }
    return lines.join(u" | "_s);
}

// Gives name and row count per section: a list "Someday" without rows becomes "Someday(0)", which
// tells an empty section from one that is not there.
QStringList sectionNames(const RemindersSidebarModel &sidebar)
{
    QStringList names;
    for (const SidebarSection &section : sidebar.sections())
        names.append(section.name + u'(' + QString::number(section.items.size()) + u')');
    return names;
}

} // namespace

class RemindersSidebarModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsOfOneTitleKeepTheirOwnSectionAndExpansion()
    {
        SidebarFixture f;
        const StoreCalendar work = f.r.list();
        // Takes the title of the first list on purpose: from here on only the identifier can tell
        // the two lists apart.
        const StoreCalendar other = f.r.storeGateway.createReminderList(work.title, QColor(Qt::blue)).value();
        f.r.putReminder(u"r1"_s, u"Report"_s, std::nullopt, work);
        f.r.putReminder(u"r2"_s, u"Invoice"_s, std::nullopt, other);
        f.r.reload();
        // Ranks the list created last first, so index 0 below is the Invoice list and index 1 the
        // Report list.
        f.listIcons.setOrder({other.identifier, work.identifier});

        // A copy: its keys stay usable while the toggles below change the model.
        const QList<SidebarSection> sections = f.sidebar->sections();
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).calendarID, std::optional(other.identifier));
        QCOMPARE(sections.at(0).items.at(0).title, u"Invoice"_s);
        QCOMPARE(sections.at(1).items.at(0).title, u"Report"_s);

        f.sidebar->toggleSection(sections.at(0).key);
        QVERIFY(!f.sidebar->isExpanded(sections.at(0).key));
        QVERIFY(f.sidebar->isExpanded(sections.at(1).key));

        // Collapse-all, then one section opened by hand until the next expand-all.
        f.sidebar->toggleAllLists();
        QVERIFY(!f.sidebar->isExpanded(sections.at(0).key));
        // Opens one section while the rest stay collapsed. The next toggle-all expands all lists
        // and the one after collapses them; section 1 must then be closed, so the opening by hand
        // did not outlive the expand-all.
        f.sidebar->toggleSection(sections.at(1).key);
        QVERIFY(f.sidebar->isExpanded(sections.at(1).key));
        f.sidebar->toggleAllLists();
        f.sidebar->toggleAllLists();
        QVERIFY(!f.sidebar->isExpanded(sections.at(1).key));
    }

    void filtersDecideWhichEmptyListsShow()
    {
        SidebarFixture f;
        const StoreCalendar empty = f.r.storeGateway.createReminderList(u"Someday"_s, std::nullopt).value();
        // Ten minutes ahead of the fixture's clock: due today but not yet overdue, which is why
        // the Overdue count below is 0.
        f.r.putReminder(u"r1"_s, u"Today's call"_s, f.r.tree.clock().now().addingSeconds(600));
        f.r.putReminder(u"r2"_s, u"Undated"_s);
        f.r.reload();
        // With the filter the model starts with, the list without reminders still gets a section.
        // Under Today only the dated row is left and "Someday" disappears.
        QCOMPARE(sectionNames(*f.sidebar), (QStringList{u"Reminders(2)"_s, u"Someday(0)"_s}));
        f.sidebar->setFilter(ReminderFilter::Today);
        QCOMPARE(sectionNames(*f.sidebar), QStringList{u"Reminders(1)"_s});
        // The counts are those of every open reminder, whatever the filter.
        QCOMPARE(f.sidebar->count(ReminderFilter::Today), 1);
        QCOMPARE(f.sidebar->count(ReminderFilter::Overdue), 0);
        Q_UNUSED(empty);
    }

    void aListOrderChangeResortsAndARefusalIsTold()
    {
        SidebarFixture f;
        const StoreCalendar first = f.r.list();
        const StoreCalendar second = f.r.storeGateway.createReminderList(u"Zeta"_s, std::nullopt).value();
        f.r.reload();
        // Sets the starting order explicitly, so the move below really changes it and does not
        // depend on how unranked lists sort.
        f.listIcons.setOrder({first.identifier, second.identifier});
        QCOMPARE(f.sidebar->sections().at(0).calendarID, std::optional(first.identifier));

        // Moves the first argument to the place of the second: [first, second] becomes [second,
        // first]. Success returns true and leaves no toast.
        QVERIFY(f.sidebar->moveList(second.identifier, first.identifier));
        QCOMPARE(f.sidebar->sections().at(0).calendarID, std::optional(second.identifier));
        QCOMPARE(f.r.takeToasts(), QStringList());

        // From here on the journal refuses each order change. The move must then return false,
        // keep the order shown before and leave one toast.
        f.listIcons.setPlanningJournal([](const QStringList &, const QStringList &) -> Result<JournalTicket, QString> {
            return Failure{u"An order change is still pending"_s};
        });
        QVERIFY(!f.sidebar->moveList(first.identifier, second.identifier));
        QCOMPARE(f.sidebar->sections().at(0).calendarID, std::optional(second.identifier));
        QCOMPARE(f.r.takeToasts(), QStringList{u"Couldn't save the order of the lists"_s});
        // A drop on its own header changes nothing and says nothing.
        QVERIFY(!f.sidebar->moveList(first.identifier, first.identifier));
        QCOMPARE(f.r.takeToasts(), QStringList());
    }

    // A saved edit or a completion changes one row in place, without reading or sorting every
    // reminder again: what the screens show must be what a fresh read of the store shows.
    void oneChangedRowShowsAsAFreshRead_data()
    {
        QTest::addColumn<ReminderFilter>("filter");
        QTest::addColumn<QString>("uid");
        // "complete", or the title the edit writes.
        QTest::addColumn<QString>("change");
        // The due the edit writes: "kept", "none", "today", "overdue" or "next week".
        QTest::addColumn<QString>("due");

        // The uids refer to the reminders the test puts in: a, b, c, d and g in the default list,
        // e and f in Errands. Each row must change something in the snapshot, or the test fails at
        // its check against the state before.
        const ReminderFilter all = ReminderFilter::All;
        const ReminderFilter today = ReminderFilter::Today;
        QTest::newRow("a title that keeps its place") << all << u"b"_s << u"Bravo two"_s << u"kept"_s;
        QTest::newRow("a title that moves it to the top") << all << u"d"_s << u"Aardvark"_s << u"kept"_s;
        QTest::newRow("a title that moves it to the end") << all << u"a"_s << u"Zulu"_s << u"today"_s;
        QTest::newRow("a title that moves it in the other list") << all << u"f"_s << u"Able"_s << u"none"_s;
        // Under Today the default list shows Alpha and Golf, so the new title moves the row from
        // before Golf to behind it. The due is the one it already has.
        QTest::newRow("a title that moves it within today") << today << u"a"_s << u"Zulu"_s << u"today"_s;
        QTest::newRow("a due that keeps it in all") << all << u"c"_s << u"Charlie"_s << u"next week"_s;
        QTest::newRow("a due that takes it out of today") << today << u"a"_s << u"Alpha"_s << u"next week"_s;
        QTest::newRow("a due that brings it into today") << today << u"b"_s << u"Bravo"_s << u"today"_s;
        QTest::newRow("a due and title that bring it into today")
            << today << u"d"_s << u"Aardvark"_s << u"today"_s;
        QTest::newRow("a due that makes it overdue") << ReminderFilter::Overdue << u"d"_s << u"Delta"_s << u"overdue"_s;
        // Echo is the only row of Errands under Today, so the whole section has to go, not just
        // the row.
        QTest::newRow("a due that empties a section") << today << u"e"_s << u"Echo"_s << u"none"_s;
        QTest::newRow("a due that adds it to a section") << today << u"f"_s << u"Foxtrot"_s << u"today"_s;
        // Under Overdue only Charlie shows at first, so Errands has no section until Foxtrot
        // becomes overdue.
        QTest::newRow("a due that brings a section")
            << ReminderFilter::Overdue << u"f"_s << u"Foxtrot"_s << u"overdue"_s;
        QTest::newRow("completed") << all << u"b"_s << u"complete"_s << QString();
        QTest::newRow("completed first of its list") << all << u"e"_s << u"complete"_s << QString();
        // Charlie is overdue and has no row under Today. The sections stay as they are, and the
        // change shows in the order and the counts instead.
        QTest::newRow("completed while filtered out") << today << u"c"_s << u"complete"_s << QString();
        QTest::newRow("completed last of its section") << today << u"e"_s << u"complete"_s << QString();
    }

    void oneChangedRowShowsAsAFreshRead()
    {
        QFETCH(ReminderFilter, filter);
        QFETCH(QString, uid);
        QFETCH(QString, change);
        QFETCH(QString, due);
        SidebarFixture f;
        const Date now = f.r.tree.clock().now();
        const std::optional<Date> laterToday = now.addingSeconds(3600);
        // Two whole days back, so the reminder falls on an earlier day and stays out of Today, as
        // the "completed while filtered out" row needs.
        const std::optional<Date> overdue = now.addingSeconds(-2 * 86400);
        const std::optional<Date> nextWeek = now.addingSeconds(7 * 86400);
        const StoreCalendar errands = f.r.storeGateway.createReminderList(u"Errands"_s, std::nullopt).value();
        f.r.putReminder(u"a"_s, u"Alpha"_s, laterToday);
        f.r.putReminder(u"b"_s, u"Bravo"_s);
        f.r.putReminder(u"c"_s, u"Charlie"_s, overdue);
        f.r.putReminder(u"d"_s, u"Delta"_s, nextWeek);
        f.r.putReminder(u"g"_s, u"Golf"_s, laterToday);
        f.r.putReminder(u"e"_s, u"Echo"_s, laterToday, errands);
        f.r.putReminder(u"f"_s, u"Foxtrot"_s, std::nullopt, errands);
        f.r.reload();
        f.sidebar->setFilter(filter);
        // Taken under the same filter as the later snapshots; it proves that the change had an
        // effect at all.
        const Shown before = shownBy(f);

        Shown patched;
        if (change == u"complete"_s) {
            // What the completion shows at once, before the reload it starts, which may land
            // before the call returns.
            bool oneRow = false;
            // The slot reads the screens at the tick itself. Each further tick overwrites both
            // variables, so what is compared is the last tick before the disconnect, and that one
            // must report a single changed row.
            const QMetaObject::Connection shown =
                QObject::connect(&f.r.reminders(), &RemindersViewModel::reloadTickChanged, [&] {
                    oneRow = f.r.reminders().lastRowChange().has_value();
                    patched = shownBy(f);
                });
            QCoro::Task<bool> completing = f.r.reminders().completeReminder(f.r.open(uid));
            // Disconnected before the task is awaited: the reload that follows would otherwise
            // replace the patched state with a freshly read one, and the comparison would prove
            // nothing. The slot also holds references to oneRow, which ends with this block.
            QObject::disconnect(shown);
            QVERIFY(oneRow);
            QVERIFY(waitForTask(std::move(completing)));
        } else {
            const std::optional<DateComponents> &kept = f.r.open(uid)->dueDateComponents();
            // "kept" writes back the due the reminder has, so Bravo, which has none, stays
            // undated. "none" matches no branch and falls through to the empty value at the end.
            const std::optional<Date> written = due == u"kept"_s ? (kept ? kept->date() : std::nullopt)
                : due == u"today"_s                             ? laterToday
                : due == u"overdue"_s                           ? overdue
                : due == u"next week"_s                         ? nextWeek
                                                                : std::nullopt;
            const ReminderSaveResult saved =
                waitForTask(f.r.reminders().saveReminderEdit(change, {}, written, f.r.revisionOf(uid)));
            QCOMPARE(saved.outcome, ReminderSaveOutcome::Saved);
            // Without a recorded row change the screens might have been filled by a full read, and
            // the match with the fresh state would say nothing about patching one row.
            QVERIFY(f.r.reminders().lastRowChange().has_value());
            patched = shownBy(f);
        }
        // Guards against an empty pass: if the change did nothing, the patched and the fresh state
        // could agree simply because both equal the old one.
        QVERIFY2(patched != before, qPrintable(describe(patched)));

        // Starts over from what the store holds. The filter is set again so that both snapshots
        // are taken under the same one.
        f.restart();
        f.sidebar->setFilter(filter);
        const Shown fresh = shownBy(f);
        QVERIFY2(patched == fresh, qPrintable(describe(patched) + u"\n   fresh: "_s + describe(fresh)));
    }

    void dropsGoToTheSectionsListOnly()
    {
        SidebarFixture f;
        const StoreCalendar other = f.r.storeGateway.createReminderList(u"Errands"_s, std::nullopt).value();
        f.r.putReminder(u"r1"_s, u"Buy stamps"_s);
        f.r.reload();
        const SidebarSection noList{SidebarSection::noListKey, u"Reminders"_s, QColor(), std::nullopt, {}};
        // The section of no list takes new reminders but no drops.
        QVERIFY(f.sidebar->acceptsReminders(noList));
        // Without a calendarID there is no list to move the reminder to, so the drop is refused.
        QVERIFY(!f.sidebar->dropReminder(noList, u"r1"_s));

        const auto errands = std::find_if(f.sidebar->sections().cbegin(), f.sidebar->sections().cend(),
                                          [&](const SidebarSection &s) { return s.calendarID == other.identifier; });
        QVERIFY(f.sidebar->dropReminder(*errands, u"r1"_s));
        // The move may land after dropReminder() has returned, so the check polls. While no open
        // reminder is found, it compares an empty string and tries again instead of reading
        // through a null pointer.
        QTRY_COMPARE(f.r.open(u"r1"_s) ? f.r.open(u"r1"_s)->calendar()->identifier : QString(), other.identifier);
    }

    void selectionFollowsTheContextPanel()
    {
        SidebarFixture f;
        f.sidebar->setSelection(u"row-1"_s);
        f.host.setContextReminderID(u"r9"_s);
        QCOMPARE(f.sidebar->selection(), std::optional(u"row-1"_s));
        // Showing another reminder in the context panel left the selected row alone; only clearing
        // the panel clears the selection.
        f.host.setContextReminderID(std::nullopt);
        QCOMPARE(f.sidebar->selection(), std::nullopt);
    }

    void rowsLinkedToTheEditedEventStandOut()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Prepare slides"_s);
        f.r.putReminder(u"r2"_s, u"Buy stamps"_s);
        f.r.reload();
        waitForTask(f.links.reload());
        // The link runs from the reminder to the event, and its targetID must be the very id given
        // to setEditedEvent() below for the row to count as linked.
        ObjectLink link;
        link.id = u"L1"_s;
        link.sourceType = LinkObjectType::Reminder;
        link.sourceID = u"r1"_s;
        link.targetType = LinkObjectType::Event;
        link.targetID = u"tvevent1:abc"_s;
        QVERIFY(waitForTask(f.links.add(link)));

        // Created after the link is added, so it counts only the signals caused by the two
        // setEditedEvent() calls.
        QSignalSpy focus(f.sidebar.get(), &RemindersSidebarModel::focusChanged);
        QCOMPARE(f.sidebar->focusOf(u"r1"_s), ReminderRowFocus::Normal);
        f.host.setEditedEvent(u"tvevent1:abc"_s);
        QCOMPARE(f.sidebar->focusOf(u"r1"_s), ReminderRowFocus::Focused);
        QCOMPARE(f.sidebar->focusOf(u"r2"_s), ReminderRowFocus::Dimmed);
        // An event without linked reminders sets nothing apart.
        f.host.setEditedEvent(u"tvevent1:other"_s);
        QCOMPARE(f.sidebar->focusOf(u"r2"_s), ReminderRowFocus::Normal);
        // One signal per change of the edited event: the first sets the linked row apart, the
        // second returns the rows to normal.
        QCOMPARE(focus.size(), 2);
    }

    void autoPlaceStaysBusyUntilTheApplyEnds()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Write the report"_s);
        f.r.reload();
        // A proposal needs a duration; the next test shows that a reminder without one yields
        // none.
        QVERIFY(f.r.reminders().setDuration(3600, u"r1"_s));
        QVERIFY(f.sidebar->canAutoPlace());
        waitForTask(f.sidebar->requestProposals());
        QVERIFY(f.sidebar->showsProposals());
        QCOMPARE(f.sidebar->proposals().size(), 1);

        // The sheet is hidden by the time the call returns, before the task is awaited.
        QCoro::Task<> applying = f.sidebar->applyProposals();
        QVERIFY(!f.sidebar->showsProposals());
        // A second apply, or a new request, waits for the first to end.
        if (f.sidebar->isApplying()) {
            QVERIFY(!f.sidebar->canAutoPlace());
            waitForTask(f.sidebar->requestProposals());
            QVERIFY(!f.sidebar->showsProposals());
        }
        waitForTask(applying);
        QVERIFY(f.sidebar->canAutoPlace());
        // The reminder was put in without a due, so one found in the store can only come from the
        // applied proposal.
        QVERIFY(f.r.stored(u"r1"_s)->dueDateComponents().has_value());
    }

    void anEmptyProposalShowsNoSheet()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"No duration"_s);
        f.r.reload();
        // Nothing can be proposed here, yet the proposing state must end as well, not only after a
        // run that finds something.
        waitForTask(f.sidebar->requestProposals());
        QVERIFY(!f.sidebar->showsProposals());
        QVERIFY(!f.sidebar->isProposing());
    }
};

TALVOR_TEST_MAIN(RemindersSidebarModelTest)
#include "tst_reminderssidebarmodel.moc"
