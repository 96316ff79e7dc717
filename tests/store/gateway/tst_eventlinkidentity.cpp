/*
 * Checks how an event's identity is written as a text and read back. encoded() puts calendar,
 * external identifier and occurrence token into JSON, turns that into Base64 and adds the prefix
 * tvevent1:, and fromEncoded() takes back just the spelling that encoded() would write, up to a
 * maximum length. Other cases form tokens from stored and hand-made events, turn tokens into
 * dates, and read the identity from a plain JSON object.
 */
#include "platform/eventstore/internal/ItemState.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

// Lets the tokenDates table hold an optional date as a column. The macro specialises a template of
// the global namespace, so it has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<talvor::Date>)

namespace {

QString encodedJson(const QByteArray &json)
{
    return QStringLiteral("tvevent1:") + QString::fromLatin1(json.toBase64());
}

const QByteArray canonical = R"({"calendarID":"C1","externalID":"E1","occurrence":"single"})";

// Makes an event without a store by writing its address directly. The weekly rule is what makes it
// part of a series; without the rule the occurrence date is still set but does not show in the
// token.
EventPtr eventAt(const QString &uid, Date occurrence, bool allDay, bool repeating)
{
    auto event = std::make_shared<Event>();
    ItemAddress &address = ItemState::address(*event);
    address.uid = uid;
    address.occurrenceDate = occurrence;
    event->setAllDay(allDay);
    if (repeating)
        event->setRecurrenceRules({RecurrenceRule::simple(RecurrenceFrequency::Weekly, 1)});
    return event;
}

} // namespace

class EventLinkIdentityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsOnlyCanonicalTexts_data();
    void readsOnlyCanonicalTexts();
    void encodedLengthIsCapped();
    void writesTheDocumentedText();
    void tokensOfSeriesAndOccurrences();
    void instantTokensTruncateTowardZero_data();
    void instantTokensTruncateTowardZero();
    void tokenDates_data();
    void tokenDates();
    void journalObjectNeedsAllThreeTexts();
};

void EventLinkIdentityTest::readsOnlyCanonicalTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("canonical") << encodedJson(canonical) << true;
    // This row and the next hold the same three values as the canonical text and are refused for
    // their spelling alone, so that one identity has one text.
    QTest::newRow("space after a colon") << encodedJson(R"({"calendarID": "C1","externalID":"E1","occurrence":"single"})") << false;
    QTest::newRow("keys in another order") << encodedJson(R"({"externalID":"E1","calendarID":"C1","occurrence":"single"})") << false;
    QTest::newRow("unknown key") << encodedJson(R"({"calendarID":"C1","externalID":"E1","extra":"x","occurrence":"single"})") << false;
    QTest::newRow("missing key") << encodedJson(R"({"calendarID":"C1","externalID":"E1"})") << false;
    QTest::newRow("number for a text") << encodedJson(R"({"calendarID":"C1","externalID":"E1","occurrence":5})") << false;
    QTest::newRow("not an object") << encodedJson(R"(["C1","E1","single"])") << false;
    QTest::newRow("line break appended") << encodedJson(canonical) + QLatin1Char('\n') << false;
    // The JSON is 59 bytes long, which makes 80 Base64 characters with a single = at the end, so
    // there is padding to remove here.
    QTest::newRow("padding removed") << encodedJson(canonical).remove(QLatin1Char('=')) << false;
    // Position 20 lies beyond the nine characters of the prefix, inside the Base64. By default
    // QByteArray::fromBase64 skips characters outside its alphabet, so decoding alone would not
    // notice the line break.
    QTest::newRow("line break inside the Base64") << encodedJson(canonical).insert(20, QLatin1Char('\n')) << false;
    QTest::newRow("other prefix") << encodedJson(canonical).replace(QStringLiteral("tvevent1:"), QStringLiteral("tvevent2:")) << false;
    QTest::newRow("no prefix") << QString::fromLatin1(canonical.toBase64()) << false;
    QTest::newRow("empty calendar") << encodedJson(R"({"calendarID":"","externalID":"E1","occurrence":"single"})") << false;
    QTest::newRow("empty external identifier") << encodedJson(R"({"calendarID":"C1","externalID":"","occurrence":"single"})") << false;
    QTest::newRow("unknown token") << encodedJson(R"({"calendarID":"C1","externalID":"E1","occurrence":"weekly"})") << false;
    QTest::newRow("token in capitals") << encodedJson(R"({"calendarID":"C1","externalID":"E1","occurrence":"Single"})") << false;
    // Reading an identity checks the kind of token and not whether a date can be made of it;
    // occurrenceDate() is where letters after instant: are turned down.
    QTest::newRow("instant with letters") << encodedJson(R"({"calendarID":"C1","externalID":"E1","occurrence":"instant:abc"})") << true;
    QTest::newRow("day token") << encodedJson(R"({"calendarID":"C1","externalID":"E1","occurrence":"day:2025-03-07"})") << true;
    // The written form escapes the solidus, so of the two JSON spellings of a/b this one is
    // accepted and the next one refused.
    QTest::newRow("escaped solidus") << encodedJson(R"({"calendarID":"C1","externalID":"a\/b","occurrence":"single"})") << true;
    QTest::newRow("unescaped solidus") << encodedJson(R"({"calendarID":"C1","externalID":"a/b","occurrence":"single"})") << false;
    QTest::newRow("unicode escape for a plain letter") << encodedJson(R"({"calendarID":"C\u0031","externalID":"E1","occurrence":"single"})") << false;
    QTest::newRow("empty") << QString() << false;
}

