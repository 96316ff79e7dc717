/*
 * Checks the revisions that tell whether an event, a reminder or a contact has changed since it
 * was opened. Event cases put an iCalendar file into a GatewayFixture, fetch it through the store
 * and take a revision, then rewrite or remove the file and compare or search again. Contacts are
 * checked as plain values, without a store. The cache cases depend on the order of steps:
 * remember, change in memory, then ask, since a remembered revision stands for the event as it was
 * when remembered.
 */
#include "store/gateway/ContactRevision.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/EventRevisionCache.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/TestMain.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

using namespace talvor;
using namespace talvor::test;

namespace {

using Comparison = ExternalEditRevision::Comparison;

// All dates are fixed, LAST-MODIFIED among them, so two texts differ just where the caller made
// them differ. The three-argument arg() fills the placeholders in one pass, so a % sequence inside
// a title is not filled in again. extra lands before END:VEVENT and may hold whole alarms, further
// properties, or both.
QByteArray timedEvent(const QString &uid, const QString &extra = {}, const QString &title = QStringLiteral("Dentist"))
{
    return GatewayFixture::calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:%1
DTSTAMP:20250301T120000Z
LAST-MODIFIED:20250301T120000Z
DTSTART;TZID=Europe/Berlin:20250305T090000
DTEND;TZID=Europe/Berlin:20250305T100000
SUMMARY:%2
%3
END:VEVENT)").arg(uid, title, extra)});
}

const QString twoAlarms = QStringLiteral(R"(BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Soon
TRIGGER:-PT15M
END:VALARM
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Now
TRIGGER:PT0M
END:VALARM)");

// The same two alarms as twoAlarms in reverse order and with no other difference, so a digest that
// differs between them can only come from the order.
const QString twoAlarmsSwapped = QStringLiteral(R"(BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Now
TRIGGER:PT0M
END:VALARM
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Soon
TRIGGER:-PT15M
END:VALARM)");

// Gives null both for no event and for more than one, so a test cannot carry on with an arbitrary
// one. The window of March 2025 covers the 5 March of timedEvent.
EventPtr onlyEvent(GatewayFixture &tree)
{
    const QList<EventPtr> events = tree.store().events(berlin(2025, 3, 1), berlin(2025, 3, 31));
    return events.size() == 1 ? events.first() : nullptr;
}

// Resets the store before the fetch, so that the revision describes the file as it is now. With no
// event left it returns nullopt, which is how a removed file reaches compare() and has to come out
// as Deleted.
std::optional<ExternalEditRevision> revisionOfTheFile(GatewayFixture &tree)
{
    tree.store().reset();
    const EventPtr event = onlyEvent(tree);
    return event ? StoreEditorRevision::eventRevision(*event) : std::nullopt;
}

} // namespace

class EditorRevisionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unchangedEventKeepsItsRevision();
    void changesByAnotherProgramAreSeen_data();
    void changesByAnotherProgramAreSeen();
    void occurrenceDateOnlyForSeries();
    void reminderRevisionFollowsItsList();
    void numbersThatCannotBeWrittenGiveNoRevision();
    void contactDigestCoversTheEditedFields();
    void cacheIsKeyedByObject();
    void aRevisionNotYetAskedForIsThatOfTheFetch();
    void findsTheEventAgain();
    void findsAnOccurrenceOnlyNearItsStart();
};

void EditorRevisionTest::unchangedEventKeepsItsRevision()
{
    GatewayFixture tree;
    tree.put(tree.calendar(), QStringLiteral("dentist.ics"), timedEvent(QStringLiteral("dentist@example.com"), twoAlarms));
    const std::optional<ExternalEditRevision> first = revisionOfTheFile(tree);
    const std::optional<ExternalEditRevision> second = revisionOfTheFile(tree);
    QVERIFY(first);
    QCOMPARE(first, second);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first->digest).hasMatch());
    QCOMPARE(first->kind, ExternalEditRevision::Kind::Event);
    QCOMPARE(first->identifier, tree.calendar().identifier + QStringLiteral("/dentist.ics"));
    QCOMPARE(first->externalIdentifier, QStringLiteral("dentist@example.com"));
    QCOMPARE(first->calendarIdentifier, tree.calendar().identifier);
    QCOMPARE(first->startDate, berlin(2025, 3, 5, 9));
    QVERIFY(first->lastModifiedDate);
}

