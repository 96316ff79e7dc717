/*
 * Checks that iCalendar text becomes the right field values and that changed values become the
 * right text. Most tests build a small calendar with calendarWith(), read its item with
 * readItem(), change a few fields and have ComponentWriter apply them to the same component, then
 * read or serialize it again. A writer call takes the data read before, the new fields and a mask
 * naming the groups to write. Since libical components are shared, mutable trees, the tests hold
 * ical::mutex() while they work on them. The last test compares whole items with expected files.
 */
#include "platform/eventstore/internal/AlarmCodec.h"
#include "platform/eventstore/internal/ComponentReader.h"
#include "platform/eventstore/internal/ComponentWriter.h"
#include "platform/eventstore/internal/EditableFile.h"
#include "platform/eventstore/internal/ParticipantCodec.h"
#include "platform/eventstore/internal/RuleCodec.h"
#include "tests/platform/eventstore/StoreFixture.h"
#include "tests/support/TestMain.h"

#include <QSet>
#include <QTest>

#include <cstring>

using namespace talvor;
using namespace talvor::test;

namespace {

// A VCALENDAR holding one VEVENT (or VTODO) made of `lines`.
ical::Component calendarWith(const QByteArray &lines, const char *kind = "VEVENT")
{
    // The END line follows the given lines directly, so they must be empty or finish with their
    // own line break. The UID is fixed, which lets a test leave it out.
    const QByteArray text = QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:") + kind
        + QByteArrayLiteral("\r\nUID:codec@example.com\r\n") + lines + QByteArrayLiteral("END:") + kind
        + QByteArrayLiteral("\r\nEND:VCALENDAR\r\n");
    return ical::parse(text);
}

// Finds the first child that is an item and passes over others, such as time zones. The pointer
// belongs to the calendar and is valid only while that lives; a calendar without an item gives
// null.
icalcomponent *item(const ical::Component &calendar)
{
    for (icalcomponent *child : ical::children(calendar.get(), ICAL_ANY_COMPONENT)) {
        if (ComponentReader::isItem(child))
            return child;
    }
    return nullptr;
}

// Reads the component tree as it stands at the call, so after a writer call it shows what the
// writer left there. Time zones are resolved from the same calendar.
ComponentData readItem(const ical::Component &calendar)
{
    ZoneResolver zones(calendar.get());
    return ComponentReader::read(item(calendar), zones);
}

// A set drops order and repetition, so two texts compare by which lines they hold. Trimming takes
// off the carriage return, and also the leading space of a folded line, whose pieces stay separate
// entries.
QSet<QByteArray> lines(const QByteArray &text)
{
    QSet<QByteArray> result;
    for (const QByteArray &line : text.split('\n'))
        result.insert(line.trimmed());
    return result;
}

} // namespace

// The mapping between iCalendar properties and the store's values, both ways.
class CodecTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void participantStatus_data();
    void participantStatus();
    void delegation();
    void parameterListsOfOtherWriters();
    void parameterEscapes_data();
    void parameterEscapes();
    void parameterEscapesOfOtherWriters_data();
    void parameterEscapesOfOtherWriters();
    void availability_data();
    void availability();
    void ruleFields_data();
    void ruleFields();
    void seriesKeepsEachRuleWhole_data();
    void seriesKeepsEachRuleWhole();
    void alarms_data();
    void alarms();
    void reminderDates_data();
    void reminderDates();
    void repeatingReminderStartsAtItsDue_data();
    void repeatingReminderStartsAtItsDue();
    void repeatingReminderEndsInTheFormOfItsStart_data();
    void repeatingReminderEndsInTheFormOfItsStart();
    void repeatingEventKeepsItsEndInTheFormOfItsStart_data();
    void repeatingEventKeepsItsEndInTheFormOfItsStart();
    void dueTakesThePlaceOfADuration();
    void aDurationGoesWithItsStart();
    void writerTouchesOnlyChangedGroups();
    void changedTextKeepsItsParameters_data();
    void changedTextKeepsItsParameters();
    void locationWithoutPositionStaysWithout();
    void writerGoldenRoundTrips_data();
    void writerGoldenRoundTrips();
};

// Pending serves as the fallback: both a value the reader does not know and a missing parameter
// give it. The reader accepts IN-PROCESS with and without the hyphen, and the case of the letters
// does not matter.
void CodecTest::participantStatus_data()
{
    QTest::addColumn<QByteArray>("partstat");
    QTest::addColumn<int>("status");
    QTest::newRow("accepted") << QByteArray(";PARTSTAT=ACCEPTED") << int(ParticipantStatus::Accepted);
    QTest::newRow("declined") << QByteArray(";PARTSTAT=DECLINED") << int(ParticipantStatus::Declined);
    QTest::newRow("tentative") << QByteArray(";PARTSTAT=TENTATIVE") << int(ParticipantStatus::Tentative);
    QTest::newRow("needs action") << QByteArray(";PARTSTAT=NEEDS-ACTION") << int(ParticipantStatus::Pending);
    QTest::newRow("delegated") << QByteArray(";PARTSTAT=DELEGATED") << int(ParticipantStatus::Delegated);
    QTest::newRow("completed") << QByteArray(";PARTSTAT=COMPLETED") << int(ParticipantStatus::Completed);
    QTest::newRow("in process") << QByteArray(";PARTSTAT=IN-PROCESS") << int(ParticipantStatus::InProcess);
    QTest::newRow("in process, as libical spells it") << QByteArray(";PARTSTAT=INPROCESS") << int(ParticipantStatus::InProcess);
    QTest::newRow("lower case") << QByteArray(";PARTSTAT=delegated") << int(ParticipantStatus::Delegated);
    QTest::newRow("unknown value") << QByteArray(";PARTSTAT=X-MAYBE") << int(ParticipantStatus::Pending);
    QTest::newRow("absent") << QByteArray() << int(ParticipantStatus::Pending);
}