void EventLinkIdentityTest::readsOnlyCanonicalTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::fromEncoded(text);
    QCOMPARE(identity.has_value(), valid);
    if (identity)
        QCOMPARE(identity->encoded(), text);
}

void EventLinkIdentityTest::encodedLengthIsCapped()
{
    // Grow the external identifier until the text passes the cap: the last text within it
    // reads back, the first beyond it does not, although it is canonical.
    EventLinkIdentity identity{QStringLiteral("C1"), QString(), QStringLiteral("single")};
    QString within;
    // Sizes are 9 + 4k bytes: nine for the prefix and four for each started group of three JSON
    // bytes. Three more letters make the text four bytes longer, so the loop reaches the cap and
    // ends.
    while (true) {
        identity.externalID += QLatin1Char('x');
        const QString text = identity.encoded();
        if (text.toUtf8().size() > EventLinkIdentity::maximumEncodedBytes) {
            // Being one byte over is no accident of the loop: with sizes of 9 + 4k it holds as
            // long as the cap is a multiple of four. A cap of 400, for example, would first be
            // passed at 9 + 4 * 98 = 401.
            QCOMPARE(text.toUtf8().size(), EventLinkIdentity::maximumEncodedBytes + 1);
            QVERIFY(!EventLinkIdentity::fromEncoded(text));
            break;
        }
        within = text;
    }
    QVERIFY(EventLinkIdentity::fromEncoded(within));
}

void EventLinkIdentityTest::writesTheDocumentedText()
{
    const EventLinkIdentity identity{QStringLiteral("C1"), QStringLiteral("E1"), QStringLiteral("single")};
    QCOMPARE(identity.encoded(), encodedJson(canonical));
    const EventLinkIdentity withSlash{QStringLiteral("cal/1"), QStringLiteral("ü\"x"), QStringLiteral("day:2025-03-07")};
    // mid(9) cuts off the prefix. The JSON behind it escapes the solidus and the quotation mark
    // but keeps ü as its two UTF-8 bytes.
    QCOMPARE(QByteArray::fromBase64(withSlash.encoded().mid(9).toLatin1()),
             QByteArray("{\"calendarID\":\"cal\\/1\",\"externalID\":\"") + QStringLiteral("ü").toUtf8()
                 + QByteArray("\\\"x\",\"occurrence\":\"day:2025-03-07\"}"));
    QCOMPARE(EventLinkIdentity::fromEncoded(withSlash.encoded()), withSlash);
}

void EventLinkIdentityTest::tokensOfSeriesAndOccurrences()
{
    GatewayFixture tree;
    const StoreCalendar calendar = tree.calendar();
    tree.put(calendar, QStringLiteral("weekly.ics"), GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")));
    tree.put(calendar, QStringLiteral("office.ics"), GatewayFixture::allDaySeries(QStringLiteral("office@example.com")));
    tree.put(calendar, QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));

    QStringList tokens;
    for (const EventPtr &event : tree.store().events(berlin(2025, 3, 3), berlin(2025, 3, 27))) {
        const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(*event);
        QVERIFY(identity);
        QCOMPARE(identity->calendarID, calendar.identifier);
        QCOMPARE(identity->externalID, event->externalIdentifier());
        QCOMPARE(EventLinkIdentity::fromEncoded(identity->encoded()), identity);
        tokens.append(event->title() + QLatin1Char(' ') + identity->occurrence);
    }
    // Instants count milliseconds since 1970: 3 March 2025 at 10:00 in Berlin is 1740992400
    // seconds, so its token is instant:1740992400000.
    const auto instant = [](Date date) { return QStringLiteral("instant:%1").arg(qint64(date.unixSeconds()) * 1000); };
    // The order in which the store returns the events is checked along with the tokens. The last
    // entry is the occurrence moved to 25 March at 14:00; its token still gives its slot in the
    // series, 24 March at 10:00.
    QCOMPARE(tokens, (QStringList{
                         QStringLiteral("Office day day:2025-03-03"),
                         QStringLiteral("Weekly planning ") + instant(berlin(2025, 3, 3, 10)),
                         QStringLiteral("Dentist single"),
                         QStringLiteral("Office day day:2025-03-10"),
                         QStringLiteral("Weekly planning ") + instant(berlin(2025, 3, 10, 10)),
                         QStringLiteral("Weekly planning ") + instant(berlin(2025, 3, 17, 10)),
                         // The detached occurrence keeps the token of its original day.
                         QStringLiteral("Office day (moved) day:2025-03-17"),
                         QStringLiteral("Office day day:2025-03-24"),
                         QStringLiteral("Weekly planning (moved) ") + instant(berlin(2025, 3, 24, 10)),
                     }));
}

