#pragma once

#include <QString>
#include <QStringView>

namespace talvor {

// The record types of the planning records.
namespace PlanningRecordTypes {
inline constexpr QStringView object = u"TalvorObjectV1";
inline constexpr QStringView locator = u"TalvorLocatorV1";
inline constexpr QStringView link = u"TalvorLinkV1";
inline constexpr QStringView timeBlockV1 = u"TalvorTimeBlockV1";
inline constexpr QStringView timeBlockV2 = u"TalvorTimeBlockV2";
inline constexpr QStringView sourceDescriptor = u"TalvorSourceDescriptorV1";
inline constexpr QStringView listOrder = u"TalvorListOrderV1";
inline constexpr QStringView documentRestoreRedirect = u"TalvorDocumentRestoreRedirectV1";
inline constexpr QStringView documentHint = u"TalvorDocumentHintV1";
inline constexpr QStringView contactLocator = u"TalvorContactLocatorV1";
inline constexpr QStringView identityAlias = u"TalvorIdentityAliasV1";
inline constexpr QStringView restoreRedirect = u"TalvorRestoreRedirectV1";
} // namespace PlanningRecordTypes

// The base name of the cloud record zone that holds records of `recordType`: time blocks of
// each version in a zone of their own, objects, locators and links in "TalvorRelationshipsV1",
// every other text in "TalvorPlanningExtensionsV1". Exact, case-sensitive comparison.
QString planningZoneName(QStringView recordType);

} // namespace talvor
