/*
 * Checks how a speech segment is written to JSON and read back, and how seconds become a label.
 * The round trip starts from one fixed segment, changes its features and compares whole values.
 * Decoding and labels are table-driven: Qt Test runs the check once for each row of the _data slot
 * that shares its name.
 */
#include "audio/speech/TranscriptionSegment.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// Two separate calls give equal values, fixed id included, so a test can compare a decoded segment
// with a fresh one.
TranscriptionSegment segment()
{
    return {QUuid::fromString(u"0E7A8A4C-2B7D-4C1E-9D3F-5A6B7C8D9E0F"_s), u"Привет"_s, 1.5, 3.25, u""_s, std::nullopt};
}

QJsonObject parsed(const QByteArray &json)
{
    // Text that does not parse gives an empty object, so a row meant to be refused has to stay
    // well-formed JSON to reach the rule it tests.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TranscriptionSegmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void featuresAreWrittenOnlyWhenPresent()
    {
        const QJsonObject json = segment().toJson();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and exact: a
        // features key here would fail.
        QCOMPARE(json.keys(), (QStringList{u"endTime"_s, u"id"_s, u"speakerLabel"_s, u"startTime"_s, u"text"_s}));
        QCOMPARE(TranscriptionSegment::fromJson(json).value(), segment());

        TranscriptionSegment withFeatures = segment();
        withFeatures.features = QList<float>{0.25f, -1.0f, 0.5f, 2.0f};
        QCOMPARE(TranscriptionSegment::fromJson(withFeatures.toJson()).value(), withFeatures);
        // Empty features are not absent features.
        TranscriptionSegment empty = segment();
        empty.features = QList<float>{};
        QVERIFY(empty != segment());
        QCOMPARE(TranscriptionSegment::fromJson(empty.toJson()).value(), empty);
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        const QByteArray base = R"("id":"0E7A8A4C-2B7D-4C1E-9D3F-5A6B7C8D9E0F","text":"a","startTime":0,"endTime":1)";
        QTest::newRow("null features") << "{" + base + R"(,"speakerLabel":"S1","features":null})" << true;
        QTest::newRow("no label") << "{" + base + "}" << false;
        QTest::newRow("label of another type") << "{" + base + R"(,"speakerLabel":1})" << false;
        QTest::newRow("features not numbers") << "{" + base + R"(,"speakerLabel":"","features":["x"]})" << false;
        QTest::newRow("unknown keys ignored") << "{" + base + R"(,"speakerLabel":"","confidence":0.9})" << true;
    }

    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QCOMPARE(bool(TranscriptionSegment::fromJson(parsed(json))), valid);
    }

    void minutesAndSeconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0.0 << u"00:00"_s;
        // Fractions are cut, not rounded, so 59.99 stays below a minute.
        QTest::newRow("59.99") << 59.99 << u"00:59"_s;
        QTest::newRow("60") << 60.0 << u"01:00"_s;
        QTest::newRow("605.5") << 605.5 << u"10:05"_s;
        // Minutes are not carried into hours: 7325 s is 122 x 60 + 5, hence 122:05.
        QTest::newRow("3600") << 3600.0 << u"60:00"_s;
        QTest::newRow("7325") << 7325.0 << u"122:05"_s;
    }

    void minutesAndSeconds()
    {
        QFETCH(double, seconds);
        QFETCH(QString, label);
        QCOMPARE(formatMinutesSeconds(seconds), label);
    }
};

TALVOR_TEST_MAIN(TranscriptionSegmentTest)
#include "tst_transcriptionsegment.moc"
