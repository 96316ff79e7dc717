/*
 * Checks how deleted items and planning recreation receipts are written to JSON, read back, judged
 * and compared. Builder functions give a complete reminder, a complete occurrence, a valid receipt
 * and a sparse JSON record; the tests start from one of these and change a detail, so that a
 * result can be traced to it. Reading and judging are kept apart: fromJson() decides whether a
 * record has the right shape, isRestorable() whether it holds enough to be restored, and
 * validate() whether a receipt is consistent. The builders return a new value on each call, so the
 * tests share no state.
 */
#include "core/UuidText.h"
#include "store/deleted/DeletedItem.h"
#include "store/deleted/PlanningRecreationReceipt.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace talvor;

namespace {

using Kind = DeletedItem::Kind;

// A version 3 reminder that isRestorable() accepts. The rows of restoreEligibility_data() break it
// one detail at a time, so a change here that makes it unfit would turn several of them wrong at
// once.
DeletedItem reminderRecord()
{
    DeletedItem item;
    item.id = *parseUuidText(u"6F0A8C1E-3B2D-4E5F-9A7B-1C2D3E4F5A6B");
    // The quarter second makes the round trip fail if dates lose their fraction in JSON.
    item.deletedAt = Date(763000000.25);
    item.snapshotVersion = 3;
    item.kind = Kind::Reminder;
    item.title = QStringLiteral("Pay rent");
    item.calendarID = QStringLiteral("list-1");
    item.notes = QStringLiteral("before the 5th");
    item.originalExternalID = QStringLiteral("rent@example.com");
    item.dueComponents = DateComponents::dateOnly(2025, 3, 5);
    item.due = Date(762822000);
    item.plannedStart = Date(762850800);
    item.duration = 1800;
    // A record placed on the calendar needs plannedStart as well; without it the record is no
    // longer restorable.
    item.isOnCalendar = true;
    item.hasScheduleMetadata = true;
    RestorableFields fields;
    // One alarm of each form: without a date the offset -900 counts, with a date the offset is 0.
    // The order matters too, as equalityCoversEveryField() reverses this list and expects a
    // different record.
    fields.alarms = {DeletedItemAlarm{std::nullopt, -900}, DeletedItemAlarm{Date(762840000), 0}};
    fields.priority = 5;
    fields.startComponents = DateComponents::dateOnly(2025, 3, 1);
    // Set to false rather than left unset; absentFieldsWriteNoKey() relies on the difference.
    fields.isCompleted = false;
    item.restorableFields = fields;
    // The CRLF line ends and the X-OTHER property have to come back unchanged from the JSON
    // string.
    item.itemText = QStringLiteral("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:r-1\r\nX-OTHER:kept\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    return item;
}

// The occurrence part is fixed, so two keys made here differ just by calendar or external
// identifier. That lets the receipt rows blame a mismatch on one of the two.
QString linkKey(const QString &calendar, const QString &external)
{
    return EventLinkIdentity{calendar, external, QStringLiteral("instant:1741338000000")}.encoded();
}

// A version 4 event that isRestorable() accepts. Beyond the fields a reminder has, this version
// depends on the link key and the standalone flag set at the end; dropping either makes the record
// unfit.
DeletedItem occurrenceRecord()
{
    DeletedItem item;
    item.id = *parseUuidText(u"0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0");
    item.deletedAt = Date(763000000);
    item.snapshotVersion = 4;
    item.kind = Kind::Event;
    item.title = QStringLiteral("Weekly planning");
    item.calendarID = QStringLiteral("cal-1");
    item.originalExternalID = QStringLiteral("weekly@example.com");
    item.start = Date(762944400);
    item.end = Date(762948000);
    item.location = QStringLiteral("Room 4");
    item.url = QStringLiteral("https://example.com/agenda");
    // Zero is a value here, not an absence: the round trip must bring back 0 and not an unset
    // field.
    item.availabilityRaw = 0;
    item.travelMinutes = 15;
    item.timeZoneIdentifier = QStringLiteral("Europe/Berlin");
    RestorableFields fields;
    // The restorable fields repeat the values of the item itself, so both copies have to survive
    // the JSON.
    fields.url = item.url;
    fields.location = item.location;
    fields.timeZoneIdentifier = item.timeZoneIdentifier;
    fields.alarms = {DeletedItemAlarm{std::nullopt, -600}};
    item.restorableFields = fields;
    item.originalEventLinkKey = linkKey(QStringLiteral("cal-1"), QStringLiteral("weekly@example.com"));
    item.restoredAsStandaloneOccurrence = true;
    return item;
}

// A receipt that validate() accepts, not placed on the calendar and with no planned start. Each
// link key must name the receipt's own calendar and the external identifier of its side, old with
// old and new with new. A row that changes one of these must adjust or drop the keys, or it gets
// code 2 instead of the code it is after.
PlanningRecreationReceipt eventReceipt()
{
    PlanningRecreationReceipt receipt;
    receipt.id = *parseUuidText(u"A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF");
    receipt.kind = Kind::Event;
    receipt.oldExternalID = QStringLiteral("old@example.com");
    receipt.newExternalID = QStringLiteral("new@example.com");
    receipt.calendarID = QStringLiteral("cal-1");
    receipt.providerClass = QStringLiteral("caldav");
    receipt.duration = 0;
    receipt.oldEventLinkKey = linkKey(QStringLiteral("cal-1"), QStringLiteral("old@example.com"));
    receipt.newEventLinkKey = linkKey(QStringLiteral("cal-1"), QStringLiteral("new@example.com"));
    return receipt;
}

// A record without version, calendar or restorable fields, which fromJson() still reads. Title and
// notes are empty but present, since a missing title or a null note is refused.
QJsonObject minimalRecordJson()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("6F0A8C1E-3B2D-4E5F-9A7B-1C2D3E4F5A6B")},
        {QStringLiteral("deletedAt"), 763000000},
        {QStringLiteral("kind"), QStringLiteral("reminder")},
        {QStringLiteral("title"), QString()},
        {QStringLiteral("notes"), QString()},
        {QStringLiteral("duration"), 0},
        {QStringLiteral("isOnCalendar"), false},
        {QStringLiteral("isAllDay"), false},
    };
}

