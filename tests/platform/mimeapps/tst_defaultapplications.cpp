#include "platform/mimeapps/DefaultApplications.h"
#include "tests/support/DesktopLinkHandlers.h"
#include "tests/support/TestMain.h"

#include <QDesktopServices>
#include <QTest>

using talvor::DefaultApplications;

// Stands in for the desktop's opener, which starts for any link.
class LinkOpenerStandIn : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// Through xdg-mime, as the desktop's opener reads its associations, on a desktop of the test's
// own that starts without any.
class TestDefaultApplications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSchemeHasAHandlerOnlyWhereTheDesktopNamesAnInstalledOne()
    {
        talvor::test::DesktopLinkHandlers desktop;
        LinkOpenerStandIn opener;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &opener, "open");
        const QUrl link(QStringLiteral("mailto:ana@example.org"));

        QVERIFY(!DefaultApplications::handlesScheme(QStringLiteral("mailto")));
        QVERIFY(!DefaultApplications::openLink(link));
        QVERIFY(!DefaultApplications::composeMail({QStringLiteral("ana@example.org")}, QStringLiteral("Sync"), QString()));
        // Named, but not installed.
        desktop.name(QStringLiteral("mailto"), false);
        QVERIFY(!DefaultApplications::handlesScheme(QStringLiteral("mailto")));
        QVERIFY(opener.opened.isEmpty());

        desktop.name(QStringLiteral("mailto"));
        QVERIFY(DefaultApplications::handlesScheme(QStringLiteral("mailto")));
        QVERIFY(DefaultApplications::handlesScheme(QStringLiteral("MailTo")));
        QVERIFY(!DefaultApplications::handlesScheme(QStringLiteral("sms")));
        QVERIFY(DefaultApplications::openLink(link));
        QCOMPARE(opener.opened, QList{link});
        // An address that would read as an option of the mail program is refused.
        QVERIFY(!DefaultApplications::composeMail({QStringLiteral("--help")}, QStringLiteral("Sync"), QString()));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }
};

TALVOR_TEST_MAIN(TestDefaultApplications)
#include "tst_defaultapplications.moc"
