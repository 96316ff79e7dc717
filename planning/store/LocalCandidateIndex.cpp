/*
 * Answers lookups over a candidate list through hashes from keys to positions, which the
 * constructor fills in one pass. A lookup takes the position list of its key and, where the key
 * does not cover all conditions, narrows it by looking at the candidates themselves. Positions
 * index the list held by reference, so the list must not change while the index is in use.
 */
#include "planning/store/LocalCandidateIndex.h"

namespace talvor {

LocalCandidateIndex::LocalCandidateIndex(const QList<PlanningCandidate> &candidates) : m_candidates(candidates)
{
    // Appending while i grows is what keeps the position lists ascending; no lookup sorts.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const PlanningCandidate &candidate = candidates.at(i);
        m_byReference[candidate.reference].append(i);
        // A candidate lacking either id cannot be found by a locator, but still by its reference.
        if (candidate.calendarID && candidate.externalID)
            m_byItem[ItemKey{candidate.reference.kind, *candidate.calendarID, *candidate.externalID}].append(i);
        if (candidate.reference.kind == PreviewObjectKind::Person) {
            if (candidate.contactEmail)
                m_personsByEmail[*candidate.contactEmail].append(i);
            if (candidate.contactPhone)
                m_personsByPhone[*candidate.contactPhone].append(i);
        }
    }
}

template <typename Keep>
QList<qsizetype> LocalCandidateIndex::filtered(const QList<qsizetype> &positions, Keep keep) const
{
    QList<qsizetype> kept;
    for (const qsizetype position : positions) {
        if (keep(m_candidates.at(position)))
            kept.append(position);
    }
    return kept;
}

QList<qsizetype> LocalCandidateIndex::matchingBinding(const PlanningCandidate &binding) const
{
    return filtered(m_byReference.value(binding.reference), [&binding](const PlanningCandidate &candidate) {
        return candidate.calendarID == binding.calendarID && candidate.externalID == binding.externalID
               && candidate.providerClass == binding.providerClass && candidate.occurrence == binding.occurrence;
    });
}

QList<qsizetype> LocalCandidateIndex::matchingLocator(PreviewObjectKind kind, const QString &calendarID,
                                                      const PlanningLocator::Payload &payload) const
{
    return filtered(m_byItem.value(ItemKey{kind, calendarID, payload.externalID}), [&payload](const PlanningCandidate &candidate) {
        return candidate.providerClass == payload.providerClass && candidate.occurrence == payload.occurrence;
    });
}

QList<qsizetype> LocalCandidateIndex::notesWithKey(const QString &key) const
{
    return m_byReference.value(PreviewReference{PreviewObjectKind::Note, key});
}

QList<qsizetype> LocalCandidateIndex::matchingContact(const PlanningExtensions::ContactLocator &locator) const
{
    // An e-mail address is the key when there is one, and the phone number then only filters: a
    // candidate without a phone does not match a locator that has one. A locator with neither
    // matches nobody, not everybody.
    if (locator.email)
        return filtered(m_personsByEmail.value(*locator.email), [&locator](const PlanningCandidate &candidate) {
            return !locator.phone || candidate.contactPhone == locator.phone;
        });
    if (locator.phone)
        return m_personsByPhone.value(*locator.phone);
    return {};
}

qsizetype LocalCandidateIndex::countWithReference(const PreviewReference &reference) const
{
    return m_byReference.value(reference).size();
}

} // namespace talvor