// Takes the object by value and hands that copy to the change by reference, so the caller's base
// object stays as it was for the next row.
template <typename Change>
QJsonObject changedJson(QJsonObject object, Change change)
{
    change(object);
    return object;
}

} // namespace

// Makes both types known to Qt's meta-type system, through which the data tables carry their
// values. The macro has to stand outside any namespace, hence the qualified names.
Q_DECLARE_METATYPE(talvor::DeletedItem)
Q_DECLARE_METATYPE(talvor::PlanningRecreationReceipt)

class DeletedItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data: the table is filled first,
    // then the test runs once per row.
    void recordsSurviveTheirJson_data();
    void recordsSurviveTheirJson();
    void absentFieldsWriteNoKey();
    void readsRecordsOfOlderVersions();
    void readingRules_data();
    void readingRules();
    void restoreEligibility_data();
    void restoreEligibility();
    void receiptSurvivesItsJson();
    void receiptValidation_data();
    void receiptValidation();
    void equalityCoversEveryField();
};

void DeletedItemTest::recordsSurviveTheirJson_data()
{
    QTest::addColumn<DeletedItem>("record");
    QTest::newRow("reminder with schedule metadata") << reminderRecord();
    QTest::newRow("occurrence of a series") << occurrenceRecord();
}

void DeletedItemTest::recordsSurviveTheirJson()
{
    QFETCH(DeletedItem, record);
    // Goes through the JSON text and not just the QJsonObject, so number formatting and string
    // escaping are part of the check.
    const QByteArray json = QJsonDocument(record.toJson()).toJson();
    const auto read = DeletedItem::fromJson(QJsonDocument::fromJson(json).object());
    // The message may be built even when the check passes, so error() is asked for only if reading
    // failed.
    QVERIFY2(read, qPrintable(read ? QString() : read.error().detail));
    QCOMPARE(read.value(), record);
    // Both builders must give restorable records, and reading must not lose what makes them so.
    QVERIFY(read->isRestorable());
}

