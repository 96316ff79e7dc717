#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "planning/bridge/ImportIndexes.h"
#include "links/store/ObjectLink.h"
#include "planning/bridge/LocalPlanningScheduleContext.h"
#include "planning/bridge/PlanningBridgeError.h"
#include "planning/preview/PreviewObjectKind.h"
#include "planning/preview/PreviewReference.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/PlanningLocator.h"
#include "planning/store/PlanningBatchImport.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreEntry.h"
#include "planning/store/PlanningStoreState.h"
#include "planning/store/ScheduleStore.h"
#include "store/deleted/PlanningRecreationReceipt.h"
#include "store/gateway/EventIdentityJournal.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace talvor {

// One unit of local planning work turned into planning records: a journal entry, the legacy
// migration, a re-created item or an edited event identity. A plain value over a copy of the
// planning state; it reads and writes no file. Every record it writes also goes into its
// state, every binding change into the state's bindings, so that later operations of the same
// value see them. The planning bridge hands what it collected (batch) to the planning store,
// which applies it whole under the unit's marker.
//
// Every operation may fail; the value is then partly updated and must be dropped.
class LocalPlanningImport {
public:
    using SyncRecord = ScheduleStore::SyncRecord;

    // `clock` dates the objects and locators made here.
    LocalPlanningImport(PlanningStoreState state, QList<PlanningCandidate> candidates,
                      const Clock &clock = Clock::system());
    // The same with the indexes of `candidates` and `state` made already.
    LocalPlanningImport(PlanningStoreState state, planning_import::CandidateIndex candidates,
                      planning_import::StateIndexes indexes, const Clock &clock = Clock::system());

    const PlanningStoreState &state() const { return m_state; }
    // The indexes of state(), kept right by every write.
    const planning_import::StateIndexes &indexes() const { return m_indexes; }
    // Record name -> the last entry written under it: generation 1, dirty, no system fields.
    const QMap<QString, PlanningStoreEntry> &writtenEntries() const { return m_writtenEntries; }
    // Reference id -> the candidate it is bound to now, for every binding made or changed.
    const QMap<QString, PlanningCandidate> &changedBindings() const { return m_changedBindings; }
    // Reference id -> the candidate it was bound to in the state given, for every binding
    // changed.
    const QMap<QString, PlanningCandidate> &replacedBindings() const { return m_replacedBindings; }
    // Calendar objects made here -> their local calendar identifiers.
    const QMap<QString, QString> &newCalendarBindings() const { return m_newCalendarBindings; }

    // What the planning store applies, under `marker`: the written entries ascending by name,
    // the changed, new calendar and replaced bindings.
    PlanningImportBatch batch(const QString &marker, bool recordsMigration) const;

    // What is left of the import once its batch is made, taken out of it: its indexes, and its
    // state with every member it wrote set back to the value in `given`, the state it was
    // made with. That state equals `given` but lies in maps this import has copied for itself
    // already, so the batch applied to it copies the planning state no second time. The
    // indexes still describe state() as it was before, with the members written.
    struct Leftovers {
        PlanningStoreState state;
        planning_import::StateIndexes indexes;
    };
    Leftovers takeApart(const PlanningStoreState &given);

    // One revision on the time block of every reminder whose row differs between `before`
    // and `after`: the context's prepared history when it has one for the reminder, else a
    // revision derived from the operation. `bindings` names further references of reminders
    // whose blocks are merged in.
    Result<void, PlanningBridgeError> importSchedule(const QList<SyncRecord> &before, const QList<SyncRecord> &after,
                                                     const QString &operationID,
                                                     const QMap<QString, PlanningCandidate> &bindings,
                                                     const LocalPlanningScheduleContext &context);
    // A link record for every link that changed; a link gone is marked deleted.
    Result<void, PlanningBridgeError> importLinks(const QList<ObjectLink> &before, const QList<ObjectLink> &after);
    // One revision of the reminder-list order, under `operationID`, unless it has one already.
    Result<void, PlanningBridgeError> importListOrder(const QStringList &lists, const QString &operationID);
    // The restore redirect of a re-created item; a reminder's time block moves to the new one.
    Result<void, PlanningBridgeError> recordRecreation(const PlanningRecreationReceipt &receipt);
    // Moves every binding of the event before the edit to the event after it, with new locators.
    Result<void, PlanningBridgeError> recordEventEdit(const EventIdentityJournal::Receipt &receipt);

    // The reference id of a local object, with its object record, binding and locators
    // written or brought up to date on the way. A key "cloud:" + id names the reference id.
    Result<QString, PlanningBridgeError> referenceID(PreviewObjectKind kind, const QString &key, const QString &title);
    // The reference id of the calendar object of a local calendar or list, made when missing.
    Result<QString, PlanningBridgeError> calendarReference(const QString &calendarID);

