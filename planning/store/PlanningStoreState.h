#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreEntry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// The whole planning state the planning store persists: every planning record, the local
// items planning objects are bound to, the records set aside, and the bookkeeping of cloud
// sync. A plain value; copies share their data until one of them changes.
struct PlanningStoreState {
    // 1 and 2 are read; the state in memory always carries 2.
    qint64 version = 2;
    // The cloud account the store is bound to.
    std::optional<QString> account;
    // Record name -> record.
    QMap<QString, PlanningStoreEntry> records;
    // Planning object reference id -> the local item it is bound to.
    QMap<QString, PlanningCandidate> bindings;
    // Calendar reference id -> the local calendar or list identifier.
    QMap<QString, QString> calendarBindings;
    // The cloud sync engine's serialized state.
    std::optional<QByteArray> engineState;
    // The import marker of the batch that completed the migration of legacy planning data.
    std::optional<QString> migrationDigest;
    // Record name -> raw payloads set aside, in the order they came.
    QMap<QString, QList<QByteArray>> quarantine;
    // A message that stops cloud sync while present.
    std::optional<QString> blockedReason;
    // Names of the cloud record zones already prepared.
    QSet<QString> knownZones;
    // Markers of the batch imports already applied; absent until the first import.
    std::optional<QSet<QString>> importMarkers;

    // Version 2 and everything else empty or absent.
    static PlanningStoreState empty() { return {}; }

    // Writes a record: an equal payload changes nothing; another payload replaces the stored
    // one, one generation higher and dirty, keeping the name, type and system fields; a new
    // name gets a new dirty entry at generation 1 without system fields.
    void upsertRecord(const QString &name, QStringView type, const QByteArray &payload);

    // The entry's payload when `name` holds one.
    std::optional<QByteArray> storedPayload(const QString &name) const;

    // The canonical JSON of the state: compact, keys sorted by code point, bytes as Base64,
    // sets as sorted arrays, absent optional fields left out.
    QByteArray canonicalJson() const;
    // Reads a state document; a missing required key, a value of the wrong type or an entry
    // whose name differs from its key fails. The version is not checked here.
    static Result<PlanningStoreState, JsonDecodeError> fromCanonicalJson(const QByteArray &document);

    // The collections that grow with the planning data, in the order of their JSON keys.
    // The planning database keeps each of their members apart from the rest of the state.
    enum class Collection { Bindings, CalendarBindings, ImportMarkers, Quarantine, Records };
    static constexpr Collection collections[] = {Collection::Bindings, Collection::CalendarBindings,
                                                 Collection::ImportMarkers, Collection::Quarantine, Collection::Records};
    // The collection's key in the state's JSON.
    static QStringView jsonKey(Collection collection);
    static std::optional<Collection> collectionWithKey(QStringView key);

    // The state without the members of its collections; import markers present stay present,
    // as an empty set.
    PlanningStoreState withoutMembers() const;
    // The canonical JSON of member `key` of `collection`, as canonicalJson writes it within the
    // collection; an import marker, which has no value, gives empty bytes.
    QByteArray memberJson(Collection collection, const QString &key) const;
    // Adds a member that memberJson wrote, by the rules of fromCanonicalJson; a record whose
    // name differs from `key` fails, and an import marker makes the markers present.
    Result<void, JsonDecodeError> readMember(Collection collection, const QString &key, const QByteArray &json);

    // Field by field; maps and sets as maps and sets, bytes by content.
    bool operator==(const PlanningStoreState &) const = default;
};

} // namespace talvor
