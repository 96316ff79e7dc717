/*
 * Sends an invitation from a CalDAV server through vdirsyncer into a store's folder, edits it
 * there and sends it back. initTestCase() places the item on the server and starts it; the test
 * then writes a vdirsyncer configuration that pairs the server's collection with the folder of the
 * fixture's default calendar. After the first sync a store reads and changes the event, and after
 * the second the text on the server is checked, then read by a second fixture's store. The
 * server's data, the configuration and the sync status share one temporary folder.
 */
#include "tests/platform/eventstore/StoreFixture.h"
#include "tests/support/FolderText.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/TestMain.h"
#include "tests/support/Vdirsyncer.h"

#include <QStandardPaths>
#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// An invitation another program put on the server: attendee names with RFC 6868 escapes,
// every kind of answer, a delegation, and properties with empty values.
const QByteArray serverInvitation = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Calendar//EN\r\n"
                                    "BEGIN:VEVENT\r\nUID:review-2025@example.com\r\nDTSTAMP:20250101T000000Z\r\n"
                                    "DTSTART:20250320T140000Z\r\nDTEND:20250320T150000Z\r\nSUMMARY:Review\r\n"
                                    "DESCRIPTION:\r\nLOCATION:\r\nX-OTHER-NOTE:\r\n"
                                    "ORGANIZER;CN=\"Ana ^'the boss^' Lind\":mailto:ana@example.com\r\n"
                                    "ATTENDEE;CN=\"Dora ^'DJ^' O'Neil\";PARTSTAT=DELEGATED;"
                                    "DELEGATED-TO=\"mailto:ed@example.com\":mailto:dora@example.com\r\n"
                                    "ATTENDEE;CN=Ed;PARTSTAT=NEEDS-ACTION;DELEGATED-FROM=\"mailto:dora@example.com\":"
                                    "mailto:ed@example.com\r\n"
                                    "ATTENDEE;CN=Fay;PARTSTAT=IN-PROCESS:mailto:fay@example.com\r\n"
                                    "END:VEVENT\r\nEND:VCALENDAR\r\n";

// Takes the bare address and adds the mailto: scheme. Both delegation lists stay empty for the
// caller to fill.
Attendee attendee(const QString &address, const QString &name, ParticipantStatus status)
{
    Attendee participant;
    participant.url = u"mailto:"_s + address;
    participant.name = name;
    participant.status = status;
    return participant;
}

} // namespace

// A calendar on a CalDAV server (Radicale on 127.0.0.1, whose python vobject parses and writes
// every item) synced into the tree by vdirsyncer and back.
class CalDAVSyncTest : public QObject {
    Q_OBJECT

private:
    // Declared before the server, so the folder is removed only after the server object that works
    // in it has been destroyed.
    QTemporaryDir m_dir{temporaryHome() + u"/caldav-XXXXXX"_s};
    std::unique_ptr<RadicaleServer> m_server;

    QString config() const { return m_dir.path() + u"/vdirsyncer.conf"_s; }