void CodecTest::participantStatus()
{
    QFETCH(QByteArray, partstat);
    QFETCH(int, status);
    std::lock_guard lock(ical::mutex());
    // The row brings its own leading semicolon, so the row without a PARTSTAT adds nothing to the
    // line.
    const ical::Component calendar = calendarWith("DTSTART:20250310T090000Z\r\nATTENDEE;CN=Ann" + partstat + ":mailto:ann@example.com\r\n");
    const Attendee attendee = readItem(calendar).fields.attendees.value(0);
    QCOMPARE(int(attendee.status), status);
    QCOMPARE(attendee.emailAddress(), QStringLiteral("ann@example.com"));
    QCOMPARE(attendee.name, QStringLiteral("Ann"));

    // Each status the writer writes, over any other, reads back as itself.
    for (ParticipantStatus wanted : {ParticipantStatus::Pending, ParticipantStatus::Accepted, ParticipantStatus::Declined,
                                     ParticipantStatus::Tentative, ParticipantStatus::Delegated, ParticipantStatus::Completed,
                                     ParticipantStatus::InProcess}) {
        // The rounds work on one calendar, so each status is written over the one from the round
        // before and not over a fresh property.
        icalproperty *property = ical::firstProperty(item(calendar), ICAL_ATTENDEE_PROPERTY);
        Attendee changed = ParticipantCodec::read(property);
        changed.status = wanted;
        ParticipantCodec::write(property, ParticipantCodec::read(property), changed);
        // The check goes through text and back, so the spelling that ends up in the file must be
        // one the reader understands.
        const ical::Component again = ical::parse(ical::serialize(calendar.get()));
        QCOMPARE(readItem(again).fields.attendees.value(0).status, wanted);
    }
}

void CodecTest::delegation()
{
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith(
        "DTSTART:20250310T090000Z\r\n"
        "ATTENDEE;PARTSTAT=DELEGATED;DELEGATED-TO=\"mailto:bo@example.com\":mailto:ann@example.com\r\n"
        "ATTENDEE;PARTSTAT=ACCEPTED;DELEGATED-FROM=\"mailto:ann@example.com\":mailto:bo@example.com\r\n");
    const QList<Attendee> attendees = readItem(calendar).fields.attendees;
    QCOMPARE(attendees.size(), 2);
    QCOMPARE(attendees[0].status, ParticipantStatus::Delegated);
    QCOMPARE(attendees[0].delegatedTo, QStringList{QStringLiteral("mailto:bo@example.com")});
    // The two directions are kept apart: Ann handed the invitation on, so only her DELEGATED-TO is
    // filled.
    QVERIFY(attendees[0].delegatedFrom.isEmpty());
    QCOMPARE(attendees[1].delegatedFrom, QStringList{QStringLiteral("mailto:ann@example.com")});

    // A delegation the writer makes reads back, a list in one parameter as iCalendar writes it.
    icalproperty *bo = ical::properties(item(calendar), ICAL_ATTENDEE_PROPERTY).at(1);
    // Bo now has both sides, delegated from Ann and delegated to two others. The writer must add
    // the new list without losing the old one.
    Attendee handedOn = attendees[1];
    handedOn.status = ParticipantStatus::Delegated;
    handedOn.delegatedTo = {QStringLiteral("mailto:cy@example.com"), QStringLiteral("mailto:di@example.com")};
    ParticipantCodec::write(bo, attendees[1], handedOn);
    QByteArray text = ical::serialize(calendar.get());
    // Long lines are folded with a line break and a space, which could split the list. The
    // replacement changes text itself, so the parse further down gets the unfolded form.
    QVERIFY2(text.replace("\r\n ", "").contains(";DELEGATED-TO=\"mailto:cy@example.com\",\"mailto:di@example.com\""),
             text.constData());
    const ical::Component again = ical::parse(text);
    QCOMPARE(readItem(again).fields.attendees.value(1), handedOn);
    // Going from two addresses to one must drop the first from the parameter. The value passed as
    // the old state is read again, because the property has changed since the first reading.
    handedOn.delegatedTo.removeFirst();
    ParticipantCodec::write(bo, readItem(calendar).fields.attendees.value(1), handedOn);
    QCOMPARE(readItem(calendar).fields.attendees.value(1), handedOn);
}

void CodecTest::parameterListsOfOtherWriters()
{
    std::lock_guard lock(ical::mutex());
    // Neither list is in the form of a single value: each has two quoted addresses separated by a
    // comma outside the quotes. DELEGATED-FROM is checked as a field and in the text, MEMBER in
    // the text.
    const QByteArray lists = "ATTENDEE;DELEGATED-FROM=\"mailto:ann@example.com\",\"mailto:bo@example.com\";CN=Cy;"
                             "MEMBER=\"mailto:team@example.com\",\"mailto:all@example.com\":mailto:cy@example.com";
    const ical::Component calendar = calendarWith("DTSTART:20250310T090000Z\r\n" + lists + "\r\n");
    const Attendee cy = readItem(calendar).fields.attendees.value(0);
    QCOMPARE(cy.delegatedFrom, (QStringList{QStringLiteral("mailto:ann@example.com"), QStringLiteral("mailto:bo@example.com")}));
    // Written again untouched, each list keeps every value, as it was written.
    QByteArray text = ical::serialize(calendar.get());
    QVERIFY2(text.replace("\r\n ", "").contains(lists), text.constData());
}

// The writer uses the escapes of RFC 6868: ^' for a quote, ^n for a line break and ^^ for a caret.
// A caret followed by a quote therefore becomes ^^^', which must be read as ^^ and then ^'.
// Separators have no escape and put the value in quotes instead.
void CodecTest::parameterEscapes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("written"); // how the CN parameter is written
    QTest::newRow("quotes") << QStringLiteral("Dora \"DJ\" O'Neil") << QByteArray("CN=Dora ^'DJ^' O'Neil");
    QTest::newRow("line break") << QStringLiteral("Desk\nSecond floor") << QByteArray("CN=Desk^nSecond floor");
    QTest::newRow("caret") << QStringLiteral("a^b") << QByteArray("CN=a^^b");
    QTest::newRow("caret before n") << QStringLiteral("x^n") << QByteArray("CN=x^^n");
    QTest::newRow("caret before quote") << QStringLiteral("x^\"") << QByteArray("CN=x^^^'");
    QTest::newRow("separators") << QStringLiteral("Ruiz; Gil, Ana: team") << QByteArray("CN=\"Ruiz; Gil, Ana: team\"");
    QTest::newRow("non-ASCII") << QStringLiteral("Zoë Weiß") << QByteArray("CN=Zoë Weiß");
}

