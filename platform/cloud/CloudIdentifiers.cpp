/*
 * Decides which strings may serve as cloud names, and gives zone and record ids the ordering and
 * hashing that sorted lists and hash containers need. The public validators are thin fronts for
 * two private checks, a loose one for names and a strict ASCII one for record types and field
 * keys.
 */
#include "platform/cloud/CloudIdentifiers.h"

#include <QHash>

#include <tuple>

namespace talvor {
namespace {

constexpr qsizetype maximumNameLength = 255;

// Lengths count UTF-16 units, so a character outside the basic plane uses two of the 255. Spaces
// and non-Latin letters pass.
bool isPlainName(QStringView name)
{
    if (name.isEmpty() || name.size() > maximumNameLength)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Covers both control ranges and DEL: 0x1f and 0x9f are refused, 0x20 and 0xa0 are
        // accepted.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= name.size() || !name[i + 1].isLowSurrogate())
                return false;
            // Steps over the low half just checked; otherwise the next pass would take it for an
            // unpaired surrogate and refuse the name.
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

bool isIdentifier(QStringView text)
{
    if (text.isEmpty() || text.size() > maximumNameLength)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digitOrUnderscore = (c >= u'0' && c <= u'9') || c == u'_';
        // Digits and underscores are allowed from the second character on: "a_1" passes, "1a" and
        // "_a" do not.
        if (!letter && (i == 0 || !digitOrUnderscore))
            return false;
    }
    return true;
}

} // namespace

QString CloudZoneID::defaultOwnerName()
{
    return QStringLiteral("__defaultOwner__");
}

bool CloudZoneID::operator<(const CloudZoneID &other) const
{
    return std::tie(zoneName, ownerName) < std::tie(other.zoneName, other.ownerName);
}

bool CloudRecordID::operator<(const CloudRecordID &other) const
{
    // Sorts by record name before zone, so records of one zone are not kept together.
    return std::tie(recordName, zoneID) < std::tie(other.recordName, other.zoneID);
}

size_t qHash(const CloudZoneID &zone, size_t seed) noexcept
{
    return qHashMulti(seed, zone.zoneName, zone.ownerName);
}

size_t qHash(const CloudRecordID &record, size_t seed) noexcept
{
    return qHashMulti(seed, record.recordName, record.zoneID);
}

bool isValidCloudRecordName(QStringView name)
{
    return isPlainName(name);
}

bool isValidCloudZoneName(QStringView name)
{
    return isPlainName(name) && !name.startsWith(u'_');
}

bool isValidCloudOwnerName(QStringView name)
{
    return isPlainName(name);
}

bool isValidCloudRecordType(QStringView type)
{
    return isIdentifier(type);
}

bool isValidCloudFieldKey(QStringView key)
{
    return isIdentifier(key);
}

} // namespace talvor
