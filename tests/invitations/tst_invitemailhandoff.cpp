#include "invitations/InviteMailHandOff.h"
#include "tests/support/DesktopLinkHandlers.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace talvor;

// The invitation of a server that sends none, handed to the mail program of a desktop that
// has none: nothing claims a mail was opened, and the request is kept where the user can take it.
class InviteMailHandOffTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAMailProgramTheFileIsNamed()
    {
        test::DesktopLinkHandlers desktop;
        const InviteMail mail{{u"ben@example.org"_s}, u"Planning"_s, "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nEND:VCALENDAR\r\n"};
        const QString refusal = handInviteMailToDesktop(mail);
        QVERIFY2(refusal.startsWith(u"No mail program is set up, so no mail was opened. The invitation file: "_s),
                 qPrintable(refusal));
        const QString path = refusal.section(u": "_s, 1);
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), mail.request);
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // Nothing to attach is no mail either.
        QCOMPARE(handInviteMailToDesktop({{u"ben@example.org"_s}, u"Planning"_s, {}}),
                 u"The invitation for the mail couldn't be made."_s);
    }
};

TALVOR_TEST_MAIN(InviteMailHandOffTest)
#include "tst_invitemailhandoff.moc"
