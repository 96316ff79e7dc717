/*
 * Checks two lookups: the zone that a record type is stored in, and the object type that belongs
 * to each kind of object. The zone table runs one row per record type, while the kinds are
 * compared as one list.
 */
#include "planning/records/PlanningObjectType.h"
#include "planning/records/PlanningRecordTypes.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

class PlanningRecordTypesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordTypesMapToTheirZones_data()
    {
        QTest::addColumn<QString>("recordType");
        QTest::addColumn<QString>("zone");
        QTest::newRow("time blocks v1") << u"TalvorTimeBlockV1"_s << u"TalvorTimeBlocksV1"_s;
        QTest::newRow("time blocks v2") << u"TalvorTimeBlockV2"_s << u"TalvorTimeBlocksV2"_s;
        QTest::newRow("object") << u"TalvorObjectV1"_s << u"TalvorRelationshipsV1"_s;
        QTest::newRow("locator") << u"TalvorLocatorV1"_s << u"TalvorRelationshipsV1"_s;
        QTest::newRow("link") << u"TalvorLinkV1"_s << u"TalvorRelationshipsV1"_s;
        QTest::newRow("list order") << u"TalvorListOrderV1"_s << u"TalvorPlanningExtensionsV1"_s;
        QTest::newRow("identity alias") << u"TalvorIdentityAliasV1"_s << u"TalvorPlanningExtensionsV1"_s;
        // A name that is not exactly a known type, be it empty, in another case or cut short, gets
        // the extensions zone rather than an error.
        QTest::newRow("empty") << QString() << u"TalvorPlanningExtensionsV1"_s;
        QTest::newRow("lower case") << u"talvorlinkv1"_s << u"TalvorPlanningExtensionsV1"_s;
        QTest::newRow("prefix") << u"TalvorTimeBlockV"_s << u"TalvorPlanningExtensionsV1"_s;
    }
    void recordTypesMapToTheirZones()
    {
        QFETCH(QString, recordType);
        QFETCH(QString, zone);
        QCOMPARE(planningZoneName(recordType), zone);
    }

    void kindsMapToTheObjectTypesOfTheirObjects()
    {
        QStringList types;
        for (PreviewObjectKind kind : allPreviewObjectKinds())
            types.append(planningObjectType(kind));
        // The list follows the order of allPreviewObjectKinds(), so this pins the order and number
        // of the kinds too: a new kind fails here until its object type is added.
        QCOMPARE(types, (QStringList{u"reminder"_s, u"event"_s, u"note"_s, u"recording"_s, u"contact"_s, u"project"_s,
                                     u"reminderList"_s}));
    }
};

TALVOR_TEST_MAIN(PlanningRecordTypesTest)
#include "tst_planningrecordtypes.moc"
