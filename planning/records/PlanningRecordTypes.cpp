/*
 * Tests the record types one after another and returns a zone name; the last return takes whatever
 * was not matched, so a new type lands there unless it gets a test of its own.
 */
#include "planning/records/PlanningRecordTypes.h"

using namespace Qt::StringLiterals;

namespace talvor {

QString planningZoneName(QStringView recordType)
{
    if (recordType == PlanningRecordTypes::timeBlockV1)
        return u"TalvorTimeBlocksV1"_s;
    if (recordType == PlanningRecordTypes::timeBlockV2)
        return u"TalvorTimeBlocksV2"_s;
    if (recordType == PlanningRecordTypes::object || recordType == PlanningRecordTypes::locator
        || recordType == PlanningRecordTypes::link)
        return u"TalvorRelationshipsV1"_s;
    return u"TalvorPlanningExtensionsV1"_s;
}

} // namespace talvor