void CodecTest::parameterEscapes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, written);
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART:20250310T090000Z\r\n");
    Attendee attendee;
    attendee.url = QStringLiteral("mailto:dora@example.com");
    attendee.name = name;
    attendee.status = ParticipantStatus::Accepted;
    // The component takes over the new property, so the test does not free it.
    icalcomponent_add_property(item(calendar), ParticipantCodec::create(ICAL_ATTENDEE_PROPERTY, attendee));
    QByteArray text = ical::serialize(calendar.get());
    // Read from the tree that was just written, before any text is parsed, so the name must
    // already be decoded correctly there.
    QCOMPARE(readItem(calendar).fields.attendees.value(0).name, name);
    text.replace("\r\n ", "");
    // The character after the parameter is checked too, so that extra text at the end of the value
    // would fail. It may be a semicolon or a colon, depending on whether another parameter
    // follows.
    QVERIFY2(text.contains(";" + written + ";") || text.contains(";" + written + ":"), text.constData());

    // As read from the file, and again after another program's round of the same text.
    const ical::Component again = ical::parse(text);
    QCOMPARE(readItem(again).fields.attendees.value(0).name, name);
    // Equal texts show that a second round does not escape the carets again: ^^ must not grow into
    // ^^^^.
    QCOMPARE(ical::serialize(again.get()), ical::serialize(calendar.get()));
}

void CodecTest::parameterEscapesOfOtherWriters_data()
{
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<QString>("name");
    QTest::newRow("quote") << QByteArray("CN=\"Ann ^'Q^' Lee\"") << QStringLiteral("Ann \"Q\" Lee");
    QTest::newRow("line break") << QByteArray("CN=Ann^nLee") << QStringLiteral("Ann\nLee");
    // Escapes are taken from left to right. In a^^nb the two carets give one caret and the n is an
    // ordinary letter, so the result is a^nb and not a line break. In the next row ^b is no
    // escape, and the caret stays as it is.
    QTest::newRow("escaped caret") << QByteArray("CN=a^^nb") << QStringLiteral("a^nb");
    QTest::newRow("lone caret") << QByteArray("CN=a^b") << QStringLiteral("a^b");
}

void CodecTest::parameterEscapesOfOtherWriters()
{
    QFETCH(QByteArray, parameter);
    QFETCH(QString, name);
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART:20250310T090000Z\r\nATTENDEE;" + parameter + ":mailto:ann@example.com\r\n");
    QCOMPARE(readItem(calendar).fields.attendees.value(0).name, name);
    // Written again by the store untouched, it still reads the same.
    const ical::Component again = ical::parse(ical::serialize(calendar.get()));
    // Names that came in with a lone caret are the delicate case, since the text written may spell
    // them differently. What counts here is the name read, not identical bytes.
    QCOMPARE(readItem(again).fields.attendees.value(0).name, name);
}

// The busy status refines TRANSP where it says tentative or out of office. A plain BUSY does not
// overrule TRANSPARENT, so the last row is still Free, and an event with neither property is Busy.
void CodecTest::availability_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("availability");
    QTest::newRow("opaque") << QByteArray("TRANSP:OPAQUE\r\n") << int(Availability::Busy);
    QTest::newRow("transparent") << QByteArray("TRANSP:TRANSPARENT\r\n") << int(Availability::Free);
    QTest::newRow("nothing said") << QByteArray() << int(Availability::Busy);
    QTest::newRow("tentative") << QByteArray("TRANSP:OPAQUE\r\nX-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\r\n") << int(Availability::Tentative);
    QTest::newRow("out of office") << QByteArray("X-MICROSOFT-CDO-BUSYSTATUS:OOF\r\n") << int(Availability::Unavailable);
    QTest::newRow("busy status busy") << QByteArray("TRANSP:TRANSPARENT\r\nX-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\n") << int(Availability::Free);
}

void CodecTest::availability()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, availability);
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART:20250310T090000Z\r\n" + properties);
    const ComponentData read = readItem(calendar);
    QCOMPARE(int(read.fields.availability), availability);

    // Each value written over any other reads back as itself.
    for (Availability wanted : {Availability::Busy, Availability::Free, Availability::Tentative, Availability::Unavailable}) {
        // The first reading stays the base for the whole loop while the calendar moves on. In the
        // transparent row the second round asks for Free, the value first read, although Busy was
        // just written; a writer that skipped values equal to the base would leave Busy standing.
        ItemFields fields = read.fields;
        fields.availability = wanted;
        QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, fields, ItemField::Availability, {}, Date()));
        QCOMPARE(readItem(calendar).fields.availability, wanted);
    }
}

void CodecTest::ruleFields_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<RecurrenceRule>("expected");

    // The number beside a weekday is its position in the period: 0 stands for every such day, 2
    // for the second and -1 for the last. The rule here carries no week number, so both days are
    // written bare.
    RecurrenceRule weekly = RecurrenceRule::simple(RecurrenceFrequency::Weekly, 2);
    weekly.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Monday, 0}, {Weekday::Wednesday, 0}};
    weekly.firstDayOfTheWeek = int(Weekday::Sunday);
    QTest::newRow("weekly on two days") << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;WKST=SU") << weekly;

    RecurrenceRule monthly = RecurrenceRule::simple(RecurrenceFrequency::Monthly, 1, RecurrenceEnd::byCount(6));
    // Positions are written in front of the day, so {Tuesday, 2} and {Friday, -1} correspond to
    // 2TU and -1FR.
    monthly.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Tuesday, 2}, {Weekday::Friday, -1}};
    QTest::newRow("second Tuesday and last Friday") << QByteArray("FREQ=MONTHLY;COUNT=6;BYDAY=2TU,-1FR") << monthly;

    RecurrenceRule lastWorkday = RecurrenceRule::simple(RecurrenceFrequency::Monthly, 1);
    lastWorkday.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Monday, 0}, {Weekday::Tuesday, 0}, {Weekday::Wednesday, 0},
                                                     {Weekday::Thursday, 0}, {Weekday::Friday, 0}};
    // The set position picks from the days the other parts produce. With Monday to Friday and -1
    // this is the last weekday of the month, for example Friday 30 May 2025, as the 31st is a
    // Saturday.
    lastWorkday.setPositions = QList<int>{-1};
    QTest::newRow("last workday") << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1") << lastWorkday;

    RecurrenceRule yearly = RecurrenceRule::simple(RecurrenceFrequency::Yearly, 1, RecurrenceEnd::byDate(utc(2030, 1, 1)));
    yearly.monthsOfTheYear = QList<int>{3, 9};
    // Negative days count from the end, so -1 is the last day of the month. The same holds for
    // days of the year in the row below, where -1 is 31 December.
    yearly.daysOfTheMonth = QList<int>{1, -1};
    QTest::newRow("yearly until") << QByteArray("FREQ=YEARLY;UNTIL=20300101T000000Z;BYMONTH=3,9;BYMONTHDAY=1,-1") << yearly;

    RecurrenceRule numbered = RecurrenceRule::simple(RecurrenceFrequency::Yearly, 1);
    numbered.weeksOfTheYear = QList<int>{20};
    numbered.daysOfTheYear = QList<int>{100, -1};
    QTest::newRow("weeks and days of the year") << QByteArray("FREQ=YEARLY;BYWEEKNO=20;BYYEARDAY=100,-1") << numbered;
}