// An unset optional has to leave its key out altogether, rather than write null or a default.
void DeletedItemTest::absentFieldsWriteNoKey()
{
    const QJsonObject reminder = reminderRecord().toJson();
    // The key doubles as the failure message, so a failing run names the one that was written.
    for (const char *eventKey : {"start", "end", "location", "url", "availabilityRaw", "travelMinutes",
                                 "timeZoneIdentifier", "originalEventLinkKey", "restoredAsStandaloneOccurrence"})
        QVERIFY2(!reminder.contains(QLatin1String(eventKey)), eventKey);
    const QJsonObject fields = reminder.value(QStringLiteral("restorableFields")).toObject();
    QVERIFY(!fields.contains(QStringLiteral("url")));
    QVERIFY(!fields.contains(QStringLiteral("completionDate")));
    // A missing key would give an undefined value, which is not equal to false, so this also
    // proves that a set false is written.
    QCOMPARE(fields.value(QStringLiteral("isCompleted")), QJsonValue(false));

    const QJsonObject event = occurrenceRecord().toJson();
    for (const char *reminderKey : {"due", "dueComponents", "plannedStart", "hasScheduleMetadata"})
        QVERIFY2(!event.contains(QLatin1String(reminderKey)), reminderKey);
    QCOMPARE(event.value(QStringLiteral("restorableFields")).toObject().value(QStringLiteral("alarms")).toArray().size(), 1);
    QVERIFY(!event.value(QStringLiteral("restorableFields")).toObject().contains(QStringLiteral("priority")));
}

// Older records must stay readable although they cannot be restored: reading succeeds, the missing
// parts stay unset, and isRestorable() turns the record down for want of a version.
void DeletedItemTest::readsRecordsOfOlderVersions()
{
    const auto read = DeletedItem::fromJson(minimalRecordJson());
    QVERIFY(read);
    QVERIFY(!read->snapshotVersion);
    QVERIFY(!read->restorableFields);
    QVERIFY(!read->calendarID);
    QVERIFY(!read->hasScheduleMetadata);
    QVERIFY(!read->isRestorable());
}

// Each row after the first changes one key of a record that reads. Unknown keys are tolerated and
// a null optional counts as absent, but a value of the wrong type is an error and is not
// converted: the text "30" is no duration, and 3.5 is no version.
void DeletedItemTest::readingRules_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("reads");

    const QJsonObject minimal = minimalRecordJson();
    QTest::newRow("minimal") << minimal << true;
    QTest::newRow("unknown key ignored")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("color"), QStringLiteral("red")); }) << true;
    QTest::newRow("null optional")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("calendarID"), QJsonValue::Null); }) << true;
    QTest::newRow("lower-case id")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("id"), QStringLiteral("6f0a8c1e-3b2d-4e5f-9a7b-1c2d3e4f5a6b")); })
        << true;
    QTest::newRow("id that is no UUID")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("id"), QStringLiteral("6F0A8C1E")); }) << false;
    QTest::newRow("unknown kind")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("kind"), QStringLiteral("task")); }) << false;
    QTest::newRow("kind in capitals")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("kind"), QStringLiteral("Event")); }) << false;
    QTest::newRow("missing title") << changedJson(minimal, [](QJsonObject &o) { o.remove(QStringLiteral("title")); }) << false;
    QTest::newRow("null notes")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("notes"), QJsonValue::Null); }) << false;
    QTest::newRow("duration as text")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("duration"), QStringLiteral("30")); }) << false;
    QTest::newRow("fractional version")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("snapshotVersion"), 3.5); }) << false;
    // Once restorableFields is present it must hold an alarms array. The next row shows that an
    // empty array is enough.
    QTest::newRow("fields without alarms")
        << changedJson(minimal, [](QJsonObject &o) { o.insert(QStringLiteral("restorableFields"), QJsonObject{}); }) << false;
    QTest::newRow("fields with no alarms")
        << changedJson(minimal, [](QJsonObject &o) {
               o.insert(QStringLiteral("restorableFields"), QJsonObject{{QStringLiteral("alarms"), QJsonArray()}});
           })
        << true;
    // An alarm needs its offset even when it has an absolute date, which is why the builder gives
    // the dated alarm an offset of 0.
    QTest::newRow("alarm without offset")
        << changedJson(minimal, [](QJsonObject &o) {
               o.insert(QStringLiteral("restorableFields"),
                        QJsonObject{{QStringLiteral("alarms"), QJsonArray{QJsonObject{{QStringLiteral("absoluteDate"), 1}}}}});
           })
        << false;
    QTest::newRow("due components of the wrong type")
        << changedJson(minimal, [](QJsonObject &o) {
               o.insert(QStringLiteral("dueComponents"), QJsonObject{{QStringLiteral("year"), QStringLiteral("2025")}});
           })
        << false;
}

void DeletedItemTest::readingRules()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, reads);
    QCOMPARE(DeletedItem::fromJson(json).hasValue(), reads);
}

