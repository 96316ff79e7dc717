/*
 * Checks both forms of isPlanningCloudAvailable: one takes an identifier and an entitlement flag,
 * the other reads them from a BundleInfo. The answer is yes only for two exact identifiers, and
 * only with entitlements present.
 */
#include "planning/preview/PlanningCloudAvailability.h"
#include "platform/bundle/BundleInfo.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>

using namespace talvor;
using namespace Qt::StringLiterals;

class PlanningCloudAvailabilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyTheProgramsOwnIdentifiersWithEntitlements_data()
    {
        QTest::addColumn<std::optional<QString>>("identifier");
        QTest::addColumn<bool>("entitled");
        QTest::addColumn<bool>("available");
        QTest::newRow("release") << std::optional(u"com.ostrelvandrik.Talvor"_s) << true << true;
        QTest::newRow("development") << std::optional(u"com.ostrelvandrik.Talvor.CloudDevelopment"_s) << true << true;
        QTest::newRow("release without entitlements") << std::optional(u"com.ostrelvandrik.Talvor"_s) << false << false;
        // Differs from the accepted development identifier in the case of one letter, so the
        // comparison must be case-sensitive.
        QTest::newRow("development lower-case c") << std::optional(u"com.ostrelvandrik.Talvor.cloudDevelopment"_s) << true << false;
        QTest::newRow("prefix only") << std::optional(u"com.ostrelvandrik.Talv"_s) << true << false;
        // Begins with the whole release identifier, so a startsWith() test would wrongly accept
        // it.
        QTest::newRow("longer") << std::optional(u"com.ostrelvandrik.Talvor.Widget"_s) << true << false;
        QTest::newRow("no identifier") << std::optional<QString>() << true << false;
    }
    void onlyTheProgramsOwnIdentifiersWithEntitlements()
    {
        QFETCH(std::optional<QString>, identifier);
        QFETCH(bool, entitled);
        QFETCH(bool, available);
        QCOMPARE(isPlanningCloudAvailable(identifier, entitled), available);
    }

    void readsTheBundleDictionary()
    {
        // The container listed here has the same text as the dictionary's own container entry
        // below.
        const QJsonObject entitlements{{u"CloudContainerIdentifiers"_s, QJsonArray{u"iCloud.com.ostrelvandrik.Talvor"_s}},
                                       {u"CloudServices"_s, QJsonArray{u"CloudKit"_s}}};
        QJsonObject dictionary{{u"CFBundleIdentifier"_s, u"com.ostrelvandrik.Talvor"_s},
                               {u"TalvorCloudContainerIdentifier"_s, u"iCloud.com.ostrelvandrik.Talvor"_s},
                               {u"Entitlements"_s, entitlements}};
        QVERIFY(isPlanningCloudAvailable(BundleInfo(dictionary)));

        // The identifier stays in place, so the missing entitlements alone turn the answer to no.
        dictionary.remove(u"Entitlements"_s);
        QVERIFY(!isPlanningCloudAvailable(BundleInfo(dictionary)));
        // This asks about the running test program itself and not `dictionary`, so it depends on
        // the bundle information that program carries.
        QVERIFY(isPlanningCloudAvailable(BundleInfo::main()));
    }
};

TALVOR_TEST_MAIN(PlanningCloudAvailabilityTest)
#include "tst_planningcloudavailability.moc"
