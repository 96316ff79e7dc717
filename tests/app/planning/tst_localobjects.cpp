/*
 * Checks how the planning code reads the calendar store and the notes and contacts beside it:
 * which calendars it offers, which planning references it confirms as gone, and which local
 * objects it proposes as candidates. The tests that need a calendar store build a PlanningDesk of
 * their own and fill it first. Planning records go into an in-memory PlanningStoreState, are
 * decoded by liveLocators and handed on from there, so bindings, aliases and revoked locators take
 * effect before any lookup. Expected values are compared as sets or sorted lists wherever the
 * order carries no meaning.
 */
#include "core/DateFormat.h"
#include "app/planning/CalendarSources.h"
#include "app/planning/KnownMissingReferences.h"
#include "app/planning/LocalObjectCandidates.h"
#include "tests/app/planning/CoordinatorFixture.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

// Builds a locator record whose defaults describe a live reminder of a local account. The calendar
// reference comes before the external id and both are plain strings, so swapping them compiles and
// merely yields a locator that finds nothing. Tests give each locator of one state its own number.
PlanningLocator locatorOf(int id, const QString &reference, const QString &calendarReference, const QString &externalID,
                          const QString &entityType = u"reminder"_s, const QString &provider = u"local"_s,
                          bool revoked = false)
{
    // The aggregate is filled by position, and the inner payload takes the external id before the
    // calendar reference, the reverse of the parameter order.
    return {1,
            uuid(id),
            reference,
            u"eventKit"_s,
            1700000000000,
            {entityType, provider, externalID, calendarReference, u"single"_s},
            revoked};
}

// Sorts its own copy, so a whole-candidate comparison does not depend on the order in which the
// scan delivers reminders, events, notes and contacts.
QList<PlanningCandidate> sortedByReference(QList<PlanningCandidate> candidates)
{
    std::sort(candidates.begin(), candidates.end(), [](const PlanningCandidate &a, const PlanningCandidate &b) {
        return a.reference.keyString() < b.reference.keyString();
    });
    return candidates;
}

// Duplicates survive the sort, so a candidate delivered twice makes a comparison fail instead of
// vanishing.
QStringList referencesOf(const QList<PlanningCandidate> &candidates)
{
    QStringList references;
    for (const PlanningCandidate &candidate : candidates)
        references.append(candidate.reference.keyString());
    references.sort();
    return references;
}

// A live reminder locator of `reference` in the list `list` (none: unbound).
LiveLocator liveReminder(const QString &reference, const QString &externalID, const std::optional<QString> &list)
{
    // The calendar reference in the payload stays the same even without a list, so a bound and an
    // unbound locator differ just in the last field.
    return {reference, {u"reminder"_s, u"local"_s, externalID, u"calendar-L"_s, u"single"_s}, list};
}

// Reduces locators to distinct references. In contrast to referencesOf, repeated names collapse:
// "reminder-both" has two locators but is expected once. The sort is needed because a QSet has no
// fixed iteration order.
QStringList sortedReferences(const QList<LiveLocator> &locators)
{
    QSet<QString> references;
    for (const LiveLocator &locator : locators)
        references.insert(locator.canonicalReference);
    QStringList sorted(references.cbegin(), references.cend());
    sorted.sort();
    return sorted;
}

// Dereferences the identity without testing it, so the event passed in must have one.
QString identityOf(const EventPtr &event)
{
    return EventLinkIdentity::of(*event)->encoded();
}

} // namespace

// Holds no data members, so tests share nothing through the object. Qt Test runs each private slot
// as a test and calls the slot with the suffix _data first to obtain its rows.
class TestLocalObjects : public QObject {
    Q_OBJECT

    LocalCandidateScan scan(PlanningDesk &desk, const QList<ObjectLink> &links = {},
                            const PlanningStoreState &state = {})
    {
        // Runs the collecting task to its end and hands it the decoded locators of the state. With
        // the default arguments there are neither links nor locators, so the result rests on what
        // the stores themselves offer.
        Result<LocalCandidateScan, PlanningCoordinatorError> result =
            waitForTask(collectLocalCandidates(*desk.storeGateway, desk.notes, desk.services().screens, links,
                                               liveLocators(state).value()));
        // QVERIFY returns without a value and so cannot be used in a function that returns one;
        // qFatal ends the test program with the error text instead.
        if (!result)
            qFatal("the scan failed: %s", qPrintable(result.error().description()));
        return std::move(result).value();
    }

private Q_SLOTS:
    // The CalDAV account is added first, yet its list is expected last: the event calendar leads,
    // then the local list, then the one named Work.
    void sourcesListEventCalendarsFirst()
    {
        PlanningDesk desk;
        const StoreCalendar work = desk.addAccount(u"caldav"_s, u"Work"_s);
        const StoreCalendar calendar = desk.calendar();
        const StoreCalendar list = desk.list();
        QCOMPARE(calendarSources(desk.storeGateway->store()),
                 (QList<PlanningSource> {{calendar.identifier, u"local"_s, u"event"_s, calendar.title},
                                         {list.identifier, u"local"_s, u"reminder"_s, list.title},
                                         {work.identifier, u"caldav"_s, u"reminder"_s, u"Work"_s}}));
    }

