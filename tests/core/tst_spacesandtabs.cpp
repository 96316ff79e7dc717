/*
 * Checks that trimmedOfSpacesAndTabs strips blanks from both ends, Unicode spaces included, but
 * stops at the first line break or other character.
 */
#include "core/SpacesAndTabs.h"
#include "tests/support/TestMain.h"

using namespace talvor;

class SpacesAndTabsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trimsOnlySpacesAndTabsAtTheEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces and tabs") << u" \t Buy milk\t "_qs << u"Buy milk"_qs;
        QTest::newRow("inner spaces stay") << u"  Call  Anna  "_qs << u"Call  Anna"_qs;
        QTest::newRow("no-break and em spaces") << u"\u00A0Report\u2003"_qs << u"Report"_qs;
        QTest::newRow("line breaks stay") << u"\nNotes\n"_qs << u"\nNotes\n"_qs;
        // Only the blanks before the first and after the last line break go; the breaks end the
        // trimming.
        QTest::newRow("blanks outside line breaks go") << u" \t\ntext\n\t "_qs << u"\ntext\n"_qs;
        // The spaces next to `Notes` stay too, because they lie inside the breaks and trimming
        // never reaches them.
        QTest::newRow("every kind of line break stays")
            << u"\u000B\u000C\r\u0085 Notes \u2028\u2029"_qs << u"\u000B\u000C\r\u0085 Notes \u2028\u2029"_qs;
        QTest::newRow("only blanks") << u" \t\u00A0"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void trimsOnlySpacesAndTabsAtTheEnds()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(trimmedOfSpacesAndTabs(text), trimmed);
    }
};

TALVOR_TEST_MAIN(SpacesAndTabsTest)
#include "tst_spacesandtabs.moc"
