/*
 * Checks the menu bar label in both states, first by its fields and then by the pixels of the icon
 * drawn from them.
 */
#include "app/scenes/MenuBarLabel.h"
#include "tests/support/TestMain.h"

using namespace talvor;

class MenuBarLabelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheRecordingState()
    {
        const MenuBarLabel plain = MenuBarLabel::forRecording(false, Qt::black);
        QCOMPARE(plain.symbol, QStringLiteral("checklist"));
        QVERIFY(!plain.secondary);
        QVERIFY(!plain.icon().isNull());

        const MenuBarLabel recording = MenuBarLabel::forRecording(true, Qt::black);
        QCOMPARE(recording.symbol, QStringLiteral("record.circle.fill"));
        QCOMPARE(recording.primary, QColor(Qt::red));
        QCOMPARE(recording.secondary->red(), 255);
        // An alpha of 64 out of 255 is about a quarter opaque.
        QCOMPARE(recording.secondary->alpha(), 64);
        QCOMPARE(recording.accessibilityLabel, QStringLiteral("Recording"));

        // The dot is drawn in full red at the centre of the symbol.
        const QImage image = recording.icon().pixmap(QSize(32, 32)).toImage();
        // Measured from the image itself, which can differ in size from the 32 by 32 asked for.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        QCOMPARE(centre.red(), 255);
        QCOMPARE(centre.green(), 0);
        // Well above 64, so the secondary colour alone would not pass.
        QVERIFY(centre.alpha() > 200);
    }
};

TALVOR_TEST_MAIN(MenuBarLabelTest)
#include "tst_menubarlabel.moc"
