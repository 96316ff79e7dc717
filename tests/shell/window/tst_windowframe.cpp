/*
 * Checks the reading and writing of a frame's text form, and the decision about a stored frame for
 * a given list of screens, without opening a window. In the two table tests a _data slot declares
 * typed columns and fills rows, and the slot of the same name runs once for each row. The round
 * trip ties the writer to the strict reader, so a change of spacing in one breaks it.
 */
#include "shell/window/WindowFrame.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

using Kind = WindowFrame::Restore::Kind;
// Registers the enum with the meta-type system, through which QTest stores the kind column. The
// macro specialises a template, so it stands outside the namespaces with the name in full.
Q_DECLARE_METATYPE(talvor::WindowFrame::Restore::Kind)

class WindowFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesOnlyTheExactForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QRect>>("frame");

        // QTest matches row values to columns by exact type, so this must be a typed empty
        // optional and not std::nullopt.
        const auto none = std::optional<QRect>();
        QTest::newRow("plain") << u"{{100, 200}, {800, 600}}"_s << std::optional(QRect(100, 200, 800, 600));
        QTest::newRow("negative origin") << u"{{-1280, -20}, {800, 600}}"_s
                                         << std::optional(QRect(-1280, -20, 800, 600));
        // Each number is rounded by itself: 10.5 gives 11, 20.25 gives 20, 800.4 gives 800 and
        // 599.5 gives 600.
        QTest::newRow("fractions round to pixels") << u"{{10.5, 20.25}, {800.4, 599.5}}"_s
                                                   << std::optional(QRect(11, 20, 800, 600));
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("no spaces") << u"{{100,200},{800,600}}"_s << none;
        QTest::newRow("extra spaces") << u"{{100, 200}, {800,  600}}"_s << none;
        QTest::newRow("leading space") << u" {{100, 200}, {800, 600}}"_s << none;
        QTest::newRow("trailing text") << u"{{100, 200}, {800, 600}}x"_s << none;
        QTest::newRow("three numbers") << u"{{100, 200}, {800}}"_s << none;
        QTest::newRow("negative width") << u"{{0, 0}, {-800, 600}}"_s << none;
        QTest::newRow("exponent") << u"{{1e3, 0}, {800, 600}}"_s << none;
        QTest::newRow("not a number") << u"{{nan, 0}, {800, 600}}"_s << none;
        QTest::newRow("plus sign") << u"{{+1, 0}, {800, 600}}"_s << none;
        // QRect stores 32-bit ints, at most 2147483647, so this width must be refused and not
        // wrapped.
        QTest::newRow("beyond any screen") << u"{{0, 0}, {99999999999, 600}}"_s << none;
        // These count as digits in Unicode; the form takes only 0 to 9.
        QTest::newRow("other digits") << u"{{١٠٠, 0}, {800, 600}}"_s << none;
    }

    void parsesOnlyTheExactForm()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QRect>, frame);
        QCOMPARE(WindowFrame::parse(text), frame);
    }

    void formatReadsBack()
    {
        const QRect frame(-40, 25, 1180, 770);
        QCOMPARE(WindowFrame::format(frame), u"{{-40, 25}, {1180, 770}}"_s);
        QCOMPARE(WindowFrame::parse(WindowFrame::format(frame)), frame);
    }

    void restoreChecksTheScreens_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<bool>("sizeOnly");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QRect>("frame");

        // A laptop screen and, to its left, an external one.
        const QRect laptop(0, 0, 1920, 1080);
        const QRect external(-2560, 0, 2560, 1440);
        const QList<QRect> both{laptop, external};
        const QList<QRect> laptopOnly{laptop};
        const auto text = [](const char *value) { return std::optional(QString::fromLatin1(value)); };

        // With nothing stored the default size is centred: (1920 - 1180) / 2 = 370 and (1080 -
        // 770) / 2 = 155.
        QTest::newRow("first launch") << std::optional<QString>() << both << false << Kind::DefaultSize
                                      << QRect(370, 155, 1180, 770);
        QTest::newRow("on the laptop") << text("{{100, 50}, {800, 600}}") << both << false << Kind::Apply
                                       << QRect(100, 50, 800, 600);
        QTest::newRow("on the external screen") << text("{{-2000, 100}, {800, 600}}") << both << false << Kind::Apply
                                                << QRect(-2000, 100, 800, 600);
        QTest::newRow("external screen removed") << text("{{-2000, 100}, {800, 600}}") << laptopOnly << false
                                                 << Kind::Apply << QRect(560, 240, 800, 600);
        // The limit lies between this row and the next: x = 1820 leaves 1920 - 1820 = 100 columns
        // visible and the frame stays, while 1821 leaves 99 and it is centred.
        QTest::newRow("100 px left on screen") << text("{{1820, 100}, {800, 600}}") << laptopOnly << false
                                               << Kind::Apply << QRect(1820, 100, 800, 600);
        QTest::newRow("99 px left on screen") << text("{{1821, 100}, {800, 600}}") << laptopOnly << false << Kind::Apply
                                              << QRect(560, 240, 800, 600);
        // The top 80 rows still overlap the screen (1080 - 1000), which is too little to keep the
        // place.
        QTest::newRow("below every screen") << text("{{100, 1000}, {800, 600}}") << laptopOnly << false << Kind::Apply
                                            << QRect(560, 240, 800, 600);
        // The size is cut to the primary screen on both axes, so the centring offset becomes 0.
        QTest::newRow("larger than the primary") << text("{{-9000, 0}, {2400, 1400}}") << laptopOnly << false
                                                 << Kind::Apply << QRect(0, 0, 1920, 1080);
        // The off-screen position comes back as stored: the kind tells the caller to use the size
        // alone.
        QTest::newRow("only the size under Wayland") << text("{{-2000, 100}, {800, 600}}") << laptopOnly << true
                                                     << Kind::SizeOnly << QRect(-2000, 100, 800, 600);
        // Unusable text is not treated as a first launch: these rows expect KeepCurrent and a null
        // rectangle, not the default size.
        QTest::newRow("300 wide is too small") << text("{{0, 0}, {300, 600}}") << both << false << Kind::KeepCurrent
                                               << QRect();
        QTest::newRow("200 high is too small") << text("{{0, 0}, {800, 200}}") << both << false << Kind::KeepCurrent
                                               << QRect();
        QTest::newRow("not a frame") << text("wide") << both << false << Kind::KeepCurrent << QRect();
    }

    void restoreChecksTheScreens()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(bool, sizeOnly);
        QFETCH(Kind, kind);
        QFETCH(QRect, frame);

        const auto decision = WindowFrame::restore(stored, screens, QRect(0, 0, 1920, 1080), sizeOnly);
        QCOMPARE(decision.kind, kind);
        QCOMPARE(decision.frame, frame);
    }
};

TALVOR_TEST_MAIN(WindowFrameTest)
#include "tst_windowframe.moc"