void CodecTest::ruleFields()
{
    QFETCH(QByteArray, rrule);
    QFETCH(RecurrenceRule, expected);
    std::lock_guard lock(ical::mutex());
    // The start has a time zone, and it goes into reading and writing the rule because the form of
    // UNTIL depends on it.
    const ical::Component calendar = calendarWith("DTSTART;TZID=Europe/Berlin:20250303T100000\r\nRRULE:" + rrule + "\r\n");
    const ComponentData read = readItem(calendar);
    QCOMPARE(read.fields.rules.size(), 1);
    QCOMPARE(read.fields.rules.first(), expected);

    // Written into an empty rule, every field comes back.
    icalrecurrencetype written = RuleCodec::empty();
    // There is no earlier rule to carry anything over from, hence the null pointer; whatever the
    // written rule holds must come from the expected value.
    RuleCodec::write(written, nullptr, expected, *read.start);
    icalproperty *property = icalproperty_new_rrule(written);
    QCOMPARE(RuleCodec::read(property, *read.start), expected);
    // The property was never added to a component, so nothing else would free it.
    icalproperty_free(property);
}

// The rows use parts that are easily lost in a copy: lists with several entries, negative values,
// times of day, a week start and a calendar scale. The second column says whether the rule ends by
// COUNT; an UNTIL does not make it counted.
void CodecTest::seriesKeepsEachRuleWhole_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<bool>("counted");
    QTest::newRow("plain") << QByteArray("FREQ=DAILY") << false;
    QTest::newRow("counted") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR;COUNT=10") << true;
    QTest::newRow("until a date") << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;UNTIL=20300101") << false;
    QTest::newRow("until a local time") << QByteArray("FREQ=DAILY;UNTIL=20260101T120000") << false;
    QTest::newRow("until UTC") << QByteArray("FREQ=DAILY;UNTIL=20260101T120000Z") << false;
    QTest::newRow("week start") << QByteArray("FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=TU,SU") << false;
    QTest::newRow("set position") << QByteArray("FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO,TU,WE,TH,FR") << false;
    QTest::newRow("parts of the day") << QByteArray("FREQ=HOURLY;INTERVAL=3;BYMINUTE=0,30;BYSECOND=15") << false;
    QTest::newRow("weeks and days of the year") << QByteArray("FREQ=YEARLY;BYWEEKNO=20;BYYEARDAY=1,100,-1;BYDAY=MO") << false;
    QTest::newRow("leap month of another scale") << QByteArray("FREQ=YEARLY;RSCALE=CHINESE;BYMONTH=5L") << false;
    // A month without the start's day: SKIP decides, though the kept rule has no scale.
    QTest::newRow("skip back of a scale") << QByteArray("RSCALE=GREGORIAN;SKIP=BACKWARD;FREQ=MONTHLY;COUNT=6") << true;
    QTest::newRow("skip forward of a scale") << QByteArray("RSCALE=GREGORIAN;SKIP=FORWARD;FREQ=MONTHLY;BYMONTHDAY=31") << false;
}

void CodecTest::seriesKeepsEachRuleWhole()
{
    QFETCH(QByteArray, rrule);
    QFETCH(bool, counted);
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART;TZID=Europe/Berlin:20250303T100000\r\nRRULE:" + rrule + "\r\n");
    const ComponentData read = readItem(calendar);
    // These are the rules the series is expanded from, held apart from the editable ones in the
    // fields that the previous test compares.
    QCOMPARE(read.rules.size(), size_t(1));
    QCOMPARE(read.rules.front().isCounted(), counted);

    // What the series expands is the rule of the property, to the last BY list entry.
    const icalrecurrencetype kept = read.rules.front();
    const icalrecurrencetype original = RuleCodec::ownedCopy(ical::firstProperty(item(calendar), ICAL_RRULE_PROPERTY));
    // Comparing the memory of the whole structure catches a difference in any member, including
    // list entries that no accessor was asked for.
    QVERIFY(std::memcmp(&kept, &original, sizeof kept) == 0);
}

// Offsets are in seconds and negative before the reference point: -PT15M gives -900 and -P1D gives
// -86400. An alarm at an absolute time has offset 0. Of these rows, the plain ones are display
// alarms counted from the start or set to a fixed time; counting from the end, a sound, an e-mail
// or a proximity makes an alarm not plain.
void CodecTest::alarms_data()
{
    QTest::addColumn<QByteArray>("valarm");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("plain");

    QTest::newRow("display before start") << QByteArray("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\n") << int(AlarmType::Display) << -900.0 << true;
    QTest::newRow("display at an absolute time") << QByteArray("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:20250310T080000Z\r\n")
                                                 << int(AlarmType::Display) << 0.0 << true;
    QTest::newRow("display after the end") << QByteArray("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;RELATED=END:PT5M\r\n")
                                           << int(AlarmType::Display) << 300.0 << false;
    QTest::newRow("sound") << QByteArray("ACTION:AUDIO\r\nTRIGGER:-PT1H\r\nATTACH;VALUE=URI:Chord\r\n") << int(AlarmType::Audio) << -3600.0 << false;
    QTest::newRow("e-mail") << QByteArray("ACTION:EMAIL\r\nTRIGGER:-P1D\r\nATTENDEE:mailto:a@example.com\r\nSUMMARY:s\r\nDESCRIPTION:d\r\n")
                            << int(AlarmType::Email) << -86400.0 << false;
    QTest::newRow("arriving") << QByteArray("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\nX-APPLE-PROXIMITY:ARRIVE\r\n")
                              << int(AlarmType::Display) << 0.0 << false;
}

void CodecTest::alarms()
{
    QFETCH(QByteArray, valarm);
    QFETCH(int, type);
    QFETCH(double, offset);
    QFETCH(bool, plain);
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART:20250310T090000Z\r\nBEGIN:VALARM\r\n" + valarm + "END:VALARM\r\n");
    const Alarm alarm = readItem(calendar).fields.alarms.value(0);
    QCOMPARE(int(alarm.type), type);
    QCOMPARE(alarm.relativeOffset, offset);
    QCOMPARE(alarm.isPlain(), plain);
    // A VALARM made from the value reads back as the same value.
    ical::Component made = AlarmCodec::create(alarm);
    // Compares values and not text, so create() may write the alarm differently from the row. What
    // it must keep is whatever makes two alarms unequal.
    QCOMPARE(AlarmCodec::read(made.get()), alarm);
}

