/*
 * Checks the exact bytes canonicalJson writes for a QJsonValue, where key order, number text and
 * escapes must each come out in one fixed way. Table rows pair a value with its bytes; some values
 * are built in C++, others go through parsed(), so numbers that have passed Qt's JSON reader are
 * covered as well. Slash escaping is checked apart, as it depends on an argument of the caller.
 * The round trip feeds the output back through the reader and expects an equal value and the same
 * bytes again.
 */
#include "core/CanonicalJson.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace talvor;

namespace {
// Wraps the text in an array, because a QJsonDocument has an array or object at its root and a
// bare 42 would be refused; the first element is then the value itself.
QJsonValue parsed(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]", &error);
    // qFatal ends the whole run, so a mistyped row cannot go on as an undefined value and look
    // like a failure of the encoder.
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture does not parse: %s", json.constData());
    return document.array().first();
}
} // namespace

// Qt Test runs a slot once for each row made by the slot of the same name plus _data. The names
// and types in QFETCH must match the columns added there.
class CanonicalJsonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("null") << QJsonValue() << QByteArray("null");
        QTest::newRow("booleans") << QJsonValue(QJsonArray{true, false}) << QByteArray("[true,false]");
        QTest::newRow("nested compact") << QJsonValue(QJsonObject{{u"b"_qs, QJsonArray{1, QJsonObject{}}}, {u"a"_qs, QJsonArray{}}})
                                        << QByteArray("{\"a\":[],\"b\":[1,{}]}");

        // Keys by code point: UTF-16 order would put U+1F600 (surrogates D83D…) before U+FFFD.
        QTest::newRow("keys by code point")
            << QJsonValue(QJsonObject{{u"\uFFFD"_qs, 1}, {QString::fromUcs4(U"\U0001F600"), 2}, {u"Z"_qs, 3}, {u"a"_qs, 4}, {u"\u00E9"_qs, 5}})
            << QByteArray("{\"Z\":3,\"a\":4,\"\xC3\xA9\":5,\"\xEF\xBF\xBD\":1,\"\xF0\x9F\x98\x80\":2}");
        QTest::newRow("prefix key first") << QJsonValue(QJsonObject{{u"ab"_qs, 1}, {u"a"_qs, 2}}) << QByteArray("{\"a\":2,\"ab\":1}");

        QTest::newRow("int64 max") << QJsonValue(std::numeric_limits<qint64>::max()) << QByteArray("9223372036854775807");
        QTest::newRow("int64 min") << QJsonValue(std::numeric_limits<qint64>::min()) << QByteArray("-9223372036854775808");
        // 2^53+1 is the first whole number a double cannot hold; it would turn into
        // 9007199254740992. This row and the parsed one below fail if an integer passes through
        // double on its way to text.
        QTest::newRow("2^53+1") << QJsonValue(qint64(9007199254740993)) << QByteArray("9007199254740993");
        QTest::newRow("parsed 2^53+1") << parsed("9007199254740993") << QByteArray("9007199254740993");
        QTest::newRow("parsed int64 max") << parsed("9223372036854775807") << QByteArray("9223372036854775807");
        QTest::newRow("parsed negative") << parsed("-42") << QByteArray("-42");

        // A whole double gets no decimal point, so 2.0 and the integer 2 give the same bytes.
        QTest::newRow("integral double") << QJsonValue(2.0) << QByteArray("2");
        QTest::newRow("parsed 1.0") << parsed("1.0") << QByteArray("1");
        QTest::newRow("fraction") << QJsonValue(1.5) << QByteArray("1.5");
        QTest::newRow("shortest 0.1") << QJsonValue(0.1) << QByteArray("0.1");
        // Numbers use the fewest digits that read back to the same double: one for 0.1, but 17 for
        // this sum.
        QTest::newRow("shortest sum") << QJsonValue(0.1 + 0.2) << QByteArray("0.30000000000000004");
        QTest::newRow("negative fraction") << QJsonValue(-2.25) << QByteArray("-2.25");
        // Fixed notation covers 1e-6 up to, but not including, 1e21, the same limits as
        // JavaScript's number text. Beyond them the exponent carries its sign and no padding
        // zeros: 1e-7, 1e+21.
        QTest::newRow("small fixed") << QJsonValue(0.000001) << QByteArray("0.000001");
        QTest::newRow("small exponent") << QJsonValue(1e-7) << QByteArray("1e-7");
        QTest::newRow("small exponent digits") << QJsonValue(-1.25e-8) << QByteArray("-1.25e-8");
        QTest::newRow("large fixed") << QJsonValue(1e20) << QByteArray("100000000000000000000");
        QTest::newRow("large exponent") << QJsonValue(1e21) << QByteArray("1e+21");
        QTest::newRow("largest double") << QJsonValue(std::numeric_limits<double>::max()) << QByteArray("1.7976931348623157e+308");
        QTest::newRow("date milliseconds") << QJsonValue(1767225600123.0) << QByteArray("1767225600123");
        QTest::newRow("negative zero") << QJsonValue(-0.0) << QByteArray("0");
        // JSON has no text for infinity, so the value is lost and reads back as null.
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << QByteArray("null");

        QTest::newRow("quote backslash") << QJsonValue(u"a\"b\\c"_qs) << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("short escapes") << QJsonValue(u"\b\f\n\r\t"_qs) << QByteArray("\"\\b\\f\\n\\r\\t\"");
        QTest::newRow("other controls") << QJsonValue(QString(QChar(0)) + QChar(0x1F) + QChar(0x7F))
                                        << QByteArray("\"\\u0000\\u001f\x7F\"");
        QTest::newRow("non-ASCII as UTF-8") << QJsonValue(u"Ёж \u2028 日本"_qs)
                                            << QByteArray("\"\xD0\x81\xD0\xB6 \xE2\x80\xA8 \xE6\x97\xA5\xE6\x9C\xAC\"");
        // Half a surrogate pair has no UTF-8 form, so U+FFFD takes its place.
        QTest::newRow("lone surrogate") << QJsonValue(QString(QChar(0xD800))) << QByteArray("\"\xEF\xBF\xBD\"");
        QTest::newRow("plain slash") << QJsonValue(u"a/b"_qs) << QByteArray("\"a/b\"");
    }

    void encodesValues()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(canonicalJson(value), expected);
    }

    void escapesSlashesWhenAsked()
    {
        // The slash stands in both key and value, since the option must reach both.
        const QJsonObject object{{u"url/key"_qs, u"https://example.org/a"_qs}};
        QCOMPARE(canonicalJson(object, SlashEscaping::Escaped), QByteArray("{\"url\\/key\":\"https:\\/\\/example.org\\/a\"}"));
        QCOMPARE(canonicalJson(object, SlashEscaping::Plain), QByteArray("{\"url/key\":\"https://example.org/a\"}"));
    }

    // The text reads back to the same value and encodes again to the same bytes.
    void roundTripsThroughQtParser_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("mixed") << QByteArray("{\"a\":[1,2.5,-3e-7,\"x\\u0001y\",{\"\\u00e9\":null}],\"b\":9223372036854775807}");
        QTest::newRow("numbers") << QByteArray("[0.1,123456789.125,5e-324,-9007199254740993,1e+300]");
    }

    void roundTripsThroughQtParser()
    {
        QFETCH(QByteArray, json);
        const QJsonValue value = parsed(json);
        const QByteArray once = canonicalJson(value);
        const QJsonValue reread = parsed(once);
        QCOMPARE(reread, value);
        QCOMPARE(canonicalJson(reread), once);
    }
};

TALVOR_TEST_MAIN(CanonicalJsonTest)
#include "tst_canonicaljson.moc"