// The two helpers start from a full record of their kind and apply the row's change to a fresh
// copy. Rows that expect true mark the borders of the rules; the others remove or spoil what the
// version or the kind requires.
void DeletedItemTest::restoreEligibility_data()
{
    QTest::addColumn<DeletedItem>("record");
    QTest::addColumn<bool>("restorable");

    const auto reminder = [](auto change) {
        DeletedItem item = reminderRecord();
        change(item);
        return item;
    };
    const auto event = [](auto change) {
        DeletedItem item = occurrenceRecord();
        change(item);
        return item;
    };
    // Version 2 may lack restorableFields, while the next row loses the same fields at version 3
    // and is refused.
    QTest::newRow("version 2 without fields")
        << reminder([](DeletedItem &i) { i.snapshotVersion = 2; i.restorableFields.reset(); }) << true;
    QTest::newRow("version 3 without fields") << reminder([](DeletedItem &i) { i.restorableFields.reset(); }) << false;
    QTest::newRow("version 3") << reminder([](DeletedItem &) {}) << true;
    // Raising the number is not enough: this record is a reminder and has neither link key nor
    // standalone flag.
    QTest::newRow("version 4 of a reminder") << reminder([](DeletedItem &i) { i.snapshotVersion = 4; }) << false;
    QTest::newRow("version 4") << event([](DeletedItem &) {}) << true;
    QTest::newRow("version 4 without link key") << event([](DeletedItem &i) { i.originalEventLinkKey.reset(); }) << false;
    QTest::newRow("version 4 not standalone")
        << event([](DeletedItem &i) { i.restoredAsStandaloneOccurrence.reset(); }) << false;
    QTest::newRow("version 5") << reminder([](DeletedItem &i) { i.snapshotVersion = 5; }) << false;
    QTest::newRow("no version") << reminder([](DeletedItem &i) { i.snapshotVersion.reset(); }) << false;
    QTest::newRow("placed without planned start") << reminder([](DeletedItem &i) { i.plannedStart.reset(); }) << false;
    // With the start at 762944400 the end becomes 762944399. The next row sets both equal, which
    // is still allowed.
    QTest::newRow("event ends before it starts")
        << event([](DeletedItem &i) { i.end = i.start->addingSeconds(-1); }) << false;
    QTest::newRow("event of no length") << event([](DeletedItem &i) { i.end = i.start; }) << true;
    QTest::newRow("event without end") << event([](DeletedItem &i) { i.end.reset(); }) << false;
}

void DeletedItemTest::restoreEligibility()
{
    QFETCH(DeletedItem, record);
    QFETCH(bool, restorable);
    QCOMPARE(record.isRestorable(), restorable);
}

void DeletedItemTest::receiptSurvivesItsJson()
{
    PlanningRecreationReceipt receipt = eventReceipt();
    receipt.plannedStart = Date(762850800);
    receipt.isOnCalendar = true;
    receipt.duration = 2700;
    const auto read = PlanningRecreationReceipt::fromJson(QJsonDocument::fromJson(QJsonDocument(receipt.toJson()).toJson()).object());
    QVERIFY(read);
    QCOMPARE(read.value(), receipt);

    // A reminder receipt may not carry link keys, so both are dropped before it is written and
    // read again.
    PlanningRecreationReceipt reminder = receipt;
    reminder.kind = Kind::Reminder;
    reminder.oldEventLinkKey.reset();
    reminder.newEventLinkKey.reset();
    const QJsonObject json = reminder.toJson();
    QVERIFY(!json.contains(QStringLiteral("oldEventLinkKey")));
    QCOMPARE(PlanningRecreationReceipt::fromJson(json).value(), reminder);

    // The provider is required in the JSON, so reading fails here, before any call of validate().
    QJsonObject withoutProvider = json;
    withoutProvider.remove(QStringLiteral("providerClass"));
    QVERIFY(!PlanningRecreationReceipt::fromJson(withoutProvider));
}