// Which parts are set decides the form of the property. Without an hour it is a bare date, with a
// time but no zone it floats, with a zone it gets a TZID, and the zone UTC is written as a
// trailing Z.
void CodecTest::reminderDates_data()
{
    QTest::addColumn<QByteArray>("due");
    QTest::addColumn<DateComponents>("components");

    QTest::newRow("date only") << QByteArray("DUE;VALUE=DATE:20250415") << DateComponents::dateOnly(2025, 4, 15);
    DateComponents floating = DateComponents::dateOnly(2025, 4, 15);
    floating.hour = 10;
    floating.minute = 30;
    QTest::newRow("floating") << QByteArray("DUE:20250415T103000") << floating;
    DateComponents zoned = floating;
    zoned.timeZoneIdentifier = QStringLiteral("America/New_York");
    QTest::newRow("zoned") << QByteArray("DUE;TZID=America/New_York:20250415T103000") << zoned;
    DateComponents seconds = floating;
    seconds.second = 15;
    seconds.timeZoneIdentifier = QStringLiteral("UTC");
    QTest::newRow("UTC with seconds") << QByteArray("DUE:20250415T103015Z") << seconds;
}

void CodecTest::reminderDates()
{
    QFETCH(QByteArray, due);
    QFETCH(DateComponents, components);
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith(due + "\r\n", "VTODO");
    const ComponentData read = readItem(calendar);
    QCOMPARE(read.fields.dueComponents, components);

    ItemFields moved = read.fields;
    // Moving to a bare date and back forces the value type to change in both directions. A TZID or
    // VALUE parameter left over from the earlier form would spoil the text checked after either
    // step.
    moved.dueComponents = DateComponents::dateOnly(2025, 5, 1);
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, moved, ItemField::DueComponents, {}, Date()));
    QVERIFY(ical::serialize(calendar.get()).contains("DUE;VALUE=DATE:20250501"));
    ItemFields back = moved;
    back.dueComponents = components;
    // The item is read again for the old state, because the calendar now holds the bare date and
    // not the due first read.
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), readItem(calendar), back, ItemField::DueComponents, {}, Date()));
    QVERIFY(ical::serialize(calendar.get()).contains(due));
}

// The rule of a repeating reminder needs a DTSTART, which the writer derives from the due in the
// same form. The last column is that start after the due has moved on by one day.
void CodecTest::repeatingReminderStartsAtItsDue_data()
{
    QTest::addColumn<DateComponents>("due");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("movedStart");

    QTest::newRow("date only") << DateComponents::dateOnly(2025, 4, 15) << QByteArray("DTSTART;VALUE=DATE:20250415")
                               << QByteArray("DTSTART;VALUE=DATE:20250416");
    DateComponents floating = DateComponents::dateOnly(2025, 4, 15);
    floating.hour = 10;
    floating.minute = 30;
    QTest::newRow("floating") << floating << QByteArray("DTSTART:20250415T103000") << QByteArray("DTSTART:20250416T103000");
    DateComponents zoned = floating;
    zoned.timeZoneIdentifier = QStringLiteral("America/New_York");
    QTest::newRow("zoned") << zoned << QByteArray("DTSTART;TZID=America/New_York:20250415T103000")
                           << QByteArray("DTSTART;TZID=America/New_York:20250416T103000");
}

void CodecTest::repeatingReminderStartsAtItsDue()
{
    QFETCH(DateComponents, due);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, movedStart);
    std::lock_guard lock(ical::mutex());
    ical::Component calendar(icalcomponent_new_vcalendar());
    ItemFields fields;
    fields.title = QStringLiteral("Water the plants");
    fields.dueComponents = due;
    fields.rules = {RecurrenceRule::simple(RecurrenceFrequency::Weekly, 1)};
    QVERIFY(ComponentWriter::create(calendar.get(), EntityType::Reminder, QStringLiteral("codec@example.com"), fields, Date()));
    // Whole lines are compared, so a floating start is not satisfied by one that has a Z after the
    // same digits.
    QVERIFY2(lines(ical::serialize(calendar.get())).contains(start), ical::serialize(calendar.get()).constData());
    // The start written for the rule is not a start of the reminder's own.
    ComponentData read = readItem(calendar);
    // The reader must tell a derived start from one the user chose. If it reported this one, the
    // next save would treat it as the reminder's own and stop it from following the due.
    QCOMPARE(read.fields.startComponents, std::nullopt);
    QCOMPARE(read.fields.dueComponents, due);
    QCOMPARE(read.fields.rules.size(), 1);

    // It follows the due, and goes with the rule.
    ItemFields moved = read.fields;
    moved.dueComponents->day = 16;
    // The mask names just the due, yet the DTSTART has to move from the 15th to the 16th with it.
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, moved, ItemField::DueComponents, {}, Date()));
    QVERIFY(lines(ical::serialize(calendar.get())).contains(movedStart));
    read = readItem(calendar);
    QCOMPARE(read.fields, moved);
    ItemFields once = moved;
    once.rules.clear();
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, once, ItemField::Rules, {}, Date()));
    // Without a rule nothing needs the derived start, so it must be gone from the file and not
    // merely hidden by the reader.
    QVERIFY(!ical::firstProperty(item(calendar), ICAL_DTSTART_PROPERTY));
    QCOMPARE(readItem(calendar).fields, once);

    // A start of its own stays where it is.
    ItemFields own = once;
    own.startComponents = DateComponents::dateOnly(2025, 4, 1);
    own.rules = moved.rules;
    // The rule and the start return together. The due is still the 16th, so the start of 1 April
    // shows that an explicit start is neither replaced by the due nor hidden on reading.
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), readItem(calendar), own,
                                   ItemField::StartComponents | ItemField::Rules, {}, Date()));
    QVERIFY(ical::serialize(calendar.get()).contains("DTSTART;VALUE=DATE:20250401"));
    QCOMPARE(readItem(calendar).fields.startComponents, own.startComponents);
}

