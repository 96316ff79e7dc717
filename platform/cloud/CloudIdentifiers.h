#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

namespace talvor {

// A record zone of a database: its name and its owner. Zones of the private database belong
// to the signed-in user, named by `defaultOwnerName`.
struct CloudZoneID {
    static QString defaultOwnerName();

    QString zoneName;
    QString ownerName = defaultOwnerName();

    bool operator==(const CloudZoneID &) const = default;
    bool operator<(const CloudZoneID &other) const;
};

// A record: its name, unique within its zone, and the zone.
struct CloudRecordID {
    QString recordName;
    CloudZoneID zoneID;

    bool operator==(const CloudRecordID &) const = default;
    bool operator<(const CloudRecordID &other) const;
};

size_t qHash(const CloudZoneID &zone, size_t seed = 0) noexcept;
size_t qHash(const CloudRecordID &record, size_t seed = 0) noexcept;

// What a database accepts as names. Record, zone and owner names: 1 to 255 UTF-16 units, no
// control characters; a zone name may not begin with "_" (kept for the system's zones).
// Record types and field keys: 1 to 255 ASCII letters, digits and "_", beginning with a letter.
bool isValidCloudRecordName(QStringView name);
bool isValidCloudZoneName(QStringView name);
bool isValidCloudOwnerName(QStringView name);
bool isValidCloudRecordType(QStringView type);
bool isValidCloudFieldKey(QStringView key);

} // namespace talvor
