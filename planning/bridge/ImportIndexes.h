#pragma once

#include "core/Result.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/PlanningRecordCoding.h"
#include "planning/store/PlanningReferenceResolution.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What the planning import looks up again and again in one state, read once per import value
// and kept right as the import writes records, so that a unit of work with many reminders
// does not decode the whole state for each of them.
namespace talvor::planning_import {

// The identity aliases of a state, with the object references of each alias class.
class AliasIndex {
public:
    static Result<AliasIndex, PlanningStoreError> build(const PlanningStoreState &state);

    const IdentityAliases &aliases() const { return m_aliases; }
    QString canonicalID(const QString &reference) const { return m_aliases.canonicalID(reference); }
    // The references of the object records whose canonical id is `canonical`.
    QStringList members(const QString &canonical) const { return m_members.value(canonical); }

    // Takes in the record just written; false when the record may change the alias classes
    // (an identity edge, or an object that an edge names), and the index must be built again.
    bool absorb(QStringView type, const QString &name);

private:
    IdentityAliases m_aliases;
    QHash<QString, QStringList> m_members;
    // Every reference an identity edge of the state names, live or not.
    QSet<QString> m_edgeEnds;
};

// The time blocks of a state grouped by the reference their reminder resolves to through the
// aliases (restore redirects not followed), as mergedSlotV2 over the state groups them.
class TimeBlockGroups {
public:
    static Result<TimeBlockGroups, PlanningStoreError> build(const PlanningStoreState &state,
                                                             const IdentityAliases &aliases);

    // mergedSlotV2 of `reminder` over the state, with the aliases given to build.
    Result<std::optional<PlanningSlotV2>, PlanningStoreError> merged(const QString &reminder) const;

    // Takes in the time block just written under `name` in `state`.
    Result<void, PlanningStoreError> refresh(const PlanningStoreState &state, const QString &name);

private:
    // Reads the record `name` of `state` again, dropping what it gave before.
    Result<void, PlanningStoreError> reread(const PlanningStoreState &state, const QString &name);

    ReferenceResolutionInputs m_inputs;
    // Resolved reminder reference -> record name -> its block, re-keyed to the reference.
    QHash<QString, QMap<QString, PlanningSlotV2>> m_blocks;
    // Record name -> the resolved reminder reference its block is filed under.
    QHash<QString, QString> m_reminderOf;
    // First-version blocks, which a second-version block of their reminder hides.
    QStringList m_firstVersionNames;
};

// The records of one type that name a planning reference in "referenceID" (locators, contact
// locators, document hints), decoded with the canonical check and grouped by that reference.
template <typename Record>
class RecordsByReference {
public:
    // Fails with the first record that does not decode.
    static Result<RecordsByReference, PlanningStoreError> build(const PlanningStoreState &state, QStringView type)
    {
        RecordsByReference index;
        for (const PlanningStoreEntry &entry : state.records) {
            if (entry.type != type)
                continue;
            if (const Result<void, PlanningStoreError> read = index.refresh(entry.name, entry.payload); !read)
                return Failure{read.error()};
        }
        return index;
    }

    // The records of `reference`, ordered by record name.
    QList<Record> of(const QString &reference) const { return m_byReference.value(reference).values(); }

    // Takes in the record just written under `name`.
    Result<void, PlanningStoreError> refresh(const QString &name, const QByteArray &payload)
    {
        Result<Record, PlanningStoreError> record = decodeStoredRecord<Record>(payload);
        if (!record)
            return Failure{record.error()};
        if (const auto filed = m_referenceOf.constFind(name); filed != m_referenceOf.cend())
            m_byReference[*filed].remove(name);
        m_referenceOf.insert(name, record->referenceID);
        m_byReference[record->referenceID].insert(name, std::move(record).value());
        return {};
    }

private:
    QHash<QString, QMap<QString, Record>> m_byReference;
    QHash<QString, QString> m_referenceOf;
};

} // namespace talvor::planning_import
