/*
 * Runs parseStrictJson over two tables of texts, one that must parse to a given QJsonValue and one
 * that must be refused. Accepted rows compare the whole value, so a wrong number or character
 * fails as surely as a refusal. Refused rows expect a single error kind, whatever rule the text
 * breaks.
 */
#include "core/json/StrictJson.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace talvor;
using namespace Qt::StringLiterals;

class StrictJsonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void acceptsJsonTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("object") << QByteArray(R"({"a":[1,-2.5e3,true,null]})")
                                << QJsonValue(QJsonObject{{u"a"_s, QJsonArray{1, -2500, true, QJsonValue()}}});
        QTest::newRow("white space") << QByteArray(" \t\r\n{ \"a\" : 1 }\n") << QJsonValue(QJsonObject{{u"a"_s, 1}});
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << QJsonValue(QJsonObject{{u"a"_s, 1}});
        // The surrogate pair must join into one character: 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        QTest::newRow("escapes") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"]")
                                 << QJsonValue(QJsonArray{u"\"\\/\b\f\n\r\t\u00E9"_s + QString::fromUcs4(U"\U0001F600")});
        QTest::newRow("raw utf-8") << QByteArray("[\"\xC3\xA9\"]") << QJsonValue(QJsonArray{u"\u00E9"_s});
        QTest::newRow("top-level number") << QByteArray("12") << QJsonValue(12);
        QTest::newRow("top-level string") << QByteArray("\"x\"") << QJsonValue(u"x"_s);
        QTest::newRow("top-level null") << QByteArray("null") << QJsonValue();
        // 2^53 + 1 has no exact double and would turn into 9007199254740992, so the integer has to
        // be kept as 64 bits.
        QTest::newRow("int64 exact") << QByteArray("[9007199254740993]") << QJsonValue(QJsonArray{qint64(9007199254740993)});
    }
    void acceptsJsonTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QJsonValue, expected);
        const auto parsed = parseStrictJson(text);
        // error() is read only when parsing failed; a parsed result has none to give.
        QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.error().detail));
        QCOMPARE(*parsed, expected);
    }

    // Texts Qt's parser would take, and texts that are not JSON at all.
    void refusesTextsThatAreNotJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only white space") << QByteArray("  ");
        QTest::newRow("leading point") << QByteArray(R"({"a":.5})");
        QTest::newRow("trailing point") << QByteArray(R"({"a":1.})");
        QTest::newRow("leading zero") << QByteArray(R"({"a":01})");
        QTest::newRow("plus sign") << QByteArray(R"({"a":+1})");
        QTest::newRow("bare exponent") << QByteArray(R"({"a":1e})");
        QTest::newRow("unknown escape") << QByteArray("{\"a\":\"\\x\"}");
        QTest::newRow("short unicode escape") << QByteArray("{\"a\":\"\\u12\"}");
        // A real tab byte inside the string. Control characters must be escaped there, as in the
        // "escapes" row above.
        QTest::newRow("raw tab") << QByteArray("{\"a\":\"x\ty\"}");
        QTest::newRow("raw newline") << QByteArray("{\"a\":\"x\ny\"}");
        QTest::newRow("lone high surrogate") << QByteArray("{\"a\":\"\\ud800\"}");
        QTest::newRow("high surrogate then letter") << QByteArray("{\"a\":\"\\ud800x\"}");
        QTest::newRow("lone low surrogate") << QByteArray("{\"a\":\"\\udc00\"}");
        QTest::newRow("reversed pair") << QByteArray("{\"a\":\"\\udc00\\ud800\"}");
        // The byte 0xFF occurs nowhere in valid UTF-8.
        QTest::newRow("invalid utf-8") << QByteArray("{\"a\":\"\xFF\"}");
        QTest::newRow("trailing comma") << QByteArray(R"([1,])");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        // The first value is complete here, so the parser must also look at what follows it.
        QTest::newRow("garbage after") << QByteArray(R"({"a":1} x)");
        QTest::newRow("two values") << QByteArray(R"({}{})");
        // The explicit length keeps the NUL byte, which a C string would drop, leaving a valid
        // "{}".
        QTest::newRow("nul after") << QByteArray("{}\0", 3);
        // JSON white space is only space, tab, line feed and carriage return.
        QTest::newRow("vertical tab") << QByteArray("\v{}");
        QTest::newRow("NaN") << QByteArray("[NaN]");
        QTest::newRow("truncated literal") << QByteArray("[tru]");
        QTest::newRow("unterminated") << QByteArray("{\"a\":\"b");
        // The brackets balance, so nothing but the nesting depth of 300 can be the reason to
        // refuse.
        QTest::newRow("too deep") << QByteArray(300, '[') + QByteArray(300, ']');
    }
    void refusesTextsThatAreNotJson()
    {
        QFETCH(QByteArray, text);
        const auto parsed = parseStrictJson(text);
        QVERIFY(!parsed);
        QCOMPARE(parsed.error().kind, JsonDecodeError::Kind::DataCorrupted);
    }
};

TALVOR_TEST_MAIN(StrictJsonTest)
#include "tst_strictjson.moc"