    // A reference counts as missing when at least one of its live locators could be examined and
    // none of those examined found an item. The cases below each break one part of that rule.
    void missingOnlyWhenEveryLiveLocatorFindsNothing()
    {
        PlanningDesk desk;
        const ReminderPtr kept = desk.addReminder(u"Kept"_s);
        const EventPtr event = desk.addEvent(u"Dentist"_s, berlinTime(2025, 3, 5, 9));
        PlanningStoreState state;
        // "calendar-X" is left out on purpose, which makes locator 9 one that cannot be looked up.
        state.calendarBindings = {{u"calendar-L"_s, desk.list().identifier},
                                  {u"calendar-E"_s, desk.calendar().identifier}};
        put(state, object(u"reminder-A"_s, u"reminder"_s), PlanningRecordTypes::object);
        put(state, object(u"reminder-B"_s, u"reminder"_s), PlanningRecordTypes::object);
        put(state, object(u"reminder-C"_s, u"reminder"_s), PlanningRecordTypes::object);
        put(state, object(u"reminder-D"_s, u"reminder"_s), PlanningRecordTypes::object);
        // The two alias pairs differ in one point. A and B both point at nothing, while D points
        // at the kept reminder and thereby saves C as well.
        put(state, edge(1, u"sameObject"_s, u"reminder-A"_s, u"reminder-B"_s), PlanningRecordTypes::identityAlias);
        put(state, edge(2, u"sameObject"_s, u"reminder-C"_s, u"reminder-D"_s), PlanningRecordTypes::identityAlias);
        const QList<PlanningLocator> locators {
            locatorOf(1, u"reminder-gone"_s, u"calendar-L"_s, u"GONE-1"_s),
            // One locator finds its event: not missing.
            locatorOf(2, u"reminder-both"_s, u"calendar-L"_s, u"GONE-2"_s),
            locatorOf(3, u"reminder-both"_s, u"calendar-E"_s, event->externalIdentifier(), u"event"_s),
            // Only a revoked locator: nothing examined.
            locatorOf(4, u"reminder-revoked"_s, u"calendar-L"_s, u"GONE-3"_s, u"reminder"_s, u"local"_s, true),
            // Aliases pool their verdicts under the canonical reference.
            locatorOf(5, u"reminder-A"_s, u"calendar-L"_s, u"GONE-4"_s),
            locatorOf(6, u"reminder-B"_s, u"calendar-L"_s, u"GONE-5"_s),
            locatorOf(7, u"reminder-C"_s, u"calendar-L"_s, u"GONE-6"_s),
            locatorOf(8, u"reminder-D"_s, u"calendar-L"_s, kept->externalIdentifier()),
            // No binding, another provider class, an entity type that is no calendar item.
            locatorOf(9, u"reminder-unbound"_s, u"calendar-X"_s, u"GONE-7"_s),
            locatorOf(10, u"reminder-moved"_s, u"calendar-L"_s, u"GONE-8"_s, u"reminder"_s, u"caldav"_s),
            locatorOf(11, u"contact-P"_s, u"calendar-L"_s, u"GONE-9"_s, u"contact"_s),
        };
        for (const PlanningLocator &locator : locators)
            put(state, locator, PlanningRecordTypes::locator);

        // Locators 5 and 6 merge into one answer under "reminder-A", so "reminder-B" does not
        // appear by itself. Locators 9, 10 and 11 are not looked up, and an unexamined locator is
        // no proof of absence.
        QCOMPARE(confirmedMissingReferences(desk.storeGateway->store(), liveLocators(state).value()),
                 (QSet<QString> {u"reminder-gone"_s, u"reminder-A"_s}));
        QCOMPARE(confirmedMissingReferences(desk.storeGateway->store(), {}), QSet<QString> {});

        // Without reminder access no reminder is confirmed gone.
        desk.grant(EntityType::Reminder, AuthorizationStatus::Denied);
        // An item that may not be read looks the same as one that is gone, so the answer has to
        // become empty rather than grow.
        QCOMPARE(confirmedMissingReferences(desk.storeGateway->store(), liveLocators(state).value()), QSet<QString> {});
        // Access returns before the next step, so that the changed account type is the one
        // difference from the first check.
        desk.grant(EntityType::Reminder, AuthorizationStatus::FullAccess);

        // The list moved to an account of another kind: its "local" locators prove nothing.
        desk.setLocalAccountType(u"caldav"_s);
        // The verdicts swap: locator 10 names "caldav" and now matches the account, so its failed
        // lookup counts, while the "local" locators are no longer examined.
        QCOMPARE(confirmedMissingReferences(desk.storeGateway->store(), liveLocators(state).value()),
                 QSet<QString> {u"reminder-moved"_s});
    }