    // PlanningError::IncompatibleRecords when an object of `references`, or any object that
    // is an alias of one, has a quarantined object, time-block or locator record.
    Result<void, PlanningBridgeError> ensureNotQuarantined(const QSet<QString> &references);

    // Checks `record` against what is stored under `name` and writes what the check returns.
    // PlanningError::IncompatibleRecords for a quarantined name.
    template <typename Record>
    Result<void, PlanningBridgeError> writeRecord(const Record &record, const QString &name, QStringView type);

    // Whether a binding's candidate is the event `endpoint` names, bound by its encoded
    // identity or by its external identifier.
    static bool candidateMatchesEndpoint(const PlanningCandidate &candidate,
                                         const EventIdentityJournal::Endpoint &endpoint);
    // Whether `binding` binds the object looked up as `reference` (whose own candidate is
    // `candidate`, if any), directly or as the event of the candidate's external identifier.
    static bool bindingMatches(const PlanningCandidate &binding, const PreviewReference &reference,
                               const std::optional<PlanningCandidate> &candidate);
    // Each id replaced by its alias target, repeats dropped keeping the first.
    static QStringList canonicalOrder(const QStringList &references, const QHash<QString, QString> &aliasMap);

private:
    Result<void, PlanningBridgeError> writePayload(const QByteArray &payload, const QString &name, QStringView type);
    void bind(const QString &reference, const PlanningCandidate &candidate);
    QList<qsizetype> candidatesOf(const PreviewReference &reference) const;

    Result<const planning_import::AliasIndex *, PlanningBridgeError> aliases();
    Result<std::optional<PlanningSlotV2>, PlanningBridgeError> mergedSlot(const QString &reminder);
    Result<planning_import::RecordsByReference<PlanningLocator> *, PlanningBridgeError> locators();
    Result<planning_import::RecordsByReference<PlanningExtensions::ContactLocator> *, PlanningBridgeError>
    contactLocators();
    Result<planning_import::RecordsByReference<PlanningExtensions::DocumentHint> *, PlanningBridgeError>
    documentHints();

    // Steps of referenceID.
    Result<void, PlanningBridgeError> writeCalendarLocator(const QString &reference, PreviewObjectKind kind,
                                                           const PlanningCandidate &candidate);
    Result<void, PlanningBridgeError> writeContactLocator(const QString &reference, const PlanningCandidate &candidate);
    Result<void, PlanningBridgeError> writeDocumentHint(const QString &reference, const QString &key,
                                                        const PlanningCandidate &candidate);
    // Revokes every live locator of `reference`; a quarantined one fails when `refuseQuarantined`.
    Result<void, PlanningBridgeError> revokeLocators(const QList<PlanningLocator> &live, bool refuseQuarantined);
    Result<void, PlanningBridgeError> writeNewLocator(const QString &reference, const QString &entityType,
                                                      const PlanningCandidate &candidate, const QString &container);
    Result<QList<PlanningLocator>, PlanningBridgeError> liveLocators(const QString &reference);

    // Step of recordRecreation: the candidate of one side of the receipt.
    Result<void, PlanningBridgeError> requireReceiptCandidate(const PlanningCandidate &built);
    Result<void, PlanningBridgeError> moveRecreatedBlock(const PlanningRecreationReceipt &receipt, const QString &from,
                                                         const QString &to);
    // Step of importLinks for one link id.
    Result<void, PlanningBridgeError> importLink(const QString &id, const std::optional<ObjectLink> &before,
                                                 const std::optional<ObjectLink> &after);

    PlanningStoreState m_state;
    // Read once per value and kept up to date by the writes.
    planning_import::CandidateIndex m_candidates;
    planning_import::StateIndexes m_indexes;
    const Clock &m_clock;

    QMap<QString, PlanningStoreEntry> m_writtenEntries;
    QMap<QString, PlanningCandidate> m_changedBindings;
    QMap<QString, PlanningCandidate> m_replacedBindings;
    QMap<QString, QString> m_newCalendarBindings;
};

template <typename Record>
Result<void, PlanningBridgeError> LocalPlanningImport::writeRecord(const Record &record, const QString &name,
                                                                 QStringView type)
{
    if (m_state.quarantine.contains(name))
        return Failure {PlanningBridgeError {PlanningStoreError {PlanningError::IncompatibleRecords}}};
    Result<QByteArray, JsonEncodeError> payload = encodeCanonical(record);
    if (!payload)
        return Failure {PlanningBridgeError {PlanningStoreError {payload.error()}}};
    return writePayload(*payload, name, type);
}

} // namespace talvor
