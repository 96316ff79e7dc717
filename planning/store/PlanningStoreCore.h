#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "planning/store/PlanningBatchImport.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningDatabase.h"
#include "planning/store/PlanningReferenceCache.h"
#include "planning/store/PlanningSource.h"
#include "planning/store/PlanningStoreEntry.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

// The operations of the planning store, run synchronously: each loads the state, changes a
// copy and saves it once at the end, so that one that fails changes nothing, in memory or on
// disk (unless it says otherwise). PlanningStore runs them one at a time on its worker; tests
// call them directly.
class PlanningStoreCore {
public:
    explicit PlanningStoreCore(QString directory, const Clock &clock = Clock::system());

    PlanningDatabase &database() { return m_database; }
    // Safe to read from any thread.
    quint64 revision() const { return m_database.revision(); }

    Result<PlanningStoreState, PlanningStoreError> load() { return m_database.load(); }
    Result<void, PlanningStoreError> save(const PlanningStoreState &state) { return m_database.save(state); }

    // Applies a batch whole or not at all; a batch whose marker is recorded changes nothing.
    Result<void, PlanningStoreError> applyRecords(const PlanningImportBatch &batch);

    // Binds the store to the cloud account `account` on first use; PlanningError::AccountChanged
    // for another one. A stored block is lifted when it is the incompatible-records message in
    // any interface language and the quarantine holds what caused it; any other block fails
    // with its own text (after a first binding was saved).
    Result<void, PlanningStoreError> bindAccount(const QString &account);
    // The dirty records that may be sent, ascending by name.
    Result<QList<PlanningStoreEntry>, PlanningStoreError> pendingRecords();
    Result<void, PlanningStoreError> markSaved(const QString &name, qint64 generation, const QByteArray &systemFields);
    Result<void, PlanningStoreError> quarantineRecord(const QString &name, const QByteArray &payload);
    // Takes over a fetched record; one that cannot be used is quarantined together with the
    // stored payload of its name, saved, and reported as PlanningError::IncompatibleRecords.
    Result<void, PlanningStoreError> applyFetchedRecord(const QString &name, const QString &type, const QByteArray &payload,
                                                        const QByteArray &systemFields);
    Result<void, PlanningStoreError> mirrorTimeBlocksV1();

    // Whether aliases were recorded (and saved) for objects found to be one local item; the
    // redirects and missing references as the free function takes them.
    Result<bool, PlanningStoreError> aliasExactLocalObjects(const QList<PlanningCandidate> &localCandidates,
                                                            const QHash<QString, QString> &documentRedirects = {},
                                                            const QSet<QString> &missingReferences = {});

    Result<void, PlanningStoreError> registerSources(const QList<PlanningSource> &sources);
    Result<void, PlanningStoreError> saveSourceDescriptor(const QString &calendarReference, const PlanningSource &source);

    Result<void, PlanningStoreError> updateBindings(const QMap<QString, PlanningCandidate> &newBindings,
                                                    const QMap<QString, PlanningCandidate> &previousBindings);
    Result<void, PlanningStoreError> confirmCandidate(const QString &reference, const PlanningCandidate &candidate);

    // A change of the state made by a caller's own function.
    using Change = std::function<Result<bool, PlanningStoreError>(PlanningStoreState &)>;

    // Runs `change` on a copy of the state and saves the copy unless it failed or returned
    // false; returns what it returned.
    Result<bool, PlanningStoreError> modify(const Change &change);

private:
    // The same for a change that always saves.
    Result<void, PlanningStoreError> modifyAndSave(const std::function<Result<void, PlanningStoreError>(PlanningStoreState &)> &change);

    // The maps of the last binding update that changed nothing: a pass asks again with the
    // same projection's bindings over the same held ones, and the answer stands while all
    // three maps are those very ones (a map is never changed while shared).
    struct SettledBindings {
        QMap<QString, PlanningCandidate> held;
        QMap<QString, PlanningCandidate> asked;
        QMap<QString, PlanningCandidate> previous;
    };

    // The last registration of sources that changed nothing, with the state it was worked out
    // over: a pass registers the same sources each time, and the answer stands while the
    // calendar bindings are the same and the records told to differ since are neither
    // calendar objects nor source descriptors.
    struct SettledSources {
        QList<PlanningSource> sources;
        PlanningStoreState state;

        bool holdsFor(const QList<PlanningSource> &asked, const PlanningStoreState &now) const;
    };

    PlanningDatabase m_database;
    PlanningReferenceCache m_references;
    std::optional<SettledBindings> m_settledBindings;
    std::optional<SettledSources> m_settledSources;
    const Clock &m_clock;
};

} // namespace talvor
