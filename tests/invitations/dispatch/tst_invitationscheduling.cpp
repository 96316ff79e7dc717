#include "invitations/CalDAVAccountCheck.h"
#include "invitations/PendingInvitations.h"
#include "tests/invitations/dispatch/DispatchFixture.h"
#include "tests/support/CyrusServer.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

const QString organizer = u"ana@example.test"_s;
const QString organizerPassword = u"app-pass-1234"_s;
const QString guest = u"ben@example.org"_s;
const QString guestPassword = u"ben-pass-5678"_s;

// A meeting time to come: the server invites nobody to a meeting that is over.
QDateTime comingTime(int hour)
{
    return QDateTime(QDate(QDate::currentDate().year() + 2, 3, 4), QTime(hour, 0), Qt::UTC);
}

// A calendar text with its folded lines joined, so that a property reads as one line.
QString unfolded(QByteArray text)
{
    return QString::fromUtf8(text.replace("\r\n ", "").replace("\n ", ""));
}

} // namespace

// The user's CalDAV server sends the invitations itself: Cyrus IMAP of the test, where the
// guest has an account too. The check of the account says so, a meeting sent from the editor
// is reported sent, and the guest really finds the invitation in their schedule inbox and the
// meeting in their own calendar.
class InvitationSchedulingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateKeyring> m_keyring;
    std::unique_ptr<test::CyrusServer> m_cyrus;
    std::unique_ptr<test::DispatchFixture> m_services;

    QUrl workCalendar() const { return QUrl(m_cyrus->calendarUrl(organizer, u"work"_s)); }
    // The invitations to the meeting of `uid` in the guest's schedule inbox.
    QStringList requestsFor(const QString &uid) const
    {
        QStringList requests;
        for (const QByteArray &message : m_cyrus->inbox(guest)) {
            const QString text = unfolded(message);
            if (text.contains(u"METHOD:REQUEST"_s) && text.contains(u"UID:"_s + uid))
                requests.append(text);
        }
        return requests;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!test::CyrusServer::isInstalled() || !test::PrivateKeyring::isInstalled())
            QSKIP("Cyrus IMAP with its CalDAV service, or gnome-keyring-daemon, is not installed");
        m_keyring = std::make_unique<test::PrivateKeyring>();
        QVERIFY(m_keyring->isRunning());
        m_cyrus = std::make_unique<test::CyrusServer>(
            QMap<QString, QString>{{organizer, organizerPassword}, {guest, guestPassword}});
        QVERIFY2(m_cyrus->start(), m_cyrus->output().constData());
        QVERIFY(m_cyrus->makeCalendar(organizer, u"work"_s, u"Work"_s));
        m_services = std::make_unique<test::DispatchFixture>(u"Work"_s);
    }

    void theCheckReadsThatTheServerSendsInvitations()
    {
        m_services->account.setCalDAVServer(m_cyrus->baseUrl());
        m_services->account.setCalDAVEmail(organizer);
        m_services->account.setSourceIdentifier(InviteProvider::CalDAV, m_services->calendar.source.identifier);
        CalDAVAccountCheck check(m_services->account, Clock::system(), trusting());
        QVERIFY(wait(check.run(organizerPassword)));
        QCOMPARE(m_services->account.status(InviteProvider::CalDAV), InviteAccountStatus::verified());
        // The calendar the server made and "Work"; the schedule inbox and outbox are no calendars.
        QCOMPARE(m_services->account.calDAVCalendarCount(), 2);
        QCOMPARE(m_services->account.calDAVSchedules(), true);
    }

    void theGuestReceivesTheInvitation()
    {
        EditTarget target;
        target.title = u"Planning"_s;
        target.location = u"Room 2"_s;
        target.start = Date::fromDateTime(comingTime(10));
        target.end = Date::fromDateTime(comingTime(11));
        target.calendarID = m_services->calendar.identifier;
        target.invitees = {{guest, EditTarget::Invitee::Status::Pending}};
        target.sendInvitations = true;
        const InviteOutcome outcome = wait(m_services->dispatch.sendInvitationsForEditTarget(target));
        QCOMPARE(outcome.identity(), u"sent1CalDAV"_s);
        QVERIFY(outcome.reachedGuests());
        QCOMPARE(m_services->sendRecords().last(), u"feature invites/invite_send/success"_s);
        const QList<InviteOutboxRecord> records = wait(m_services->outbox.records()).value();
        QCOMPARE(records.size(), 1);
        const QString uid = records.first().payload.uid;
        QCOMPARE(QUrl(records.first().payload.calendarUrl), workCalendar());

        // The server delivered it: one request from the organizer in the guest's schedule inbox,
        const QStringList requests = requestsFor(uid);
        QCOMPARE(requests.size(), 1);
        QVERIFY2(requests.first().contains(u"ORGANIZER:mailto:"_s + organizer), qPrintable(requests.first()));
        QVERIFY(requests.first().contains(u"SUMMARY:Planning"_s));
        QVERIFY(requests.first().contains(u"mailto:"_s + guest));
        // the meeting in the guest's own calendar, waiting for the guest's answer,
        const CalDAVClient guestAccount(QUrl(m_cyrus->baseUrl()), guest, guestPassword, trusting());
        const std::optional<QByteArray> copy =
            wait(guestAccount.fetchEvent(QUrl(m_cyrus->calendarUrl(guest, u"Default"_s)), uid)).value();
        QVERIFY(copy);
        const QString guestCopy = unfolded(*copy);
        QVERIFY2(guestCopy.contains(u"PARTSTAT=NEEDS-ACTION"_s), qPrintable(guestCopy));
        QVERIFY(guestCopy.contains(u"DTSTART:"_s + comingTime(10).toString(u"yyyyMMdd'T'HHmmss'Z'"_s)));
        // and the organizer's copy carries the server's word that it was delivered (RFC 6638 1.2).
        const CalDAVClient organizerAccount(QUrl(m_cyrus->baseUrl()), organizer, organizerPassword, trusting());
        const std::optional<QByteArray> stored = wait(organizerAccount.fetchEvent(workCalendar(), uid)).value();
        QVERIFY(stored);
        const QString organizerCopy = unfolded(*stored);
        QVERIFY2(organizerCopy.contains(u"SCHEDULE-STATUS=1.2"_s), qPrintable(organizerCopy));
    }

    // The first request reached the server, which invited the guest and rewrote the organizer's
    // copy, but its answer was lost: the check of the unfinished delivery finds the operation
    // in the rewritten copy, says the invitation was delivered, and invites nobody twice.
    void aLostAnswerIsConfirmedWithoutInvitingTwice()
    {
        const QString operation = u"8B1D2C3E-4F50-4A61-9C72-8D93E4F5A607"_s;
        const Date start = Date::fromDateTime(comingTime(14));
        const InviteMeeting meeting{u"Review"_s, {}, {}, start, start.addingSeconds(3600), organizer, {guest}};
        const QString uid = inviteMeetingUid(meeting, operation);
        InviteOutboxRecord record;
        record.id = operation;
        record.sourceKey = u"edit:review"_s;
        record.createdAt = Date(800000500);
        record.updatedAt = Date(800000500);
        record.payload = {InviteProvider::CalDAV, organizer, meeting.title, meeting.attendeeEmails, uid,
                          workCalendar().toString(), inviteCalendarText(meeting, uid, operation, Date(800000500))};
        QVERIFY(wait(m_services->outbox.prepare(record)));
        QVERIFY(wait(m_services->outbox.transition(operation, {InviteOutboxRecord::State::Prepared},
                                          InviteOutboxRecord::State::Sending, {}, Date(800000501))));
        const CalDAVClient organizerAccount(QUrl(m_cyrus->baseUrl()), organizer, organizerPassword, trusting());
        QCOMPARE(wait(organizerAccount.createEvent(workCalendar(), uid, record.payload.calendarText)).value(),
                 CalDAVClient::PutOutcome::Created);
        QCOMPARE(requestsFor(uid).size(), 1);

        QStringList toasts;
        PendingInvitations pending(m_services->outbox, m_services->sender, m_services->account,
                                   [&toasts](const QString &text, bool) { toasts.append(text); });
        waitForTask(pending.refreshPendingInvitations(false));
        QCOMPARE(pending.pendingInviteOperations().size(), 1);
        waitForTask(pending.recoverInvitation(pending.pendingInviteOperations().first()));
        QCOMPARE(toasts, QStringList{u"Invitation delivery was confirmed."_s});
        QCOMPARE(wait(m_services->outbox.record(operation)).value().state, InviteOutboxRecord::State::Sent);
        QVERIFY(pending.pendingInviteOperations().isEmpty());
        QCOMPARE(requestsFor(uid).size(), 1);
    }
};

TALVOR_TEST_MAIN(InvitationSchedulingTest)
#include "tst_invitationscheduling.moc"
