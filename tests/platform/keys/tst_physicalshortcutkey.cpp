/*
 * Checks how physical keys turn into key codes and characters, from a bare 16-bit code and from a
 * QKeyEvent. The code tests sample the table by rows, then sweep the whole range to pin the exact
 * set of characters. The event test pairs scan codes with Qt keys that often disagree with them,
 * so a lookup that followed the keyboard layout would fail. An empty optional is the expected
 * answer for a key outside the table.
 */
#include "platform/keys/PhysicalShortcutKey.h"
#include "tests/support/TestMain.h"

#include <QKeyEvent>
#include <QSet>

using namespace talvor;
using namespace Qt::StringLiterals;

using OptionalText = std::optional<QString>;
using OptionalCode = std::optional<quint16>;

class PhysicalShortcutKeyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ansiKeyCodes_data()
    {
        QTest::addColumn<quint16>("keyCode");
        QTest::addColumn<OptionalText>("character");

        QTest::newRow("t") << quint16(17) << OptionalText(u"t"_s);
        QTest::newRow("a") << quint16(0) << OptionalText(u"a"_s);
        QTest::newRow("6 before 5") << quint16(22) << OptionalText(u"6"_s);
        QTest::newRow("5") << quint16(23) << OptionalText(u"5"_s);
        QTest::newRow("0") << quint16(29) << OptionalText(u"0"_s);
        QTest::newRow("comma") << quint16(43) << OptionalText(u","_s);
        QTest::newRow("left bracket") << quint16(33) << OptionalText(u"["_s);
        QTest::newRow("right bracket") << quint16(30) << OptionalText(u"]"_s);
        QTest::newRow("m") << quint16(46) << OptionalText(u"m"_s);
        // A code without a character gives an empty optional, not an empty string. 65535 is the
        // largest value the type holds, so the lookup has to cope with the end of the range too.
        for (quint16 unmapped : {10, 24, 27, 36, 39, 41, 42, 44, 47, 48, 50, 55, 65535})
            QTest::addRow("code %d", int(unmapped)) << unmapped << OptionalText();
    }

    void ansiKeyCodes()
    {
        QFETCH(quint16, keyCode);
        QTEST(PhysicalShortcutKey::character(keyCode), "character");
    }

    void tableCoversLettersDigitsCommaAndBrackets()
    {
        QSet<QString> characters;
        // Counted in an int: a quint16 wraps from 65535 to 0, and the loop would never end.
        for (int code = 0; code <= 0xffff; ++code) {
            if (const auto character = PhysicalShortcutKey::character(quint16(code)))
                characters.insert(*character);
        }
        // The match is exact: 3 signs, 26 letters and 10 digits make 39 characters, so a character
        // added to the table or lost from it fails here.
        QSet<QString> expected{u","_s, u"["_s, u"]"_s};
        for (char16_t c = u'a'; c <= u'z'; ++c)
            expected.insert(QString(QChar(c)));
        for (char16_t c = u'0'; c <= u'9'; ++c)
            expected.insert(QString(QChar(c)));
        QCOMPARE(characters, expected);
    }

    void keyEventsAreReadByPhysicalKey_data()
    {
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<OptionalCode>("keyCode");
        QTest::addColumn<OptionalText>("character");

        const int cyrillicIe = 0x0415; // what the "t" key gives under a Russian layout
        // Scan codes are written as the kernel's key number plus 8, the offset XKB adds, so the t
        // key arrives as 28. The scan code decides, although the Qt key is a Cyrillic letter.
        QTest::newRow("t under Russian layout") << quint32(20 + 8) << cyrillicIe << OptionalCode(17) << OptionalText(u"t"_s);
        QTest::newRow("6 key") << quint32(7 + 8) << int(Qt::Key_6) << OptionalCode(22) << OptionalText(u"6"_s);
        QTest::newRow("shifted 5 key") << quint32(6 + 8) << int(Qt::Key_Percent) << OptionalCode(23)
                                       << OptionalText(u"5"_s);
        QTest::newRow("comma key") << quint32(51 + 8) << int(Qt::Key_Bar) << OptionalCode(43) << OptionalText(u","_s);
        QTest::newRow("left bracket key") << quint32(26 + 8) << 0x0425 << OptionalCode(33) << OptionalText(u"["_s);
        QTest::newRow("grave key") << quint32(41 + 8) << int(Qt::Key_QuoteLeft) << OptionalCode() << OptionalText();
        QTest::newRow("super key") << quint32(125 + 8) << int(Qt::Key_Meta) << OptionalCode() << OptionalText();
        // With a scan code of 0 the Qt key decides instead: Key_K gives code 40. A Qt key outside
        // the table, as in the Cyrillic and escape rows, leaves both answers empty.
        QTest::newRow("no scan code, letter") << quint32(0) << int(Qt::Key_K) << OptionalCode(40) << OptionalText(u"k"_s);
        QTest::newRow("no scan code, digit") << quint32(0) << int(Qt::Key_5) << OptionalCode(23) << OptionalText(u"5"_s);
        QTest::newRow("no scan code, bracket") << quint32(0) << int(Qt::Key_BracketRight) << OptionalCode(30)
                                               << OptionalText(u"]"_s);
        QTest::newRow("no scan code, Cyrillic") << quint32(0) << cyrillicIe << OptionalCode() << OptionalText();
        QTest::newRow("no scan code, escape") << quint32(0) << int(Qt::Key_Escape) << OptionalCode() << OptionalText();
    }

    void keyEventsAreReadByPhysicalKey()
    {
        QFETCH(quint32, scanCode);
        QFETCH(int, qtKey);
        const QKeyEvent event(QEvent::KeyPress, qtKey, Qt::ControlModifier, scanCode, 0, 0);
        QTEST(PhysicalShortcutKey::keyCode(event), "keyCode");
        QTEST(PhysicalShortcutKey::character(event), "character");
    }
};

TALVOR_TEST_MAIN(PhysicalShortcutKeyTest)
#include "tst_physicalshortcutkey.moc"