void CodecTest::repeatingReminderEndsInTheFormOfItsStart_data()
{
    // The reminder is created with `created` as its due, then moved to `due` when they differ.
    QTest::addColumn<DateComponents>("created");
    QTest::addColumn<DateComponents>("due");
    QTest::addColumn<Date>("lastOccurrence");
    QTest::addColumn<QByteArray>("until");

    const DateComponents day = DateComponents::dateOnly(2025, 4, 15);
    DateComponents floating = day;
    floating.hour = 10;
    floating.minute = 30;
    DateComponents zoned = floating;
    zoned.timeZoneIdentifier = QStringLiteral("America/New_York");
    // New York is four hours behind UTC in April. The last second of 17 April there is therefore
    // 03:59:59 UTC on the 18th, which is why the zoned rows expect an UNTIL dated one day later.
    const Date newYork = Date::fromDateTime(QDateTime(QDate(2025, 4, 17), QTime(10, 30), QTimeZone("America/New_York")));

    QTest::newRow("date only") << day << day << berlin(2025, 4, 17) << QByteArray("UNTIL=20250417");
    // A floating due has no zone to convert from, so its end keeps the local 23:59:59 and gets no
    // Z.
    QTest::newRow("floating") << floating << floating << berlin(2025, 4, 17, 10, 30) << QByteArray("UNTIL=20250417T235959");
    QTest::newRow("zoned") << zoned << zoned << newYork << QByteArray("UNTIL=20250418T035959Z");
    // A due that takes or drops its time of day takes the end along into its new form.
    QTest::newRow("date only, then timed") << day << floating << berlin(2025, 4, 17, 10, 30)
                                           << QByteArray("UNTIL=20250417T235959");
    QTest::newRow("date only, then zoned") << day << zoned << newYork << QByteArray("UNTIL=20250418T035959Z");
    QTest::newRow("timed, then date only") << floating << day << berlin(2025, 4, 17) << QByteArray("UNTIL=20250417");
    QTest::newRow("zoned, then floating") << zoned << floating << berlin(2025, 4, 17, 10, 30)
                                          << QByteArray("UNTIL=20250417T235959");
    // A due moved to another zone keeps its last day there: 17 April 23:59:59 in Tokyo.
    DateComponents tokyo = floating;
    tokyo.timeZoneIdentifier = QStringLiteral("Asia/Tokyo");
    const Date inTokyo = Date::fromDateTime(QDateTime(QDate(2025, 4, 17), QTime(10, 30), QTimeZone("Asia/Tokyo")));
    // Tokyo is nine hours ahead of UTC, so the end of the day there is 14:59:59 UTC. Keeping the
    // instant chosen for New York would give the 18th in Tokyo and add one more occurrence.
    QTest::newRow("zoned, then another zone") << zoned << tokyo << inTokyo << QByteArray("UNTIL=20250417T145959Z");
}

void CodecTest::repeatingReminderEndsInTheFormOfItsStart()
{
    QFETCH(DateComponents, created);
    QFETCH(DateComponents, due);
    QFETCH(Date, lastOccurrence);
    QFETCH(QByteArray, until);
    std::lock_guard lock(ical::mutex());
    ical::Component calendar(icalcomponent_new_vcalendar());
    ItemFields fields;
    fields.title = QStringLiteral("Stretch");
    fields.dueComponents = created;
    // The end the editors give: the last second of the day picked, in the zone of the due.
    const QTimeZone zone(created.timeZoneIdentifier.value_or(QStringLiteral("Europe/Berlin")).toUtf8());
    // A due without a zone, floating or date only, falls back to Berlin here, the zone in which
    // these tests read local times.
    const Date end = Date::fromDateTime(QDateTime(QDate(2025, 4, 17), QTime(23, 59, 59), zone));
    fields.rules = {RecurrenceRule::simple(RecurrenceFrequency::Daily, 1, RecurrenceEnd::byDate(end))};
    QVERIFY(ComponentWriter::create(calendar.get(), EntityType::Reminder, QStringLiteral("codec@example.com"), fields, Date()));
    // Rows with two equal dates test create() alone. In the others the mask names only the due, so
    // the writer has to bring the end of the rule along by itself.
    if (!(due == created)) {
        ItemFields moved = readItem(calendar).fields;
        moved.dueComponents = due;
        QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), readItem(calendar), moved, ItemField::DueComponents,
                                       {}, Date()));
    }
    // UNTIL takes the value type of the DTSTART written from the due, in UTC when that has a zone.
    const QString rule = ical::valueText(ical::firstProperty(item(calendar), ICAL_RRULE_PROPERTY));
    // Splitting at the semicolons compares a complete part. A plain search for UNTIL=20250417
    // would also accept UNTIL=20250417T235959.
    QVERIFY2(rule.split(u';').contains(QString::fromLatin1(until)), qPrintable(rule));
    // The last day's occurrence stays in the series.
    const ComponentData read = readItem(calendar);
    QCOMPARE(read.fields.rules.size(), 1);
    QVERIFY(read.fields.rules.front().end && read.fields.rules.front().end->endDate);
    // The end may lie after the last occurrence, as the end of a day does, but not before it, or
    // the series would lose its final day.
    QVERIFY(*read.fields.rules.front().end->endDate >= lastOccurrence);
}

void CodecTest::repeatingEventKeepsItsEndInTheFormOfItsStart_data()
{
    // A daily event until 17 April, turned all-day or back: the end keeps its day, in the value
    // type of the start (RFC 5545 asks UNTIL to match DTSTART, and readers refuse a mismatch).
    QTest::addColumn<bool>("allDayFirst");
    QTest::addColumn<QByteArray>("until");
    QTest::addColumn<Date>("lastOccurrence");
    QTest::newRow("timed, then all-day") << false << QByteArray("UNTIL=20250417") << berlin(2025, 4, 17);
    // Berlin is two hours ahead of UTC in April, so the last second of 17 April there is 21:59:59
    // UTC.
    QTest::newRow("all-day, then timed") << true << QByteArray("UNTIL=20250417T215959Z") << berlin(2025, 4, 17, 10, 30);
}

