/*
 * Checks that the encoder which writes records directly agrees with the generic one, which goes
 * through toJson(), in its bytes as well as its errors. Each case builds a record and hands it to
 * compareEncoders(), so the generic encoder supplies the expected result and few bytes need
 * spelling out here. The records need not be valid, because encoding is tested apart from
 * validation.
 */
#include "planning/records/CanonicalPlanningCodec.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Texts that the canonical form escapes, encodes or replaces.
const QStringList awkwardTexts{
    u""_s, u"a/b"_s, u"\"quoted\" \\ back"_s, u"tab\tline\nfeed\r\b\f"_s, QString(QChar(1)) + u"\u001f"_s,
    u"été Ёж"_s, u"😀 emoji"_s, QString(QChar(0xD800)) + u"lone"_s, u"\u2028\uffff"_s,
};

// Includes both zeros, the smallest and largest positive doubles, and 0.1 + 0.2, which needs 17
// digits to be read back exactly.
const QList<double> awkwardNumbers{0.0, -0.0, 1e-7, 1e21, 123.456, 1800, 2700.5, 5e-324, 1.7976931348623157e308, 0.1 + 0.2, 1e-6, 123456789012345680000.0};

// The canonical bytes the generic encoder gives a record.
template <typename Record>
Result<QByteArray, JsonEncodeError> generic(const Record &record)
{
    return canonicalPlanningJson(QJsonValue(record.toJson()));
}

template <typename Record>
void compareEncoders(const Record &record)
{
    // Success or failure is compared first, so that a value or an error is read only where both
    // results have one. A failed QCOMPARE returns from this helper alone, and the calling loop
    // goes on to its next record.
    const auto direct = encodeCanonical(record);
    const auto expected = generic(record);
    QCOMPARE(bool(direct), bool(expected));
    if (direct)
        QCOMPARE(*direct, *expected);
    else
        QCOMPARE(direct.error(), expected.error());
}

} // namespace

// Records that are written directly, without a QJsonObject, against the generic encoder.
class CanonicalRecordWritingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void directWritingMatchesTheGenericEncoder()
    {
        for (qsizetype i = 0; i < awkwardTexts.size(); ++i) {
            const QString &text = awkwardTexts.at(i);
            // Odd indexes carry a document id and even ones none, so the optional field is met
            // both present and absent.
            compareEncoders(object(text, text, text, i % 2 ? std::optional(text) : std::nullopt));
            PlanningLocator locator = storeLocator(int(i), text, text, text, text);
            locator.locatorType = text;
            locator.payload.occurrence = text;
            locator.revoked = i % 2;
            locator.createdAtMilliseconds = i % 3 ? std::numeric_limits<qint64>::max() : -i;
            compareEncoders(locator);
            PlanningSlot::Revision first = revisionV1(1, {});
            first.timeZone = text;
            // Far below the 1 minute a valid block needs; it tests how the extreme 64-bit integers
            // are written.
            first.durationMinutes = std::numeric_limits<qint64>::min() + i;
            compareEncoders(slotV1({first, revisionV1(2, {1})}, text));
        }
        for (qsizetype i = 0; i < awkwardNumbers.size(); ++i) {
            QList<PlanningSlotV2::Revision> revisions{revisionV2(1, {}, std::nullopt, awkwardNumbers.at(i)),
                                                      revisionV2(2, {1}, -1, -awkwardNumbers.at(i))};
            // There are more numbers than texts, so the index wraps: number 9 is paired with text
            // 0 again.
            revisions.last().timeZone = awkwardTexts.at(i % awkwardTexts.size());
            compareEncoders(slotV2(revisions, awkwardTexts.at(i % awkwardTexts.size())));
        }
        const PlanningStoreState generated = generatedPlanning(60).state;
        for (const PlanningStoreEntry &entry : generated.records) {
            // Of the 60 generated reminders, the seven with i % 9 == 4 have first-version blocks,
            // which leaves 53 to compare here.
            if (entry.type == PlanningRecordTypes::timeBlockV2)
                compareEncoders(*decodeCanonical<PlanningSlotV2>(entry.payload));
        }
    }

    void numbersJsonCannotCarryAreTheEncodersError()
    {
        for (const double number : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
            // JSON has no form for NaN or infinity. The bad number sits in the second revision, so
            // the reported path must carry the right index, not just the field name.
            const PlanningSlotV2 slot = slotV2({revisionV2(1), revisionV2(2, {1}, std::nullopt, number)});
            const auto encoded = encodeCanonical(slot);
            QVERIFY(!encoded);
            QCOMPARE(encoded.error().codingPath, u"revisions[1].durationSeconds"_s);
            compareEncoders(slot);
        }
    }
};

TALVOR_TEST_MAIN(CanonicalRecordWritingTest)
#include "tst_canonicalrecordwriting.moc"
