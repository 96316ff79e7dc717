/*
 * Feeds small JSON payloads to JsonObjectReader and checks the values it reads and the errors it
 * records. A payload goes through parseStrictJson, then a reader wraps the value and typed calls
 * fetch members by key. A failed call does not throw: the problem stays in the reader, where
 * error() shows it and result() turns it into a failed Result. Inner plays the nested object, so
 * that error paths can be followed through an array into a member.
 */
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

// Lets the error kind travel through a QtTest data column and back out by QFETCH.
Q_DECLARE_METATYPE(talvor::JsonDecodeError::Kind)

namespace {
// Takes the parsed value without looking for a parse error, so payloads given here must be valid
// strict JSON.
QJsonValue json(const QByteArray &text)
{
    return parseStrictJson(text).value();
}

struct Inner {
    QString name;
    // The path says where `value` sits in the outer payload. Handing it to the reader makes an
    // error here name the full place, not just "name".
    static Result<Inner, JsonDecodeError> fromJson(const QJsonValue &value, const QString &path)
    {
        JsonObjectReader reader(value, path);
        Inner inner;
        inner.name = reader.string("name"_L1);
        return reader.result(inner);
    }
};
} // namespace

class JsonObjectReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsIntegersAsWholeNumbersWithin64Bits_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray("42") << true << qint64(42);
        QTest::newRow("negative") << QByteArray("-7") << true << qint64(-7);
        // What counts is the value, not the spelling: 60.0 and 1e3 are whole numbers although
        // written with a fraction or an exponent.
        QTest::newRow("integral fraction") << QByteArray("60.0") << true << qint64(60);
        QTest::newRow("exponent") << QByteArray("1e3") << true << qint64(1000);
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << true << std::numeric_limits<qint64>::min();
        // This is 2^63, one more than the largest qint64. As a double the two are equal, so a
        // range check made after conversion to double could not tell this row from "int64 max".
        QTest::newRow("above int64") << QByteArray("9223372036854775808") << false << qint64(0);
        QTest::newRow("huge") << QByteArray("1e30") << false << qint64(0);
        QTest::newRow("fraction") << QByteArray("1.5") << false << qint64(0);
    }
    void readsIntegersAsWholeNumbersWithin64Bits()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, reads);
        QFETCH(qint64, expected);
        JsonObjectReader reader(json("{\"n\":" + number + "}"));
        const qint64 value = reader.integer("n"_L1);
        QCOMPARE(!reader.error(), reads);
        // In refused rows `expected` only fills the column, so the value is compared after a
        // successful read only.
        if (reads)
            QCOMPARE(value, expected);
        else
            QCOMPARE(reader.error()->kind, JsonDecodeError::Kind::DataCorrupted);
    }

    void readsUnsignedIntegersFromZeroUp_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("zero") << QByteArray("0") << true << quint64(0);
        // The cast is needed because QtTest wants the streamed type to match the column's quint64.
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true
                                   << quint64(std::numeric_limits<qint64>::max());
        QTest::newRow("minus one") << QByteArray("-1") << false << quint64(0);
        QTest::newRow("fraction") << QByteArray("2.5") << false << quint64(0);
    }
    void readsUnsignedIntegersFromZeroUp()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, reads);
        QFETCH(quint64, expected);
        JsonObjectReader reader(json("{\"n\":" + number + "}"));
        const quint64 value = reader.unsignedInteger("n"_L1);
        QCOMPARE(!reader.error(), reads);
        // Compared for refused rows too: a failed unsigned read must answer 0.
        QCOMPARE(value, expected);
        if (!reads) {
            QCOMPARE(reader.error()->kind, JsonDecodeError::Kind::DataCorrupted);
            QCOMPARE(reader.error()->codingPath, u"n"_s);
        }
    }

    void reportsTheFirstProblemWithItsPlace_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<JsonDecodeError::Kind>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QByteArray(R"({"items":[]})") << JsonDecodeError::Kind::KeyNotFound << u"flag"_s;
        QTest::newRow("null") << QByteArray(R"({"flag":null,"items":[]})") << JsonDecodeError::Kind::ValueNotFound << u"flag"_s;
        QTest::newRow("number for boolean") << QByteArray(R"({"flag":1,"items":[]})") << JsonDecodeError::Kind::TypeMismatch
                                            << u"flag"_s;
        QTest::newRow("string for array") << QByteArray(R"({"flag":true,"items":"x"})")
                                          << JsonDecodeError::Kind::TypeMismatch << u"items"_s;
        // The first element is fine and the second has a number for its name, so the index in the
        // path is 1 and Inner's own member follows it.
        QTest::newRow("nested") << QByteArray(R"({"flag":true,"items":[{"name":"a"},{"name":2}]})")
                                << JsonDecodeError::Kind::TypeMismatch << u"items[1].name"_s;
        // A null element is reported at the element itself, before any of its members.
        QTest::newRow("nested null") << QByteArray(R"({"flag":true,"items":[null]})")
                                     << JsonDecodeError::Kind::ValueNotFound << u"items[0]"_s;
        // The root value itself is wrong, so the path is empty; the later reads of "flag" and
        // "items" must not replace that first error.
        QTest::newRow("not an object") << QByteArray(R"([true])") << JsonDecodeError::Kind::TypeMismatch << QString();
    }
    void reportsTheFirstProblemWithItsPlace()
    {
        QFETCH(QByteArray, payload);
        QFETCH(JsonDecodeError::Kind, kind);
        QFETCH(QString, path);
        JsonObjectReader reader(json(payload));
        // The answers are dropped on purpose, since only the error kept by the reader matters. The
        // 0 given to result() is just a value to return had nothing failed.
        reader.boolean("flag"_L1);
        reader.values<Inner>("items"_L1, Inner::fromJson);
        const auto result = reader.result(0);
        QVERIFY(!result);
        QCOMPARE(result.error().kind, kind);
        QCOMPARE(result.error().codingPath, path);
    }

    void optionalMembersMayBeAbsentOrNullButNotMistyped()
    {
        JsonObjectReader reader(json(R"({"a":null,"c":"x","d":7})"));
        QCOMPARE(reader.optionalString("a"_L1), std::nullopt);
        QCOMPARE(reader.optionalString("b"_L1), std::nullopt);
        QCOMPARE(reader.optionalString("c"_L1), u"x"_s);
        QCOMPARE(reader.optionalInteger("d"_L1), qint64(7));
        QVERIFY(!reader.error());
        // "d" was read as an integer just before, so the key is present and only its type is
        // wrong. The check for no error has to come before this read.
        reader.optionalString("d"_L1);
        QCOMPARE(reader.error()->kind, JsonDecodeError::Kind::TypeMismatch);
    }

    void stringArraysRefuseOtherElements()
    {
        JsonObjectReader good(json(R"({"s":["a","b"]})"));
        QCOMPARE(good.strings("s"_L1), (QStringList{u"a"_s, u"b"_s}));
        JsonObjectReader bad(json(R"({"s":["a",1]})"));
        bad.strings("s"_L1);
        QCOMPARE(bad.error()->codingPath, u"s[1]"_s);
    }
};

TALVOR_TEST_MAIN(JsonObjectReaderTest)
#include "tst_jsonobjectreader.moc"