void CodecTest::repeatingEventKeepsItsEndInTheFormOfItsStart()
{
    QFETCH(bool, allDayFirst);
    QFETCH(QByteArray, until);
    QFETCH(Date, lastOccurrence);
    std::lock_guard lock(ical::mutex());
    // The editors give a timed event the zone of the calendar.
    const auto timing = [](ItemFields &fields, bool allDay) {
        // The end of an all-day event is exclusive: midnight of the 15th to midnight of the 16th
        // is a single day. Turning the event changes start, end and the all-day flag together,
        // since a mix of both forms would not be a valid timing.
        fields.timeZone = QStringLiteral("Europe/Berlin");
        fields.allDay = allDay;
        fields.start = allDay ? berlin(2025, 4, 15) : berlin(2025, 4, 15, 10, 30);
        fields.end = allDay ? berlin(2025, 4, 16) : berlin(2025, 4, 15, 11, 30);
    };
    ical::Component calendar(icalcomponent_new_vcalendar());
    ItemFields fields;
    fields.title = QStringLiteral("Stretch");
    timing(fields, allDayFirst);
    const Date end = Date::fromDateTime(QDateTime(QDate(2025, 4, 17), QTime(23, 59, 59), QTimeZone("Europe/Berlin")));
    fields.rules = {RecurrenceRule::simple(RecurrenceFrequency::Daily, 1, RecurrenceEnd::byDate(end))};
    QVERIFY(ComponentWriter::create(calendar.get(), EntityType::Event, QStringLiteral("codec@example.com"), fields, Date()));
    ItemFields turned = readItem(calendar).fields;
    // The rule is left as it was read and the mask covers just the timing, so a changed UNTIL can
    // only come from the writer adapting it to the new start.
    timing(turned, !allDayFirst);
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), readItem(calendar), turned, ItemField::Timing, {}, Date()));
    const QString rule = ical::valueText(ical::firstProperty(item(calendar), ICAL_RRULE_PROPERTY));
    QVERIFY2(rule.split(u';').contains(QString::fromLatin1(until)), qPrintable(rule));
    const ComponentData read = readItem(calendar);
    QCOMPARE(read.fields.rules.size(), 1);
    QVERIFY(read.fields.rules.front().end && read.fields.rules.front().end->endDate);
    // The bare date must still let the series reach 17 April, and the UTC form must still lie
    // after the occurrence at 10:30 that day.
    QVERIFY(*read.fields.rules.front().end->endDate >= lastOccurrence);
}

void CodecTest::dueTakesThePlaceOfADuration()
{
    // A task may end DURATION after its start instead of at a DUE, never both.
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART:20250415T090000\r\nDURATION:PT2H\r\n", "VTODO");
    const ComponentData read = readItem(calendar);
    ItemFields due = read.fields;
    due.dueComponents = DateComponents::dateOnly(2025, 4, 16);
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, due, ItemField::DueComponents, {}, Date()));
    // The DUE must appear and the DURATION disappear in one call, even though the mask says
    // nothing about a duration.
    QVERIFY(ical::firstProperty(item(calendar), ICAL_DUE_PROPERTY));
    QVERIFY(!ical::firstProperty(item(calendar), ICAL_DURATION_PROPERTY));
    // The start was no part of the change and stays, including its time of day, while the new due
    // is a bare date.
    QCOMPARE(readItem(calendar).fields.startComponents, read.fields.startComponents);
}

void CodecTest::aDurationGoesWithItsStart()
{
    // Another program's task that ends two hours after its start: clearing the start leaves
    // no DURATION without a DTSTART.
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART:20250415T090000\r\nDURATION:PT2H\r\n", "VTODO");
    const ComponentData read = readItem(calendar);
    ItemFields cleared = read.fields;
    // A duration counts from the start, so without one it would have no meaning. The writer
    // removes both when the start is cleared.
    cleared.startComponents = std::nullopt;
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, cleared, ItemField::StartComponents, {}, Date()));
    QVERIFY(!ical::firstProperty(item(calendar), ICAL_DTSTART_PROPERTY));
    QVERIFY(!ical::firstProperty(item(calendar), ICAL_DURATION_PROPERTY));
}

void CodecTest::writerTouchesOnlyChangedGroups()
{
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = ical::parse(StoreFixture::fixture(QStringLiteral("foreign.ics")));
    // The text is taken from the parsed calendar and not from the fixture file, so differences
    // that parsing and serializing alone would cause do not count as changes.
    const QSet<QByteArray> before = lines(ical::serialize(calendar.get()));
    const ComponentData read = readItem(calendar);
    ItemFields fields = read.fields;
    fields.title = QStringLiteral("Renamed");
    // The last argument is the time of the change. Midnight UTC on 5 March becomes
    // 20250305T000000Z in both LAST-MODIFIED and DTSTAMP.
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, fields, ItemField::Title, {}, utc(2025, 3, 5)));
    const QSet<QByteArray> after = lines(ical::serialize(calendar.get()));
    const QSet<QByteArray> removed = before - after;
    const QSet<QByteArray> added = after - before;
    // Both sets are compared exactly. Had the writer rewritten a property of another program in a
    // different way, its old line would turn up here and its new one among the added lines.
    QCOMPARE(removed, (QSet<QByteArray>{"SUMMARY:Design review", "LAST-MODIFIED:20250301T120000Z", "DTSTAMP:20250301T120000Z"}));
    QCOMPARE(added, (QSet<QByteArray>{"SUMMARY:Renamed", "LAST-MODIFIED:20250305T000000Z", "DTSTAMP:20250305T000000Z"}));
}

// An ALTREP points to another rendering of the old text and would contradict the new one, so it is
// dropped. The language and parameters unknown to the store stay with the property.
void CodecTest::changedTextKeepsItsParameters_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("title with a language") << QByteArray("SUMMARY;LANGUAGE=en-us:Old") << int(ItemField::Title)
                                           << QByteArray("SUMMARY;LANGUAGE=en-us:New");
    QTest::newRow("location with an alternative text")
        << QByteArray("LOCATION;ALTREP=\"cid:old@example.com\";LANGUAGE=de;X-OTHER=1:Old") << int(ItemField::Location)
        << QByteArray("LOCATION;LANGUAGE=de;X-OTHER=1:New");
    QTest::newRow("notes with an alternative text")
        << QByteArray("DESCRIPTION;ALTREP=\"http://example.com/old.html\";LANGUAGE=fr:Old") << int(ItemField::Notes)
        << QByteArray("DESCRIPTION;LANGUAGE=fr:New");
}