void EditorRevisionTest::changesByAnotherProgramAreSeen_data()
{
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<bool>("digestChanges");

    const QString uid = QStringLiteral("dentist@example.com");
    QTest::newRow("title") << timedEvent(uid, twoAlarms, QStringLiteral("Dentist, bring X-ray")) << true;
    // The added property begins with a line break because twoAlarms ends without one. It comes
    // after the alarms but still inside the VEVENT, so it belongs to the event and not to an
    // alarm.
    QTest::newRow("notes") << timedEvent(uid, twoAlarms + QStringLiteral("\nDESCRIPTION:bring the card")) << true;
    QTest::newRow("alarm offset") << timedEvent(uid, QString(twoAlarms).replace(QStringLiteral("-PT15M"), QStringLiteral("-PT10M"))) << true;
    QTest::newRow("order of the alarms") << timedEvent(uid, twoAlarmsSwapped) << true;
    QTest::newRow("attendee status")
        << timedEvent(uid, twoAlarms + QStringLiteral("\nATTENDEE;PARTSTAT=ACCEPTED:mailto:ann@example.com")) << true;
    // Moves LAST-MODIFIED by 20 hours and changes nothing else. The digest leaves that date out,
    // so comparing digests alone would miss such a rewrite; the revision carries the date as a
    // field of its own.
    QTest::newRow("modification date only")
        << QByteArray(timedEvent(uid, twoAlarms).replace("LAST-MODIFIED:20250301T120000Z", "LAST-MODIFIED:20250302T080000Z"))
        << false;
}

void EditorRevisionTest::changesByAnotherProgramAreSeen()
{
    QFETCH(QByteArray, rewritten);
    QFETCH(bool, digestChanges);

    GatewayFixture tree;
    tree.put(tree.calendar(), QStringLiteral("dentist.ics"), timedEvent(QStringLiteral("dentist@example.com"), twoAlarms));
    const std::optional<ExternalEditRevision> opened = revisionOfTheFile(tree);
    QVERIFY(opened);

    // Another program rewrites the file while the editor is open.
    tree.put(tree.calendar(), QStringLiteral("dentist.ics"), rewritten);
    const std::optional<ExternalEditRevision> beforeSave = revisionOfTheFile(tree);
    QVERIFY(beforeSave);
    // In each row exactly one of the two signals differs: the content rows change the digest and
    // keep the fixed LAST-MODIFIED, the last row does the reverse. Both have to come out as
    // Changed below, so compare() cannot rest on the digest alone.
    QCOMPARE(beforeSave->digest != opened->digest, digestChanges);
    QCOMPARE(beforeSave->lastModifiedDate != opened->lastModifiedDate, !digestChanges);
    QCOMPARE(ExternalEditRevision::compare(opened, beforeSave), Comparison::Changed);

    tree.remove(tree.calendar(), QStringLiteral("dentist.ics"));
    QCOMPARE(ExternalEditRevision::compare(opened, revisionOfTheFile(tree)), Comparison::Deleted);
}

