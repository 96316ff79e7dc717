/*
 * Checks that UUID texts are read strictly and written in one form, with capitals and hyphens in
 * the usual places. A table puts each text through parseUuidText and isUuidText, which have to
 * agree, and what was read goes back through uuidText. A loop then feeds what newUuidText makes to
 * the same parser.
 */
#include "core/UuidText.h"
#include "tests/support/TestMain.h"

#include <QSet>

using namespace talvor;

class UuidTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest finds this table by the _data suffix and runs parsesStrictly once for each row.
    void parsesStrictly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical"); // empty: refused

        QTest::newRow("upper") << u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs << u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs;
        QTest::newRow("lower") << u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_qs << u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs;
        QTest::newRow("mixed case") << u"e621E1f8-c36c-495A-93fc-0C247a3e6e5F"_qs << u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs;
        QTest::newRow("nil") << u"00000000-0000-0000-0000-000000000000"_qs << u"00000000-0000-0000-0000-000000000000"_qs;

        QTest::newRow("braces") << u"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"_qs << QString();
        QTest::newRow("no hyphens") << u"E621E1F8C36C495A93FC0C247A3E6E5F"_qs << QString();
        // The length is still 36, as 7 and 5 digits replace 8 and 4, so a check of length alone
        // would let it through.
        QTest::newRow("hyphen moved") << u"E621E1F-8C36C-495A-93FC-0C247A3E6E5F"_qs << QString();
        QTest::newRow("non-hex digit") << u"G621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs << QString();
        QTest::newRow("surrounding space") << u" E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs << QString();
        QTest::newRow("too long") << u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F0"_qs << QString();
        QTest::newRow("too short") << u"E621E1F8-C36C-495A-93FC-0C247A3E6E5"_qs << QString();
        QTest::newRow("fullwidth digit") << u"\uFF25621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void parsesStrictly()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        const std::optional<QUuid> uuid = parseUuidText(text);
        QCOMPARE(uuid.has_value(), !canonical.isEmpty());
        QCOMPARE(isUuidText(text), !canonical.isEmpty());
        // A refused text leaves nothing to write back.
        if (uuid)
            QCOMPARE(uuidText(*uuid), canonical);
    }

    void makesNewRandomTexts()
    {
        QSet<QString> seen;
        for (int i = 0; i < 100; ++i) {
            const QString text = newUuidText();
            QCOMPARE(text, text.toUpper());
            const std::optional<QUuid> uuid = parseUuidText(text);
            QVERIFY2(uuid, qPrintable(text));
            QCOMPARE(uuid->version(), QUuid::Random);
            seen.insert(text);
        }
        // The set drops duplicates, so a single repeated text would leave 99.
        QCOMPARE(seen.size(), 100);
    }
};

TALVOR_TEST_MAIN(UuidTextTest)
#include "tst_uuidtext.moc"