    // A check over other locators takes the last answer for the references whose locators are
    // the same and asks the store about the rest: together they answer as a whole check.
    void aKnownAnswerStandsOnlyForTheSameLocators_data()
    {
        // The column "asked" holds the references whose locators must go back to the store, sorted
        // and without repeats. Dropping a gone reference asks nothing, but the old answer for it
        // must not be carried over either.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("none") << u"none"_s << QStringList {};
        QTest::newRow("the references in another order") << u"order"_s << QStringList {};
        QTest::newRow("a held locator beside a gone one") << u"held beside gone"_s << QStringList {u"reminder-gone"_s};
        QTest::newRow("the held locator of a reference dropped") << u"drop held"_s << QStringList {u"reminder-both"_s};
        QTest::newRow("a gone reference dropped") << u"drop gone"_s << QStringList {};
        QTest::newRow("a new reference") << u"new"_s << QStringList {u"reminder-new"_s};
        QTest::newRow("a locator's list unbound") << u"unbound"_s << QStringList {u"reminder-gone"_s};
        QTest::newRow("a locator's item another") << u"item"_s << QStringList {u"reminder-kept"_s};
    }

    void aKnownAnswerStandsOnlyForTheSameLocators()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, asked);
        PlanningDesk desk;
        // One real item serves as the held target in several rows, so whether a locator finds
        // something depends on its external id alone.
        const QString kept = desk.addReminder(u"Kept"_s)->externalIdentifier();
        const QString list = desk.list().identifier;
        // The positions matter, as the changes below address entries by index: 0 is the gone
        // reference, 2 the held locator of "reminder-both", 3 the kept reminder.
        const QList<LiveLocator> before {
            liveReminder(u"reminder-gone"_s, u"GONE-1"_s, list),
            liveReminder(u"reminder-both"_s, u"GONE-2"_s, list),
            liveReminder(u"reminder-both"_s, kept, list),
            liveReminder(u"reminder-kept"_s, kept, list),
        };
        EventStore &store = desk.storeGateway->store();
        const KnownMissingReferences known {before, confirmedMissingReferences(store, before)};
        // "reminder-both" is absent because its second locator finds the kept item, although its
        // first one finds nothing.
        QCOMPARE(known.missing, QSet<QString> {u"reminder-gone"_s});

        // The edits work on a copy, as the known answer belongs to the unchanged list. The
        // rotation moves "reminder-gone" to the end, which alters the order but no reference's set
        // of locators.
        QList<LiveLocator> after = before;
        if (change == u"order")
            std::rotate(after.begin(), after.begin() + 1, after.end());
        else if (change == u"held beside gone")
            after.append(liveReminder(u"reminder-gone"_s, kept, list));
        else if (change == u"drop held")
            after.removeAt(2);
        else if (change == u"drop gone")
            after.removeAt(0);
        else if (change == u"new")
            after.append(liveReminder(u"reminder-new"_s, u"GONE-3"_s, list));
        else if (change == u"unbound")
            after[0].calendarID.reset();
        else if (change == u"item")
            after[3].payload.externalID = u"GONE-4"_s;

        // The split must neither ask too much, which the list of references checks, nor keep a
        // stale verdict, which the comparison below checks.
        const KnownMissingReferences::Split split = known.split(after);
        QCOMPARE(sortedReferences(split.toAsk), asked);
        // The plus sign is the union of two sets. With the held locator dropped, "reminder-both"
        // keeps just "GONE-2", so it must enter the union through the part asked again, since the
        // earlier answer did not list it as missing.
        QCOMPARE(split.known + confirmedMissingReferences(store, split.toAsk), confirmedMissingReferences(store, after));
    }

    void everyKindBecomesACandidate()
    {
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Buy milk"_s);
        const EventPtr event = desk.addEvent(u"Dentist"_s, berlinTime(2025, 3, 5, 9));
        // The flag in the third place decides the last field of the candidate: true gives
        // "transcript", false gives "note".
        desk.notes.list = {{u"N1"_s, u"Minutes"_s, true}, {u"N2"_s, u"Ideas"_s, false}};
        // Contact data is normalised on the way. The address loses its outer spaces and its
        // capitals, "+49 (30) 1234567" becomes "+49301234567", and "030 1234", which has no
        // leading plus, yields no phone number at all.
        desk.contacts = {{u"C1"_s, u"Ann"_s, {u" Ann@Example.org "_s}, {u"+49 (30) 1234567"_s}},
                         {u"C2"_s, u"Bob"_s, {}, {u"030 1234"_s}}};
        const QString local = u"local"_s;
        const QString single = u"single"_s;
        const LocalCandidateScan result = scan(desk);
        // Whole candidates are compared, so the empty fields count too: notes and people carry no
        // calendar and no external id, and their provider class is "other". An event's key is its
        // encoded identity, while its external id stands in a separate field.
        QCOMPARE(sortedByReference(result.candidates),
                 sortedByReference({{{PreviewObjectKind::Task, reminder->externalIdentifier()},
                                     u"Buy milk"_s,
                                     desk.list().identifier,
                                     reminder->externalIdentifier(),
                                     local,
                                     single,
                                     std::nullopt,
                                     std::nullopt,
                                     std::nullopt},
                                    {{PreviewObjectKind::Event, identityOf(event)},
                                     u"Dentist"_s,
                                     desk.calendar().identifier,
                                     event->externalIdentifier(),
                                     local,
                                     single,
                                     std::nullopt,
                                     std::nullopt,
                                     std::nullopt},
                                    {{PreviewObjectKind::Note, u"N1"_s},
                                     u"Minutes"_s,
                                     std::nullopt,
                                     std::nullopt,
                                     u"other"_s,
                                     single,
                                     std::nullopt,
                                     std::nullopt,
                                     u"transcript"_s},
                                    {{PreviewObjectKind::Note, u"N2"_s},
                                     u"Ideas"_s,
                                     std::nullopt,
                                     std::nullopt,
                                     u"other"_s,
                                     single,
                                     std::nullopt,
                                     std::nullopt,
                                     u"note"_s},
                                    {{PreviewObjectKind::Person, u"C1"_s},
                                     u"Ann"_s,
                                     std::nullopt,
                                     std::nullopt,
                                     u"other"_s,
                                     single,
                                     u"ann@example.org"_s,
                                     u"+49301234567"_s,
                                     std::nullopt},
                                    {{PreviewObjectKind::Person, u"C2"_s},
                                     u"Bob"_s,
                                     std::nullopt,
                                     std::nullopt,
                                     u"other"_s,
                                     single,
                                     std::nullopt,
                                     std::nullopt,
                                     std::nullopt}}));
        // The label joins title, start and calendar title, with the start written in the desk's
        // language. The comparison covers the whole hash, so a label for anything but the event
        // would fail it.
        const QString start = formatDate(*event->startDate(), mediumDateShortTimePattern(desk.language), desk.language);
        QCOMPARE(result.eventChoiceLabels,
                 (QHash<QString, QString> {
                     {identityOf(event), u"Dentist · "_s + start + u" · "_s + desk.calendar().title}}));
    }

    void labelsFollowTheInterfaceLanguage()
    {
        PlanningDesk desk;
        desk.language = QLocale(QLocale::German, QLocale::Germany);
        const EventPtr event = desk.addEvent(u"Zahnarzt"_s, berlinTime(2025, 3, 5, 9));
        // The expected date is spelled out instead of being formatted by the code under test, so a
        // wrong pattern for German shows up here.
        QCOMPARE(scan(desk).eventChoiceLabels.value(identityOf(event)),
                 u"Zahnarzt · 05.03.2025, 09:00 · "_s + desk.calendar().title);
    }

    // Three events lie beyond the scanned range and differ in what points at them: a link for
    // June, a matching locator for July, and for August a locator of the wrong provider class.
    void linkedAndLocatedEventsOutsideTheRange()
    {
        PlanningDesk desk;
        const EventPtr inRange = desk.addEvent(u"Review"_s, berlinTime(2025, 3, 10, 9));
        const EventPtr linked = desk.addEvent(u"Offsite"_s, berlinTime(2025, 6, 2, 9));
        const EventPtr located = desk.addEvent(u"Retreat"_s, berlinTime(2025, 7, 1, 9));
        const EventPtr otherProvider = desk.addEvent(u"Trip"_s, berlinTime(2025, 8, 1, 9));
        // The events stand at opposite ends of the two links, so both ends must be searched. The
        // event in L2 is also found by the range itself and must still come out once.
        const QList<ObjectLink> links {
            {u"L1"_s, LinkObjectType::Reminder, u"R"_s, LinkObjectType::Event, identityOf(linked), Date(0), {}},
            {u"L2"_s, LinkObjectType::Event, identityOf(inRange), LinkObjectType::Note, u"N"_s, Date(0), {}}};
        PlanningStoreState state;
        state.calendarBindings = {{u"calendar-E"_s, desk.calendar().identifier}};
        put(state, locatorOf(1, u"event-1"_s, u"calendar-E"_s, located->externalIdentifier(), u"event"_s),
            PlanningRecordTypes::locator);
        // The calendar is bound, but it belongs to a local account while this locator says
        // "caldav", so its event must stay out.
        put(state,
            locatorOf(2, u"event-2"_s, u"calendar-E"_s, otherProvider->externalIdentifier(), u"event"_s, u"caldav"_s),
            PlanningRecordTypes::locator);
        const LocalCandidateScan result = scan(desk, links, state);
        QCOMPARE(referencesOf(result.candidates),
                 referencesOf({candidate(PreviewObjectKind::Event, identityOf(inRange)),
                               candidate(PreviewObjectKind::Event, identityOf(linked)),
                               candidate(PreviewObjectKind::Event, identityOf(located))}));
        QCOMPARE(result.eventChoiceLabels.size(), 3);
    }

    // When two items claim the same identity there is no telling which one a planning record
    // means, so neither becomes a candidate. The reminders clash across two accounts, the events
    // inside one calendar.
    void aSharedIdentityYieldsNoCandidate()
    {
        PlanningDesk desk;
        const StoreCalendar work = desk.addAccount(u"caldav"_s, u"Work"_s);
        desk.putItem(desk.list(), u"twin.ics"_s, PlanningDesk::todo(u"SHARED-1"_s, u"Twin"_s));
        desk.putItem(work, u"twin.ics"_s, PlanningDesk::todo(u"SHARED-1"_s, u"Twin"_s));
        desk.putItem(work, u"single.ics"_s, PlanningDesk::todo(u"ALONE-1"_s, u"Alone"_s));
        desk.putItem(desk.calendar(), u"a.ics"_s, PlanningDesk::vevent(u"SAME-E"_s, u"Copy"_s, u"20250306T100000"_s));
        desk.putItem(desk.calendar(), u"b.ics"_s, PlanningDesk::vevent(u"SAME-E"_s, u"Copy"_s, u"20250306T100000"_s));
        const LocalCandidateScan result = scan(desk);
        // "ALONE-1" shows that the clash removes the shared items alone and not the rest of their
        // list.
        QCOMPARE(referencesOf(result.candidates), QStringList {u"task:ALONE-1"_s});
        QVERIFY(result.eventChoiceLabels.isEmpty());
    }

    void withoutAccessThereAreNoRemindersOrEvents()
    {
        PlanningDesk desk;
        desk.addReminder(u"Buy milk"_s);
        desk.addEvent(u"Dentist"_s, berlinTime(2025, 3, 5, 9));
        desk.notes.list = {{u"N1"_s, u"Minutes"_s, false}};
        desk.grant(EntityType::Reminder, AuthorizationStatus::Denied);
        desk.grant(EntityType::Event, AuthorizationStatus::Denied);
        const LocalCandidateScan result = scan(desk);
        // The note needs neither of the two denied permissions, so a scan without calendar access
        // still succeeds and returns it.
        QCOMPARE(referencesOf(result.candidates), QStringList {u"note:N1"_s});
        QVERIFY(result.eventChoiceLabels.isEmpty());
    }

    void aLocatorThatDoesNotDecodeFailsItsDecoding()
    {
        PlanningStoreState state;
        // The payload is valid JSON with none of a locator's fields except the schema version. One
        // such record fails the decoding as a whole; it is not skipped, which would make its
        // object look as if it had no locator.
        state.upsertRecord(u"locator-broken"_s, PlanningRecordTypes::locator, "{\"schemaVersion\":1}");
        QVERIFY(!liveLocators(state));
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included below it.
TALVOR_TEST_MAIN(TestLocalObjects)
#include "tst_localobjects.moc"
