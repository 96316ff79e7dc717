#pragma once

#include "core/Result.h"
#include "planning/preview/PreviewReference.h"
#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningRecordCoding.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <optional>

// What the planning import looks up again and again in one state, read once per import value
// and kept right as the import writes records, so that a unit of work with many reminders
// does not decode the whole state for each of them, and one with a single reminder does not
// decode it at all.
namespace talvor::planning_import {

// The identity aliases of a state, with the object references of each alias class. Only the
// identity edges and the objects they name are read: every other object is a class of its
// own, which canonicalID answers without knowing it.
class AliasIndex {
public:
    static Result<AliasIndex, PlanningStoreError> build(const PlanningStoreState &state);

    const IdentityAliases &aliases() const { return m_aliases; }
    QString canonicalID(const QString &reference) const { return m_aliases.canonicalID(reference); }
    // The references of the alias class of `canonical`, itself included.
    QStringList members(const QString &canonical) const;

    // Whether the index stays right after the record just written: false for an identity
    // edge, or an object that an edge names, after which it must be built again.
    bool absorbs(QStringView type, const QString &name) const;

private:
    IdentityAliases m_aliases;
    QHash<QString, QStringList> m_members;
    // Every reference an identity edge of the state names, live or not.
    QSet<QString> m_edgeEnds;
};

// mergedSlotV2 of `reminder` over `state` with the aliases (restore redirects not followed),
// reading only the time blocks of the reminder's alias class: a block is stored under its
// id, "slot2-" or "slot-" + its reminder reference.
Result<std::optional<PlanningSlotV2>, PlanningStoreError>
mergedTimeBlock(const PlanningStoreState &state, const AliasIndex &aliases, const QString &reminder);

// The top-level "referenceID" text of a record payload in canonical form, found without
// decoding the payload; none when the payload does not show it plainly.
std::optional<QString> plainReferenceID(const QByteArray &payload);

// The names of the records of one type that name a planning reference in "referenceID"
// (locators, contact locators, document hints), grouped by that reference; the records are
// decoded, with the canonical check, only when asked for.
template <typename Record> class RecordsByReference {
public:
    // Fails with a record whose reference cannot be read.
    static Result<RecordsByReference, PlanningStoreError> build(const PlanningStoreState &state, QStringView type)
    {
        RecordsByReference index;
        for (const PlanningStoreEntry &entry : state.records) {
            if (entry.type != type)
                continue;
            if (const Result<void, PlanningStoreError> read = index.refresh(entry.name, entry.payload); !read)
                return Failure {read.error()};
        }
        return index;
    }

    // The records of `reference` in `state`, ordered by record name.
    Result<QList<Record>, PlanningStoreError> of(const QString &reference, const PlanningStoreState &state) const
    {
        QStringList names = m_names.value(reference).values();
        std::sort(names.begin(), names.end());
        QList<Record> records;
        for (const QString &name : std::as_const(names)) {
            Result<Record, PlanningStoreError> record = decodeStoredRecord<Record>(state.records.value(name).payload);
            if (!record)
                return Failure {record.error()};
            if (record->referenceID == reference)
                records.append(std::move(record).value());
        }
        return records;
    }

    // Takes in the record just written under `name`.
    Result<void, PlanningStoreError> refresh(const QString &name, const QByteArray &payload)
    {
        std::optional<QString> reference = plainReferenceID(payload);
        if (!reference) {
            Result<Record, PlanningStoreError> record = decodeStoredRecord<Record>(payload);
            if (!record)
                return Failure {record.error()};
            reference = record->referenceID;
        }
        remove(name);
        m_referenceOf.insert(name, *reference);
        m_names[*reference].insert(name);
        return {};
    }

    // Forgets the record under `name`, which is gone or of another type now.
    void remove(const QString &name)
    {
        if (const auto filed = m_referenceOf.constFind(name); filed != m_referenceOf.cend()) {
            m_names[*filed].remove(name);
            m_referenceOf.erase(filed);
        }
    }

private:
    QHash<QString, QSet<QString>> m_names;
    QHash<QString, QString> m_referenceOf;
};

// The candidates an import is given, found by reference, and the events among them by
// external identifier when their occurrence is "single".
struct CandidateIndex {
    QList<PlanningCandidate> candidates;
    QHash<PreviewReference, QList<qsizetype>> byReference;
    QHash<QString, QList<qsizetype>> singleEventsByExternalID;

    static CandidateIndex of(const QList<PlanningCandidate> &candidates);
    void add(PlanningCandidate candidate);
};

// What an import looks up in its state: the bindings by the local item they bind, the calendar
// objects by local calendar, the references that quarantined locators name, and, built on
// first use, the identity aliases and the records that name a reference. The import keeps
// them right as it writes.
struct StateIndexes {
    QHash<PreviewReference, QSet<QString>> bindingsByReference;
    // Local calendar identifier -> its calendar references, ascending by code point.
    QHash<QString, QStringList> calendarReferencesByID;
    QSet<QString> quarantinedLocatorReferences;
    std::optional<AliasIndex> aliases;
    std::optional<RecordsByReference<PlanningLocator>> locators;
    std::optional<RecordsByReference<PlanningExtensions::ContactLocator>> contactLocators;
    std::optional<RecordsByReference<PlanningExtensions::DocumentHint>> documentHints;

    // The eager indexes of `state`; those built on first use are left out.
    static StateIndexes of(const PlanningStoreState &state);
    // Brings indexes right for `before` to what they are for `after`, looking only at the
    // members that differ; an index built on first use that a change cannot be taken into is
    // dropped, to be built again when used.
    void update(const PlanningStoreState &before, const PlanningStoreState &after);
    // The same for an `after` that differs from the state the indexes describe in the members
    // named here alone, whose values there these are (what an import wrote: its entries, its
    // changed bindings and its new calendar bindings); only those members are looked at.
    void updateAt(const QMap<QString, PlanningStoreEntry> &records, const QMap<QString, PlanningCandidate> &bindings,
                  const QMap<QString, QString> &calendarBindings, const PlanningStoreState &after);
    // Takes in the record just written under `name`; fails when an index built on first use
    // cannot read it, and the write fails with it.
    Result<void, PlanningStoreError> written(const QString &name, QStringView type, const QByteArray &payload);
};

} // namespace talvor::planning_import