void EventLinkIdentityTest::instantTokensTruncateTowardZero_data()
{
    QTest::addColumn<double>("unixSeconds");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<QString>("token");

    QTest::newRow("1.9 ms after 1970") << 0.0019 << false << true << QStringLiteral("instant:1");
    // -0.0015 seconds are -1.5 milliseconds. Cutting toward zero gives -1, where rounding down
    // would give -2 and so a different identity.
    QTest::newRow("1.5 ms before 1970") << -0.0015 << false << true << QStringLiteral("instant:-1");
    // Midnight of 7 March in Berlin is 23:00 UTC on the 6th, so a token formed in UTC would name
    // the wrong day.
    QTest::newRow("an all-day day") << double(berlin(2025, 3, 7).unixSeconds()) << true << true
                                   << QStringLiteral("day:2025-03-07");
    QTest::newRow("a single event") << 1741338000.0 << false << false << QStringLiteral("single");
}

void EventLinkIdentityTest::instantTokensTruncateTowardZero()
{
    QFETCH(double, unixSeconds);
    QFETCH(bool, allDay);
    QFETCH(bool, repeating);
    QFETCH(QString, token);
    QCOMPARE(EventLinkIdentity::occurrenceToken(*eventAt(QStringLiteral("E"), Date::fromUnixSeconds(unixSeconds), allDay, repeating)),
             token);
}

void EventLinkIdentityTest::tokenDates_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<std::optional<Date>>("date");

    QTest::newRow("instant") << QStringLiteral("instant:1741338000000") << std::optional(Date::fromUnixSeconds(1741338000));
    // A leading sign is accepted, and 1500 milliseconds become 1.5 seconds, so fractions of a
    // second must not be lost.
    QTest::newRow("instant with plus") << QStringLiteral("instant:+1500") << std::optional(Date::fromUnixSeconds(1.5));
    QTest::newRow("negative instant") << QStringLiteral("instant:-1500") << std::optional(Date::fromUnixSeconds(-1.5));
    QTest::newRow("instant without digits") << QStringLiteral("instant:") << std::optional<Date>();
    QTest::newRow("instant with a sign only") << QStringLiteral("instant:-") << std::optional<Date>();
    QTest::newRow("instant with letters") << QStringLiteral("instant:12a") << std::optional<Date>();
    // QString::toLongLong ignores leading blanks, so the conversion alone would let this one
    // through.
    QTest::newRow("instant with a space") << QStringLiteral("instant: 12") << std::optional<Date>();
    // This is 2 to the power of 63, one more than a signed 64-bit number can hold.
    QTest::newRow("instant beyond 64 bits") << QStringLiteral("instant:9223372036854775808") << std::optional<Date>();
    QTest::newRow("instant at the distant future") << QStringLiteral("instant:64092211200000") << std::optional<Date>();
    QTest::newRow("day") << QStringLiteral("day:2025-03-07") << std::optional(berlin(2025, 3, 7));
    QTest::newRow("day that does not exist") << QStringLiteral("day:2025-02-30") << std::optional<Date>();
    QTest::newRow("day with a time") << QStringLiteral("day:2025-03-07T10") << std::optional<Date>();
    QTest::newRow("single") << QStringLiteral("single") << std::optional<Date>();
}

void EventLinkIdentityTest::tokenDates()
{
    QFETCH(QString, token);
    QFETCH(std::optional<Date>, date);
    // The zone decides where a day token begins, here at midnight in Berlin; an instant token
    // already names a point in time.
    QCOMPARE(EventLinkIdentity::occurrenceDate(token, QTimeZone("Europe/Berlin")), date);
}

void EventLinkIdentityTest::journalObjectNeedsAllThreeTexts()
{
    const EventLinkIdentity identity{QStringLiteral("C1"), QStringLiteral("E1"), QStringLiteral("single")};
    QCOMPARE(EventLinkIdentity::fromJson(identity.toJson()), identity);
    QJsonObject missing = identity.toJson();
    missing.remove(QStringLiteral("occurrence"));
    QVERIFY(!EventLinkIdentity::fromJson(missing));
    // A number in place of a text has to be refused, not converted to the text 7.
    QJsonObject wrongType = identity.toJson();
    wrongType.insert(QStringLiteral("externalID"), 7);
    QVERIFY(!EventLinkIdentity::fromJson(wrongType));
}

TALVOR_TEST_MAIN(EventLinkIdentityTest)
#include "tst_eventlinkidentity.moc"