void EditorRevisionTest::occurrenceDateOnlyForSeries()
{
    GatewayFixture tree;
    tree.put(tree.calendar(), QStringLiteral("weekly.ics"), GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")));
    tree.put(tree.calendar(), QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    for (const EventPtr &event : tree.store().events(berlin(2025, 3, 3), berlin(2025, 3, 27))) {
        const std::optional<ExternalEditRevision> revision = StoreEditorRevision::eventRevision(*event);
        QVERIFY(revision);
        if (event->externalIdentifier() == QStringLiteral("single@example.com")) {
            QVERIFY(!revision->occurrenceDate);
        } else {
            QCOMPARE(revision->occurrenceDate, event->occurrenceDate());
            QCOMPARE(revision->identifier, event->eventIdentifier());
        }
        // The detached occurrence starts on 25 March at 14:00 but fills the series slot of 24
        // March at 10:00. The revision keeps the slot, which stays the same when the occurrence is
        // moved.
        if (event->isDetached())
            QCOMPARE(revision->occurrenceDate, berlin(2025, 3, 24, 10));
    }
}

void EditorRevisionTest::reminderRevisionFollowsItsList()
{
    GatewayFixture tree;
    const StoreCalendar other = tree.addCalendar(QStringLiteral("Errands"), EntityType::Reminder);
    ReminderPtr reminder = tree.store().newReminder();
    reminder->setTitle(QStringLiteral("Buy stamps"));
    reminder->setCalendar(tree.calendar(EntityType::Reminder));
    reminder->setDueDateComponents(DateComponents::dateOnly(2025, 3, 5));
    QVERIFY(tree.store().saveReminder(reminder));

    const std::optional<ExternalEditRevision> before = StoreEditorRevision::reminderRevision(*reminder);
    QVERIFY(before);
    QCOMPARE(before->kind, ExternalEditRevision::Kind::Reminder);
    QCOMPARE(before->identifier, reminder->calendarItemIdentifier());
    // The calendar field stays empty for a reminder although its list counts: a move to another
    // list shows in the digest instead. startDate is empty too, even though a due date is set.
    QVERIFY(!before->calendarIdentifier && !before->occurrenceDate && !before->startDate);

    reminder->setCalendar(other);
    const std::optional<ExternalEditRevision> moved = StoreEditorRevision::reminderRevision(*reminder);
    QVERIFY(moved->digest != before->digest);
    QVERIFY(!moved->calendarIdentifier);

    // Going back to the first list takes that difference away, so what is left to change the
    // digest is the completion.
    reminder->setCalendar(tree.calendar(EntityType::Reminder));
    reminder->setCompleted(true);
    QVERIFY(StoreEditorRevision::reminderRevision(*reminder)->digest != before->digest);
}

void EditorRevisionTest::numbersThatCannotBeWrittenGiveNoRevision()
{
    GatewayFixture tree;
    tree.put(tree.calendar(), QStringLiteral("dentist.ics"), timedEvent(QStringLiteral("dentist@example.com")));
    const EventPtr event = onlyEvent(tree);
    QVERIFY(StoreEditorRevision::eventRevision(*event));
    // NaN has no numeral that could be written, so the event gives no revision at all, although it
    // gave one just before the location was set.
    event->setStructuredLocation(StructuredLocation{QStringLiteral("Clinic"),
                                                    GeoLocation{std::numeric_limits<double>::quiet_NaN(), 13.4, 0, 5}, 50});
    QVERIFY(!StoreEditorRevision::eventRevision(*event));
    event->setStartDate(std::nullopt);
    QVERIFY(!StoreEditorRevision::eventRevision(*event));
}

void EditorRevisionTest::contactDigestCoversTheEditedFields()
{
    Contact contact;
    contact.identifier = QStringLiteral("book/ann");
    contact.givenName = QStringLiteral("Ann");
    contact.emailAddresses = {ContactLabeledValue{QStringLiteral("e1"), QStringLiteral("work"), QStringLiteral("ann@example.com")}};
    const std::optional<ExternalEditRevision> revision = contactRevision(contact);
    QVERIFY(revision);
    QCOMPARE(revision->kind, ExternalEditRevision::Kind::Contact);
    QCOMPARE(revision->identifier, contact.identifier);
    QVERIFY(!revision->externalIdentifier && !revision->lastModifiedDate);
    QVERIFY(!ContactRevisionPayload::of(contact).imageDigest);

    Contact untouched = contact;
    // Neither field counts in the digest. If they did, a contact with the same content in another
    // file or book would look edited.
    untouched.fileRevision = QStringLiteral("another file");
    untouched.containerIdentifier = QStringLiteral("other book");
    QCOMPARE(contactRevision(untouched)->digest, revision->digest);

    for (const auto &change : QList<std::function<void(Contact &)>>{
             [](Contact &c) { c.jobTitle = QStringLiteral("Dentist"); },
             [](Contact &c) { c.emailAddresses.first().label = QStringLiteral("home"); },
             [](Contact &c) { c.phoneNumbers.append({QString(), std::nullopt, QStringLiteral("+49 30 1234")}); },
             [](Contact &c) { c.imageData = QByteArray("\x89PNG", 4); },
         }) {
        // A fresh copy for each change, so that one cannot hide behind another. The second change
        // alters a label and leaves the address alone, so labels have to count on their own.
        Contact edited = contact;
        change(edited);
        QVERIFY(contactRevision(edited)->digest != revision->digest);
    }
}

void EditorRevisionTest::cacheIsKeyedByObject()
{
    GatewayFixture tree;
    tree.put(tree.calendar(), QStringLiteral("dentist.ics"), timedEvent(QStringLiteral("dentist@example.com")));
    EventRevisionCache &cache = EventRevisionCache::shared();
    // The cache is shared by the whole process and another case fills it too, so the checks count
    // from the size found here and not from zero.
    const qsizetype before = cache.size();

    EventPtr shown = onlyEvent(tree);
    // Nothing is remembered for this object yet, so its revision is worked out on the spot, and
    // asking for it adds no entry.
    const std::optional<ExternalEditRevision> fresh = StoreEditorRevision::rememberedRevision(shown);
    QCOMPARE(fresh, StoreEditorRevision::eventRevision(*shown));
    QCOMPARE(cache.size(), before);

    StoreEditorRevision::rememberRevision(shown);
    QCOMPARE(cache.size(), before + 1);
    // The object changes in memory; the revision of the moment it was shown stays.
    shown->setTitle(QStringLiteral("Dentist (moved)"));
    QCOMPARE(StoreEditorRevision::rememberedRevision(shown), fresh);
    // A second fetch gives a new object with an entry of its own.
    EventPtr refetched = onlyEvent(tree);
    // rememberRevision was not called for this object, so its revision follows its present state:
    // equal to fresh until the notes are set, different afterwards. It is the same event as shown,
    // so a lookup by identifier would wrongly return the remembered revision.
    QVERIFY(StoreEditorRevision::rememberedRevision(refetched) == fresh);
    refetched->setNotes(QStringLiteral("bring the card"));
    QVERIFY(StoreEditorRevision::rememberedRevision(refetched) != fresh);
    QCOMPARE(cache.size(), before + 1);

    // A revision that cannot be formed stores nothing and keeps the earlier entry.
    shown->setStartDate(std::nullopt);
    StoreEditorRevision::rememberRevision(shown);
    QCOMPARE(StoreEditorRevision::rememberedRevision(shown), fresh);

    // Releasing the test's pointer has to take the entry with it, so the cache must not own the
    // event. A strong reference there would keep the size at before + 1.
    shown.reset();
    QCOMPARE(cache.size(), before);
}

void EditorRevisionTest::findsTheEventAgain()
{
    GatewayFixture tree;
    tree.put(tree.calendar(), QStringLiteral("dentist.ics"), timedEvent(QStringLiteral("dentist@example.com")));
    const std::optional<ExternalEditRevision> revision = revisionOfTheFile(tree);

    // A single event is found by its identifier, wherever it moved in time.
    tree.put(tree.calendar(), QStringLiteral("dentist.ics"),
             QByteArray(timedEvent(QStringLiteral("dentist@example.com")).replace("20250305T", "20250312T")));
    // The replacement moves start and end together from 5 to 12 March, as both begin with
    // 20250305T, so the event still lasts an hour. The revision goes on holding 5 March as its
    // start.
    const EventPtr moved = StoreEditorRevision::findEvent(*revision, tree.store());
    QVERIFY(moved);
    QCOMPARE(moved->startDate(), berlin(2025, 3, 12, 9));

    tree.remove(tree.calendar(), QStringLiteral("dentist.ics"));
    QVERIFY(!StoreEditorRevision::findEvent(*revision, tree.store()));
}

void EditorRevisionTest::findsAnOccurrenceOnlyNearItsStart()
{
    GatewayFixture tree;
    const StoreCalendar calendar = tree.addCalendar(QStringLiteral("Team"));
    const QByteArray series = GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com"));
    tree.put(calendar, QStringLiteral("weekly.ics"), series);
    const auto occurrence = [&tree](Date day) -> EventPtr {
        for (const EventPtr &event : tree.store().events(day, day.addingSeconds(86400))) {
            if (event->externalIdentifier() == QStringLiteral("weekly@example.com"))
                return event;
        }
        return nullptr;
    };
    // The detached occurrence lies on Tuesday 25 March, while the plain ones fall on Mondays such
    // as 3, 10 and 17 March, so none of those can be picked up in its place.
    const std::optional<ExternalEditRevision> detached = StoreEditorRevision::eventRevision(*occurrence(berlin(2025, 3, 25)));
    const std::optional<ExternalEditRevision> plain = StoreEditorRevision::eventRevision(*occurrence(berlin(2025, 3, 10)));
    QVERIFY(detached && plain);
    QVERIFY(StoreEditorRevision::findEvent(*detached, tree.store())->isDetached());
    QCOMPARE(StoreEditorRevision::findEvent(*plain, tree.store())->occurrenceDate(), berlin(2025, 3, 10, 10));

    // The detached occurrence moves within the day around its remembered start: still found.
    tree.put(calendar, QStringLiteral("weekly.ics"), QByteArray(series).replace("20250325T140000", "20250325T180000"));
    tree.store().reset();
    QCOMPARE(StoreEditorRevision::findEvent(*detached, tree.store())->startDate(), berlin(2025, 3, 25, 18));
    // Moved two days away from it: no longer found.
    tree.put(calendar, QStringLiteral("weekly.ics"), QByteArray(series).replace("20250325T140000", "20250327T140000")
                                                        .replace("20250325T150000", "20250327T150000"));
    tree.store().reset();
    // The new start is 48 hours from the remembered one. The slot in the series is still 24 March,
    // so a matching slot alone is not enough to be found.
    QVERIFY(!StoreEditorRevision::findEvent(*detached, tree.store()));

    // Without its calendar nothing is found.
    QVERIFY(tree.store().removeCalendar(calendar));
    QVERIFY(!StoreEditorRevision::findEvent(*plain, tree.store()));
}

void EditorRevisionTest::aRevisionNotYetAskedForIsThatOfTheFetch()
{
    GatewayFixture tree;
    tree.put(tree.calendar(), QStringLiteral("dentist.ics"), timedEvent(QStringLiteral("dentist@example.com")));
    // Taken from a separate object, so the expected value is known without asking for the revision
    // of shown, which would already have it worked out.
    const std::optional<ExternalEditRevision> fetched = StoreEditorRevision::eventRevision(*onlyEvent(tree));
    QVERIFY(fetched);

    // Remembered at the fetch but never asked for, then changed in memory.
    EventPtr shown = onlyEvent(tree);
    // The title changes before the first request, so what is remembered has to preserve the state
    // of this moment. Working it out later from the live object would give the revision of the
    // changed title.
    StoreEditorRevision::rememberRevision(shown);
    shown->setTitle(QStringLiteral("Dentist (moved)"));
    QCOMPARE(StoreEditorRevision::rememberedRevision(shown), fetched);

    // Remembered again in a state that gives no revision: the one of the fetch stands, though
    // it was never worked out before.
    EventPtr again = onlyEvent(tree);
    StoreEditorRevision::rememberRevision(again);
    again->setTitle(QStringLiteral("Dentist (moved)"));
    again->setStartDate(std::nullopt);
    // The first entry has not been worked out at this point. If this call replaced or dropped it,
    // the state of the fetch would be lost.
    StoreEditorRevision::rememberRevision(again);
    QCOMPARE(StoreEditorRevision::rememberedRevision(again), fetched);

    // Remembered again once changed: the change shows.
    again->setStartDate(fetched->startDate);
    // With its start date back the event can give a revision again. The title still differs from
    // the file, so the new entry cannot equal fetched.
    StoreEditorRevision::rememberRevision(again);
    QVERIFY(StoreEditorRevision::rememberedRevision(again) != fetched);
    QCOMPARE(StoreEditorRevision::rememberedRevision(again), StoreEditorRevision::eventRevision(*again));
}

TALVOR_TEST_MAIN(EditorRevisionTest)
#include "tst_editorrevision.moc"
