/*
 * Checks that calendar text built from an event struct has the expected lines, reads back, and can
 * be edited and written out again. One sample event feeds both the round trip and the locking
 * test, so a change to its values must be matched in the expected lines. The parsing test instead
 * runs over a table of raw texts, and keeps "does it parse" apart from "is it a calendar holding
 * an event".
 */
#include "platform/eventstore/ICalendarText.h"
#include "platform/eventstore/internal/ICal.h"
#include "tests/support/TestMain.h"

#include <QThread>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The times are offsets from the stamp: 3600 s after midnight UTC gives the DTSTART of 01:00:00Z
// expected below, and 7200 s the DTEND of 02:00:00Z.
ICalendarEvent meeting()
{
    ICalendarEvent event;
    event.uid = u"talvor-1"_s;
    event.stamp = Date::fromUnixSeconds(1'767'225'600); // 2026-01-01 00:00 UTC
    event.start = event.stamp.addingSeconds(3600);
    event.end = event.stamp.addingSeconds(7200);
    // The comma, the semicolon and the line break in the description are there because iCalendar
    // text must escape them: they are expected back as \, and \; and \n.
    event.summary = u"Plan, review; ship"_s;
    event.description = u"Line one\nLine two"_s;
    event.organizer = u"mailto:me@example.test"_s;
    event.attendees = {u"mailto:ana@example.test"_s};
    event.ownProperties = {{"X-TALVOR-OPERATION", u"op-7"_s}};
    return event;
}

} // namespace

class ICalendarTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsOneEventThatReadsBack()
    {
        const QByteArray text = ICalendarText::withEvent("-//Test//EN", meeting()).serialized();
        // Each line is looked for with its CRLF, so a value with anything after it fails:
        // SEQUENCE:0 would not match SEQUENCE:01.
        for (const QByteArray &line : {QByteArray("BEGIN:VCALENDAR"), QByteArray("PRODID:-//Test//EN"),
                                       QByteArray("DTSTART:20260101T010000Z"), QByteArray("DTEND:20260101T020000Z"),
                                       QByteArray("SUMMARY:Plan\\, review\\; ship"),
                                       QByteArray("DESCRIPTION:Line one\\nLine two"),
                                       QByteArray("ORGANIZER:mailto:me@example.test"), QByteArray("SEQUENCE:0"),
                                       QByteArray("STATUS:CONFIRMED"), QByteArray("X-TALVOR-OPERATION:op-7")})
            QVERIFY2(text.contains(line + "\r\n"), line.constData());
        // Only fragments of the attendee line are checked, which leaves the order of its
        // parameters open.
        QVERIFY(text.contains("ATTENDEE;"));
        QVERIFY(text.contains("PARTSTAT=NEEDS-ACTION"));
        // No location was given, so none is written.
        QVERIFY(!text.contains("LOCATION"));

        std::optional<ICalendarText> read = ICalendarText::parse(text);
        QVERIFY(read);
        QVERIFY(read->isCalendarWithEvent());
        QCOMPARE(read->eventOwnProperty("X-TALVOR-OPERATION"), std::optional(u"op-7"_s));
        // A property the event lacks reads as no value, not as an empty string.
        QCOMPARE(read->eventOwnProperty("X-OTHER"), std::nullopt);
        read->setRequestMethod();
        read->removeEventOwnProperty("X-TALVOR-OPERATION");
        const QByteArray request = read->serialized();
        QVERIFY(request.contains("METHOD:REQUEST\r\n"));
        QVERIFY(!request.contains("X-TALVOR-OPERATION"));
        QVERIFY(request.contains("UID:talvor-1\r\n"));
    }

    void tellsACalendarWithAnEventFromOtherTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<bool>("calendarWithEvent");
        QTest::newRow("a task only") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t\r\n"
                                                   "END:VTODO\r\nEND:VCALENDAR\r\n")
                                     << true << false;
        // A component without a VCALENDAR around it still parses; only the second question tells
        // it from a calendar.
        QTest::newRow("a bare event") << QByteArray("BEGIN:VEVENT\r\nUID:e\r\nX-TALVOR-OPERATION:op\r\nEND:VEVENT\r\n")
                                      << true << false;
        QTest::newRow("no component") << QByteArray("hello") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
    }

    void tellsACalendarWithAnEventFromOtherTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parses);
        QFETCH(bool, calendarWithEvent);
        const std::optional<ICalendarText> read = ICalendarText::parse(text);
        QCOMPARE(bool(read), parses);
        // For rows that do not parse, the last column is never looked at.
        if (read)
            QCOMPARE(read->isCalendarWithEvent(), calendarWithEvent);
    }

    // The library's state is the store's to guard: a call from another thread waits while the
    // store holds the lock, and goes on once it is let go.
    void waitsForTheStoresLock()
    {
        // Built before the lock is taken, so the reader's parse is the call that meets it.
        const QByteArray text = ICalendarText::withEvent("-//Test//EN", meeting()).serialized();
        std::unique_lock held(ical::mutex());
        std::atomic<bool> done = false;
        std::unique_ptr<QThread> reader(QThread::create([&] {
            done = ICalendarText::parse(text).has_value();
        }));
        reader->start();
        // A wait that times out returns false, meaning the reader has not finished; a passing run
        // spends the full 200 ms here.
        QVERIFY(!reader->wait(200));
        QVERIFY(!done);
        held.unlock();
        QVERIFY(reader->wait(10'000));
        // The thread has ended by now, so this value is final: true means the parse also
        // succeeded, not just that it returned.
        QVERIFY(done);
    }
};

TALVOR_TEST_MAIN(ICalendarTextTest)
#include "tst_icalendartext.moc"
