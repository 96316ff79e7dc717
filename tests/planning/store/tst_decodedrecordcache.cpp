#include "planning/store/DecodedRecordCache.h"
#include "planning/store/PlanningRecordCoding.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

// A record type of this test alone, so that its shared cache starts empty and no other test's
// payloads count towards its halves.
struct CachedNumber {
    int value = 0;
};
using NumberCache = DecodedRecordCache<CachedNumber>;

QByteArray payloadOf(int number)
{
    return QByteArray::number(number);
}

// Remembers the numbers [first, first + count).
void rememberNumbers(int first, int count)
{
    for (int number = first; number < first + count; ++number)
        NumberCache::shared().remember(payloadOf(number), CachedNumber{number});
}

constexpr int absent = -1;

// The number the cache answers for the payload of `number`, or `absent`.
int found(int number)
{
    const std::optional<CachedNumber> record = NumberCache::shared().find(payloadOf(number));
    return record ? record->value : absent;
}

} // namespace

class DecodedRecordCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The cache holds the payloads used last in two halves: a payload found in the older half
    // comes back to the newer one, and one not looked up while two halves fill is gone.
    void keepsWhatIsUsedAndDropsWhatIsNot()
    {
        constexpr int half = int(NumberCache::capacity);
        rememberNumbers(0, half);
        QCOMPARE(found(0), 0);
        QCOMPARE(found(1), 1);
        // The newer half is full: the next one starts a new half, and 0 and 1 are in the older.
        rememberNumbers(half, 1);
        QCOMPARE(found(half), half);
        // Found in the older half, 0 comes back to the newer one; 1 is not looked up again.
        QCOMPARE(found(0), 0);
        rememberNumbers(half + 1, half - 2);
        // The newer half (half, 0 and what came after) is full again and becomes the older.
        rememberNumbers(2 * half, 1);
        QCOMPARE(found(0), 0);
        QCOMPARE(found(1), absent);
        QCOMPARE(found(2), absent);
        QCOMPARE(found(half + 1), half + 1);
        QCOMPARE(found(2 * half + 1), absent);
    }

    // A stored payload decodes to the same record whether the cache holds it or not, and one
    // that does not decode is never kept: it fails again, and a later good payload is not
    // answered with something else.
    void decodingGoesThroughTheCacheOnlyForGoodPayloads()
    {
        const PlanningObject stored = object(uuid(7), text("reminder"), text("Buy stamps"));
        const QByteArray good = canonical(stored);
        const auto first = decodeStoredRecord<PlanningObject>(good);
        QVERIFY(first);
        QVERIFY(DecodedRecordCache<PlanningObject>::shared().find(good));
        const auto again = decodeStoredRecord<PlanningObject>(good);
        QVERIFY(again);
        QCOMPARE(canonical(*again), good);

        const QByteArray extraKey = QByteArray(good).replace("\"objectType\"", "\"extra\":1,\"objectType\"");
        for (const QByteArray &bad : {QByteArray("{\"schemaVersion\":1"), QByteArray("{}"), extraKey}) {
            QVERIFY2(!decodeStoredRecord<PlanningObject>(bad), bad.constData());
            QVERIFY2(!DecodedRecordCache<PlanningObject>::shared().find(bad), bad.constData());
            QVERIFY2(!decodeStoredRecord<PlanningObject>(bad), bad.constData());
        }
    }
};

TALVOR_TEST_MAIN(DecodedRecordCacheTest)
#include "tst_decodedrecordcache.moc"
