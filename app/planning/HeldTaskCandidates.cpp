/*
 * Turns reminders into task candidates and keeps the last whole read, so that it can be handed out
 * again while revision, access and age still fit. A whole read comes from read() and is stored by
 * hold(); at() then answers from m_held, and follow() either swaps one task and advances the
 * revision or empties m_held. An empty m_held is the normal state before the first hold() and
 * after a change that cannot be followed, and makes at() answer none.
 */
#include "app/planning/HeldTaskCandidates.h"

#include "store/gateway/ProviderClass.h"

namespace talvor {
namespace {

std::optional<HeldTaskCandidates::Task> taskOf(const Reminder &reminder)
{
    QString externalID = reminder.externalIdentifier();
    if (externalID.isEmpty() || !reminder.calendar())
        return std::nullopt;
    const StoreCalendar &list = *reminder.calendar();
    return HeldTaskCandidates::Task {std::move(externalID), reminder.title(), list.identifier,
                                     providerClass(list.source.type)};
}

} // namespace

PlanningCandidate HeldTaskCandidates::Task::candidate() const
{
    return {{PreviewObjectKind::Task, externalID},
            title,
            listID,
            externalID,
            providerClass,
            PlanningCandidate::singleOccurrence,
            std::nullopt,
            std::nullopt,
            std::nullopt};
}

QList<PlanningCandidate> HeldTaskCandidates::Read::candidates() const
{
    QList<PlanningCandidate> candidates;
    candidates.reserve(tasks.size());
    for (const Task &task : tasks)
        candidates.append(task.candidate());
    return candidates;
}

HeldTaskCandidates::Read HeldTaskCandidates::read(const QList<ReminderPtr> &reminders)
{
    Read read;
    read.tasks.reserve(reminders.size());
    for (const ReminderPtr &reminder : reminders) {
        if (std::optional<Task> task = taskOf(*reminder))
            read.tasks.append(std::move(*task));
    }
    return read;
}

std::optional<HeldTaskCandidates::Read> HeldTaskCandidates::at(quint64 revision, AuthorizationStatus access,
                                                               Date now) const
{
    // The age limit is strict: with a maximum of 60 seconds, a read 59 seconds old is still served
    // and one exactly 60 seconds old is not.
    if (!m_held || m_held->revision != revision || m_held->access != access ||
        !(now.secondsSince(m_held->readAt) < m_maximumAgeSeconds))
        return std::nullopt;
    return m_held->read;
}

void HeldTaskCandidates::hold(quint64 revision, AuthorizationStatus access, Date readAt, Read read)
{
    m_held = Held {revision, access, readAt, std::move(read)};
}

void HeldTaskCandidates::follow(const Reminder &written, quint64 before, quint64 after)
{
    if (!m_held)
        return;
    std::optional<Task> task = taskOf(written);
    QList<Task> &tasks = m_held->read.tasks;
    // The one place of its key; a scan of the held keys costs less than an index of them would
    // keep.
    qsizetype place = -1;
    // Doubles as the loop condition: without a candidate the scan never starts, and a second match
    // ends it. With held keys A, B, A and a written A, i = 0 sets place to 0, and i = 2 finds
    // place already set and clears this flag.
    bool once = task.has_value();
    for (qsizetype i = 0; once && i < tasks.size(); ++i) {
        if (tasks.at(i).externalID != task->externalID)
            continue;
        once = place < 0;
        place = i;
    }
    // A reminder in another list may come elsewhere in the store's order.
    if (m_held->revision != before || after != before + 1 || !once || place < 0 ||
        task->listID != tasks.at(place).listID) {
        m_held.reset();
        return;
    }
    // Detaches the list when a Read handed out by at() still shares it, so that earlier answer
    // keeps the old task.
    Task &held = tasks[place];
    // The key keeps sharing the held text.
    task->externalID = held.externalID;
    held = std::move(*task);
    // readAt is left as it was, so edits followed one by one do not put off the next whole read.
    m_held->revision = after;
}

} // namespace talvor
