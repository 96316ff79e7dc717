/*
 * Checks that opening a bundled document passes its local file URL to the desktop exactly once,
 * and that a missing document passes nothing. A recorder takes the place of the handler for file
 * URLs, so no real application starts.
 */
#include "platform/bundle/BundledResource.h"
#include "platform/desktop/DesktopServices.h"
#include "tests/support/TestMain.h"

#include <QDesktopServices>

using talvor::bundledResourcePath;
using talvor::DesktopServices;

// Stands in for the desktop's default applications: records what it is asked to open.
class OpenRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class TestDesktopServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openingHandsTheFileToTheDesktop()
    {
        OpenRecorder desktop;
        // Qt calls the handler by its method name, so open must remain a slot taking a QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");

        QVERIFY(DesktopServices::openBundledResource(QStringLiteral("TermsOfUse"), QStringLiteral("html")));
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened.first(),
                 QUrl::fromLocalFile(*bundledResourcePath(QStringLiteral("TermsOfUse"), QStringLiteral("html"))));

        // A missing document beeps instead and opens nothing.
        QVERIFY(!DesktopServices::openBundledResource(QStringLiteral("Missing"), QStringLiteral("html")));
        // Still the one URL from the first call.
        QCOMPARE(desktop.opened.size(), 1);

        // The handler is registered for the whole process, so it is withdrawn before the local
        // recorder goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
};

TALVOR_TEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