    void vdirsyncer(const QStringList &arguments) { runVdirsyncer(config(), arguments); }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the tests of the whole class, so a machine without the
        // two programs reports no failure.
        if (!RadicaleServer::isInstalled() || QStandardPaths::findExecutable(u"vdirsyncer"_s).isEmpty())
            QSKIP("radicale and vdirsyncer are not installed");
        const QMap<QString, QString> users{{u"ana"_s, u"pass-1234"_s}};
        m_server = std::make_unique<RadicaleServer>(m_dir.path() + u"/radicale"_s, users, RadicaleServer::Transport::Http);
        QVERIFY(m_server->makeCalendar(u"ana"_s, u"work"_s, u"Work"_s));
        // The item is put straight into the collection's folder, which makeCalendar() has to
        // create first. Closing the file flushes it before the server starts.
        QFile item(m_server->collectionFolder(u"ana"_s, u"work"_s) + u"/review.ics"_s);
        QVERIFY(item.open(QIODevice::WriteOnly));
        item.write(serverInvitation);
        item.close();
        QVERIFY2(m_server->start(), m_server->output().constData());
    }

    void invitationsAndEmptyLinesSurviveTheRoundTrip()
    {
        StoreFixture tree;
        // With collections set to null, vdirsyncer pairs the two storages directly and not
        // collections beneath them, so the local path is the calendar's own folder. The file
        // extension keeps calendar.json in that folder out of the sync.
        const QStringList lines{
            u"[general]"_s,
            u"status_path = \"%1/status/\""_s.arg(m_dir.path()),
            u"[pair work]"_s,
            u"a = \"local\""_s,
            u"b = \"server\""_s,
            u"collections = null"_s,
            u"[storage local]"_s,
            u"type = \"filesystem\""_s,
            u"path = \"%1\""_s.arg(tree.folderOf(tree.calendar())),
            u"fileext = \".ics\""_s,
            u"[storage server]"_s,
            u"type = \"caldav\""_s,
            u"url = \"%1ana/work/\""_s.arg(m_server->baseUrl()),
            u"username = \"ana\""_s,
            u"password = \"pass-1234\""_s,
        };
        QVERIFY(writeFileDurably(config(), lines.join(u'\n').toUtf8()));
        // vdirsyncer refuses to sync a pair it has not discovered yet, so this comes first; the
        // later sync needs no second discovery.
        vdirsyncer({u"discover"_s});
        vdirsyncer({u"sync"_s});

        // Opened after the sync, so this store meets the item as an existing file and the test
        // need not wait for a change to be noticed.
        const auto synced = tree.open();
        const QList<EventPtr> events = synced->events(utc(2025, 3, 20), utc(2025, 3, 21));
        QCOMPARE(events.size(), 1);
        const EventPtr review = events.first();
        QCOMPARE(review->organizer()->name, u"Ana \"the boss\" Lind"_s);
        QList<Attendee> attendees = review->attendees();
        QCOMPARE(attendees.size(), 3);
        QCOMPARE(attendees[0].name, u"Dora \"DJ\" O'Neil"_s);
        QCOMPARE(attendees[0].status, ParticipantStatus::Delegated);
        QCOMPARE(attendees[0].delegatedTo, QStringList{u"mailto:ed@example.com"_s});
        // NEEDS-ACTION reads as Pending. The delegation shows on both sides: Dora names Ed as the
        // one it went to, and Ed names Dora as the one it came from.
        QCOMPARE(attendees[1].status, ParticipantStatus::Pending);
        QCOMPARE(attendees[1].delegatedFrom, QStringList{u"mailto:dora@example.com"_s});
        QCOMPARE(attendees[2].status, ParticipantStatus::InProcess);

        // Retitled, with Ed handing the invitation on to two, one a guest whose name needs escapes.
        review->setTitle(u"Budget review"_s);
        attendees[1].status = ParticipantStatus::Delegated;
        attendees[1].delegatedTo = {u"mailto:gil@example.com"_s, u"mailto:hal@example.com"_s};
        // The caret before the n is part of the name. It has to be written as ^^n, because a plain
        // ^n would come back as a line break; the semicolon also forces quotes around the value.
        Attendee gil = attendee(u"gil@example.com"_s, u"Gil \"Gus\" Ruiz^n; Jr."_s, ParticipantStatus::Accepted);
        gil.delegatedFrom = {u"mailto:ed@example.com"_s};
        attendees.append(gil);
        review->setAttendees(attendees);
        QVERIFY(synced->saveEvent(review, Span::ThisEvent));
        vdirsyncer({u"sync"_s});

        // The server has the lines the store did not change, as the other program wrote them.
        const QByteArray onServer = joinedFileTexts(m_server->collectionFolder(u"ana"_s, u"work"_s), {u"*.ics"_s});
        QVERIFY2(onServer.contains("SUMMARY:Budget review"), onServer.constData());
        // The line breaks on both sides make the match cover a whole line, so a property that
        // gained a value or a parameter would fail.
        for (const char *kept : {"\r\nDESCRIPTION:\r\n", "\r\nLOCATION:\r\n", "\r\nX-OTHER-NOTE:\r\n"})
            QVERIFY2(onServer.contains(kept), onServer.constData());
        QVERIFY2(!onServer.contains("X-TALVOR"), onServer.constData());

        // What the server wrote reads back as the store wrote it.
        StoreFixture other;
        other.put(other.calendar(), u"review.ics"_s, onServer);
        const QList<EventPtr> back = other.store().events(utc(2025, 3, 20), utc(2025, 3, 21));
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first()->title(), u"Budget review"_s);
        QCOMPARE(back.first()->organizer()->name, u"Ana \"the boss\" Lind"_s);
        // Compares complete attendees, so the untouched ones, Ed's two delegates and the escaped
        // name of Gil must all have come through vobject unchanged.
        QCOMPARE(back.first()->attendees(), attendees);
    }
};

TALVOR_TEST_MAIN(CalDAVSyncTest)
#include "tst_caldavsync.moc"
