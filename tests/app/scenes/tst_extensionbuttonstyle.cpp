/*
 * Checks that the style's extension arrows match those of the platform style pixel for pixel, and
 * that showing a menu bar and a toolbar with it loads no image format plugin. The plugin check
 * reads the process's own memory map. It depends on running before the arrow comparison, which
 * loads the plugins into the same process.
 */
#include "app/scenes/ExtensionButtonStyle.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>

#include <memory>

using namespace talvor;

namespace {

// The image format plugins this process has loaded, as its memory map shows them.
QByteArrayList loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map gives an entry instead of an empty list, so the test fails rather than
    // passing without having looked.
    if (!maps.open(QIODevice::ReadOnly))
        return {QByteArrayLiteral("(no memory map)")};
    QByteArrayList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A library is mapped in several segments, each with its own line ending in the path; the
        // text after the last space is kept once.
        if (line.contains("/imageformats/") && !plugins.contains(line.mid(line.lastIndexOf(' ') + 1)))
            plugins.append(line.mid(line.lastIndexOf(' ') + 1));
    }
    return plugins;
}

} // namespace

class ExtensionButtonStyleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First: the arrows read in the next test load the plugins.
    void barsLoadNoImagePlugin()
    {
        // The application takes ownership of the style.
        QApplication::setStyle(new ExtensionButtonStyle);
        QMenuBar menuBar;
        QToolBar toolBar;
        toolBar.setOrientation(Qt::Vertical);
        menuBar.resize(400, 30);
        menuBar.show();
        toolBar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menuBar));
        QCOMPARE(loadedImagePlugins(), QByteArrayList());
    }

    void arrowsAreThoseOfThePlatformStyle_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("horizontal") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << Qt::LeftToRight
                                    << QList<int>{8, 16, 24, 32};
        QTest::newRow("horizontal, right to left") << int(QStyle::SP_ToolBarHorizontalExtensionButton)
                                                   << Qt::RightToLeft << QList<int>{8, 16, 32};
        QTest::newRow("vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton) << Qt::LeftToRight
                                  << QList<int>{5, 10, 16, 20};
        // An icon other than the two arrows must come out the same as well.
        QTest::newRow("another icon") << int(QStyle::SP_DialogOkButton) << Qt::LeftToRight << QList<int>{16, 32};
    }

    void arrowsAreThoseOfThePlatformStyle()
    {
        QFETCH(int, icon);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QList<int>, sizes);
        ExtensionButtonStyle ours;
        // A separate instance of the same base style gives the expected icons; the caller owns it,
        // and an unknown name would give null.
        const std::unique_ptr<QStyle> platform(QStyleFactory::create(ours.baseStyle()->name()));
        QVERIFY(platform);
        QStyleOption option;
        option.direction = direction;
        const QIcon expected = platform->standardIcon(QStyle::StandardPixmap(icon), &option);
        const QIcon actual = ours.standardIcon(QStyle::StandardPixmap(icon), &option);
        // Two null icons would agree on everything below, so the expected one must exist.
        QVERIFY(!expected.isNull());
        QCOMPARE(actual.availableSizes(), expected.availableSizes());
        for (const int size : sizes) {
            const QImage want = expected.pixmap(QSize(size, size)).toImage();
            QCOMPARE(actual.pixmap(QSize(size, size)).toImage(), want);
        }
    }
};

TALVOR_TEST_MAIN(ExtensionButtonStyleTest)
#include "tst_extensionbuttonstyle.moc"
