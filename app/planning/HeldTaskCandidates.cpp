#include "app/planning/HeldTaskCandidates.h"

#include "store/gateway/ProviderClass.h"

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr qsizetype noCandidate = -1;
constexpr qsizetype shared = -2;

std::optional<PlanningCandidate> taskCandidate(const Reminder &reminder)
{
    const QString externalID = reminder.externalIdentifier();
    if (externalID.isEmpty() || !reminder.calendar())
        return std::nullopt;
    static const QString single = u"single"_s;
    const StoreCalendar &list = *reminder.calendar();
    return PlanningCandidate {{PreviewObjectKind::Task, externalID},
                              reminder.title(),
                              list.identifier,
                              externalID,
                              providerClass(list.source.type),
                              single,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt};
}

} // namespace

HeldTaskCandidates::Read HeldTaskCandidates::read(const QList<ReminderPtr> &reminders)
{
    Read read;
    read.candidates.reserve(reminders.size());
    read.places.reserve(reminders.size());
    for (const ReminderPtr &reminder : reminders) {
        std::optional<PlanningCandidate> candidate = taskCandidate(*reminder);
        const QString item = reminder->calendarItemIdentifier();
        read.places.insert(item, read.places.contains(item) ? shared
                                 : candidate                ? read.candidates.size()
                                                            : noCandidate);
        if (candidate)
            read.candidates.append(std::move(*candidate));
    }
    return read;
}

std::optional<QList<PlanningCandidate>> HeldTaskCandidates::at(quint64 revision, AuthorizationStatus access,
                                                               Date now) const
{
    if (!m_held || m_held->revision != revision || m_held->access != access ||
        !(now.secondsSince(m_held->readAt) < m_maximumAgeSeconds))
        return std::nullopt;
    return m_held->read.candidates;
}

void HeldTaskCandidates::hold(quint64 revision, AuthorizationStatus access, Date readAt, Read read)
{
    m_held = Held {revision, access, readAt, std::move(read)};
}

void HeldTaskCandidates::follow(const Reminder &written, quint64 before, quint64 after)
{
    if (!m_held)
        return;
    const auto place = m_held->read.places.constFind(written.calendarItemIdentifier());
    if (m_held->revision != before || after != before + 1 || place == m_held->read.places.cend() || *place == shared) {
        m_held.reset();
        return;
    }
    std::optional<PlanningCandidate> candidate = taskCandidate(written);
    if (*place == noCandidate) {
        if (candidate)
            m_held.reset();
        else
            m_held->revision = after;
        return;
    }
    // A reminder in another list may come elsewhere in the store's order.
    const PlanningCandidate &held = m_held->read.candidates.at(*place);
    if (!candidate || candidate->reference != held.reference || candidate->calendarID != held.calendarID) {
        m_held.reset();
        return;
    }
    m_held->read.candidates[*place] = std::move(*candidate);
    m_held->revision = after;
}

} // namespace talvor
