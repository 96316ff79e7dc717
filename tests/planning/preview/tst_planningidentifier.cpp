/*
 * Checks that isValidPlanningID accepts 1 to 128 characters made up of ASCII letters, digits, '-'
 * and '_', and refuses everything else in the table.
 */
#include "planning/preview/PlanningIdentifier.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

class PlanningIdentifierTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identifiersAtTheirEdges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one character") << u"a"_s << true;
        // These 64 characters are the URL-safe Base64 alphabet; padding and the standard '+' and
        // '/' are refused below.
        QTest::newRow("every allowed character")
            << u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"_s << true;
        QTest::newRow("128 bytes") << QString(128, u'x') << true;
        QTest::newRow("129 bytes") << QString(129, u'x') << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("space") << u"a b"_s << false;
        QTest::newRow("dot") << u"a.b"_s << false;
        QTest::newRow("padding") << u"ab=="_s << false;
        QTest::newRow("standard base64 plus") << u"a+b"_s << false;
        QTest::newRow("standard base64 slash") << u"a/b"_s << false;
        QTest::newRow("non-ascii letter") << u"\u00E9"_s << false;
        // The first character is allowed, so the check has to go on to the combining mark after
        // it.
        QTest::newRow("combining mark after allowed letter") << u"e\u0301"_s << false;
        // U+212A becomes an ordinary 'k' when lower-cased, so folding case before the check would
        // let it in.
        QTest::newRow("kelvin sign") << u"\u212A"_s << false;
        QTest::newRow("full-width letter") << u"\uFF41"_s << false;
        // A string of one NUL character, which is not the same as an empty string.
        QTest::newRow("nul") << QString(QChar(u'\0')) << false;
    }
    void identifiersAtTheirEdges()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidPlanningID(text), valid);
    }
};

TALVOR_TEST_MAIN(PlanningIdentifierTest)
#include "tst_planningidentifier.moc"
