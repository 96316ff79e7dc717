#pragma once

#include "planning/preview/PreviewObjectKind.h"
#include "planning/preview/PreviewReference.h"
#include "planning/records/ContactLocator.h"
#include "planning/records/PlanningLocator.h"
#include "planning/store/PlanningCandidate.h"

#include <QHash>
#include <QList>
#include <QString>

namespace talvor {

// The local candidates of one projection, hashed by what planning objects look them up by.
// Every lookup gives the positions of the matching candidates in the list, ascending: the
// same candidates in the same order as a scan of the whole list.
class LocalCandidateIndex {
public:
    // `candidates` must outlive the index.
    explicit LocalCandidateIndex(const QList<PlanningCandidate> &candidates);

    const PlanningCandidate &at(qsizetype position) const { return m_candidates.at(position); }

    // Candidates equal to `binding` in reference, calendar, external id, provider class and
    // occurrence (absent equals absent only).
    QList<qsizetype> matchingBinding(const PlanningCandidate &binding) const;
    // Candidates of `kind` in the local calendar `calendarID` with the locator payload's
    // external id, provider class and occurrence.
    QList<qsizetype> matchingLocator(PreviewObjectKind kind, const QString &calendarID,
                                     const PlanningLocator::Payload &payload) const;
    // Note candidates whose key is `key`.
    QList<qsizetype> notesWithKey(const QString &key) const;
    // Person candidates with the locator's e-mail address and phone number, each where the
    // locator has one.
    QList<qsizetype> matchingContact(const PlanningExtensions::ContactLocator &locator) const;
    // How many candidates have `reference`.
    qsizetype countWithReference(const PreviewReference &reference) const;

private:
    struct ItemKey {
        PreviewObjectKind kind;
        QString calendarID;
        QString externalID;

        bool operator==(const ItemKey &) const = default;
    };
    friend size_t qHash(const ItemKey &key, size_t seed) { return qHashMulti(seed, key.kind, key.calendarID, key.externalID); }

    template <typename Keep>
    QList<qsizetype> filtered(const QList<qsizetype> &positions, Keep keep) const;

    const QList<PlanningCandidate> &m_candidates;
    QHash<PreviewReference, QList<qsizetype>> m_byReference;
    QHash<ItemKey, QList<qsizetype>> m_byItem;
    QHash<QString, QList<qsizetype>> m_personsByEmail;
    QHash<QString, QList<qsizetype>> m_personsByPhone;
};

} // namespace talvor