void CodecTest::changedTextKeepsItsParameters()
{
    QFETCH(QByteArray, property);
    QFETCH(int, field);
    QFETCH(QByteArray, written);
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART:20250310T090000Z\r\n" + property + "\r\n");
    const ComponentData read = readItem(calendar);
    ItemFields fields = read.fields;
    const QString changed = QStringLiteral("New");
    if (field == int(ItemField::Title))
        fields.title = changed;
    else if (field == int(ItemField::Location))
        fields.location = changed;
    else
        fields.notes = changed;
    // The mask holds the single field of the row, whose number was cast to int for the data table.
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, fields, ItemField(field), {}, Date()));
    const QSet<QByteArray> after = lines(ical::serialize(calendar.get()));
    QVERIFY2(after.contains(written), ical::serialize(calendar.get()).constData());
    // All fields are compared, so the change must have reached the right property and left the
    // others as they were read.
    QCOMPARE(readItem(calendar).fields, fields);

    // Cleared, the property goes with its parameters.
    fields.title.clear();
    // The three texts are emptied whatever the row, but only the one in the mask is written. The
    // other two were not in the calendar to begin with.
    fields.location.reset();
    fields.notes.reset();
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), readItem(calendar), fields, ItemField(field), {}, Date()));
    // The name before the first semicolon, such as SUMMARY, must not occur anywhere in the
    // calendar. A property left behind with an empty value would fail.
    QVERIFY(!ical::serialize(calendar.get()).contains(written.left(written.indexOf(';'))));
}

void CodecTest::locationWithoutPositionStaysWithout()
{
    std::lock_guard lock(ical::mutex());
    const ical::Component calendar = calendarWith("DTSTART:20250310T090000Z\r\n");
    const ComponentData read = readItem(calendar);
    ItemFields fields = read.fields;
    // A place known by title and radius alone. Reading it back must give no position again, and
    // not one at zero latitude and longitude, which would be a real point on the map.
    fields.structuredLocation = StructuredLocation{QStringLiteral("Home"), std::nullopt, 50};
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), read, fields, ItemField::StructuredLocation, {}, Date()));
    QCOMPARE(readItem(calendar).fields.structuredLocation, fields.structuredLocation);
    fields.structuredLocation = StructuredLocation{QStringLiteral("Office"), GeoLocation{52.52, 13.405, 34, 10}, 0};
    // Here the radius goes to 0 and a position appears. The old state is read again because the
    // calendar already holds the first location.
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), readItem(calendar), fields, ItemField::StructuredLocation, {}, Date()));
    QCOMPARE(readItem(calendar).fields.structuredLocation, fields.structuredLocation);
    // The position is also written as the standard GEO property, which other programs can read.
    QVERIFY(ical::serialize(calendar.get()).contains("GEO:52.52"));

    // A title held in a parameter keeps quotes, carets and line breaks through the file.
    fields.structuredLocation = StructuredLocation{QStringLiteral("Caf\u00e9 \"Zum ^Anker\"\nDock 3"), GeoLocation{54.09, 12.14, 0, 0}, 0};
    QVERIFY(ComponentWriter::apply(calendar.get(), item(calendar), readItem(calendar), fields, ItemField::StructuredLocation, {}, Date()));
    // The escapes matter only once the parameter has been through text, so this check parses the
    // serialized calendar and does not read the tree in memory.
    const ical::Component again = ical::parse(ical::serialize(calendar.get()));
    QCOMPARE(readItem(again).fields.structuredLocation, fields.structuredLocation);
}

// Each file of fixtures/roundtrip holds one item as another program wrote it; the item read
// from it and written anew by the store must give the item in the file beside it,
// "<name>.expected.ics", and the calendar written must read back as the same fields.
// TALVOR_WRITE_GOLDEN=1 writes the expected files afresh, to be read over before a commit.
void CodecTest::writerGoldenRoundTrips_data()
{
    QTest::addColumn<QString>("name");
    const QDir folder(QStringLiteral(EVENTSTORE_FIXTURES "/roundtrip"));
    const QStringList inputs = folder.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    // Without this, an empty or missing folder would give a test with no rows and hide that
    // nothing was compared.
    QVERIFY(!inputs.isEmpty());
    for (const QString &input : inputs) {
        // The expected files end in .ics too and would otherwise be taken as inputs themselves.
        if (input.endsWith(u".expected.ics"))
            continue;
        QTest::newRow(qPrintable(input)) << QStringLiteral("roundtrip/") + input;
    }
}

void CodecTest::writerGoldenRoundTrips()
{
    QFETCH(QString, name);
    std::lock_guard lock(ical::mutex());
    const ical::Component input = ical::parse(StoreFixture::fixture(name));
    // An input with parse errors would be read in part, and the expected file would then record
    // the loss as if it were right.
    QVERIFY(input && !ical::hasParseErrors(input.get()));
    icalcomponent *original = item(input);
    QVERIFY(original);
    const ComponentData read = readItem(input);
    const EntityType type = icalcomponent_isa(original) == ICAL_VTODO_COMPONENT ? EntityType::Reminder : EntityType::Event;
    // The identifier is not among the fields and is passed on separately, so that the new item can
    // match the expected file in its UID line.
    const QString uid = ical::valueText(ical::firstProperty(original, ICAL_UID_PROPERTY));

    const FileCalls calls;
    // The file is used for the calendar it holds; its name appears nowhere else in the test.
    EditableFile file = EditableFile::create(QStringLiteral("unused.ics"), calls);
    // The time of writing is fixed, so the stamps in the output are the same on every run.
    auto created = ComponentWriter::create(file.calendar(), type, uid, read.fields, utc(2025, 3, 20));
    QVERIFY2(created.hasValue(), qPrintable(created ? QString() : created.error().description()));
    // The item alone: the zones the calendar gains come from the system's zone data.
    const QByteArray written = ical::serialize(*created);

    // Four characters are the length of ".ics": roundtrip/a.ics becomes roundtrip/a.expected.ics.
    const QString expectedPath = QStringLiteral(EVENTSTORE_FIXTURES "/") + name.chopped(4) + QStringLiteral(".expected.ics");
    // The output file is closed at the end of this block, before the same path is opened for
    // reading. In this mode the comparison below sees the text just written, so the run updates
    // the files and does not test against the former ones.
    if (qEnvironmentVariableIntValue("TALVOR_WRITE_GOLDEN") == 1) {
        QFile out(expectedPath);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(written);
    }
    QFile expected(expectedPath);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expectedPath));
    // Compared as strings and not as bytes, which makes a failure report show readable text.
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(expected.readAll()));

    // This check takes the complete calendar with its zones through text. A property missing from
    // an expected file by mistake still fails here if the store reads it into a field.
    QCOMPARE(readItem(ical::parse(ical::serialize(file.calendar()))).fields, read.fields);
}

TALVOR_TEST_MAIN(CodecTest)
#include "tst_codec.moc"