// Code 0 stands for a valid receipt, 2 for a link key that does not fit and 1 for the other
// faults. The order of the checks shows in the second row, where a reminder with link keys also
// lacks its old identifier and still gets 2.
void DeletedItemTest::receiptValidation_data()
{
    QTest::addColumn<PlanningRecreationReceipt>("receipt");
    QTest::addColumn<int>("code");

    const auto receipt = [](auto change) {
        PlanningRecreationReceipt r = eventReceipt();
        change(r);
        return r;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("valid") << receipt([](auto &) {}) << 0;
    QTest::newRow("link key on a reminder, other fields broken too")
        << receipt([](auto &r) { r.kind = Kind::Reminder; r.oldExternalID.clear(); }) << 2;
    QTest::newRow("key that does not parse")
        << receipt([](auto &r) { r.newEventLinkKey = QStringLiteral("tvevent1:x"); }) << 2;
    QTest::newRow("key of another calendar")
        << receipt([](auto &r) { r.oldEventLinkKey = linkKey(QStringLiteral("cal-2"), QStringLiteral("old@example.com")); }) << 2;
    QTest::newRow("key of another item")
        << receipt([](auto &r) { r.newEventLinkKey = linkKey(QStringLiteral("cal-1"), QStringLiteral("old@example.com")); }) << 2;
    // The occurrence part is not compared: "single" is accepted in place of an instant as long as
    // calendar and identifier match.
    QTest::newRow("key with any occurrence")
        << receipt([](auto &r) {
               r.oldEventLinkKey = EventLinkIdentity{QStringLiteral("cal-1"), QStringLiteral("old@example.com"), QStringLiteral("single")}.encoded();
           })
        << 0;
    QTest::newRow("same external identifiers")
        << receipt([](auto &r) { r.newExternalID = r.oldExternalID; r.newEventLinkKey = r.oldEventLinkKey; }) << 1;
    QTest::newRow("no new external identifier")
        << receipt([](auto &r) { r.newExternalID.clear(); r.newEventLinkKey.reset(); }) << 1;
    // Both keys name cal-1 and would no longer match an empty calendar, so they are removed to
    // reach code 1.
    QTest::newRow("no calendar") << receipt([](auto &r) { r.calendarID.clear(); r.oldEventLinkKey.reset(); r.newEventLinkKey.reset(); }) << 1;
    QTest::newRow("no provider") << receipt([](auto &r) { r.providerClass.clear(); }) << 1;
    // Negative zero is not less than zero and passes. NaN is not less than zero either, so the
    // rule also has to ask for a finite number.
    QTest::newRow("negative zero duration") << receipt([](auto &r) { r.duration = -0.0; }) << 0;
    QTest::newRow("negative duration") << receipt([](auto &r) { r.duration = -1; }) << 1;
    QTest::newRow("duration not a number") << receipt([nan](auto &r) { r.duration = nan; }) << 1;
    QTest::newRow("infinite duration") << receipt([infinity](auto &r) { r.duration = infinity; }) << 1;
    QTest::newRow("placed without start") << receipt([](auto &r) { r.isOnCalendar = true; }) << 1;
    // The limit itself is excluded: 1e12 seconds fails and 1e12 - 1 passes. It holds for a planned
    // start even if the receipt is not on the calendar.
    QTest::newRow("start at the limit")
        << receipt([](auto &r) { r.plannedStart = Date::fromUnixSeconds(1e12); }) << 1;
    QTest::newRow("start just within the limit")
        << receipt([](auto &r) { r.plannedStart = Date::fromUnixSeconds(1e12 - 1); }) << 0;
}

void DeletedItemTest::receiptValidation()
{
    QFETCH(PlanningRecreationReceipt, receipt);
    QFETCH(int, code);
    const auto validated = receipt.validate();
    QCOMPARE(validated.hasValue(), code == 0);
    if (!validated) {
        // Both codes share one domain, so callers tell the faults apart by the code.
        QCOMPARE(validated.error().domain, QStringLiteral("InvalidPlanningRecreationReceipt"));
        QCOMPARE(validated.error().code, code);
    }
}

void DeletedItemTest::equalityCoversEveryField()
{
    PlanningRecreationReceipt longer = eventReceipt();
    longer.duration = 60;
    QVERIFY(!(longer == eventReceipt()));

    // The same two alarms in another order make a different record, so equality compares the list
    // in sequence and not as a set.
    DeletedItem reordered = reminderRecord();
    std::reverse(reordered.restorableFields->alarms.begin(), reordered.restorableFields->alarms.end());
    QVERIFY(!(reordered == reminderRecord()));
    QVERIFY(reminderRecord() == reminderRecord());
}

TALVOR_TEST_MAIN(DeletedItemTest)
#include "tst_deleteditem.moc"
