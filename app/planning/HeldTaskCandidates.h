#pragma once

#include "core/Date.h"
#include "planning/store/PlanningCandidate.h"
#include "platform/eventstore/Reminder.h"
#include "platform/eventstore/StoreTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The task candidates of every reminder as the calendar store answered at one of its revisions,
// kept so that a pass at that revision reads no reminder again: what the store answered at a
// revision stays its answer while the revision stays. An edit the program wrote as the store's
// only change moves them on to the next revision by that one reminder, in its place. A store
// that cannot watch a folder tells of no change there, so they are read whole again after
// `maximumAgeSeconds`.
class HeldTaskCandidates {
public:
    // What a task candidate is made of: a reminder with an external identifier and a list has
    // one, that identifier as its key, with its title, its list and the list's provider class.
    struct Task {
        QString externalID;
        QString title;
        QString listID;
        QString providerClass;

        PlanningCandidate candidate() const;
        bool operator==(const Task &) const = default;
    };
    // The tasks of some reminders, in their order.
    struct Read {
        QList<Task> tasks;

        QList<PlanningCandidate> candidates() const;
    };
    static Read read(const QList<ReminderPtr> &reminders);

    explicit HeldTaskCandidates(double maximumAgeSeconds) : m_maximumAgeSeconds(maximumAgeSeconds) {}

    // The tasks held for the store at `revision` under `access`, `now` (shared with the held
    // ones); none when they were read at another revision, under another access, or too long
    // ago.
    std::optional<Read> at(quint64 revision, AuthorizationStatus access, Date now) const;
    // Holds `read`, of the store's every reminder at `revision` under `access`, read whole at
    // `readAt`.
    void hold(quint64 revision, AuthorizationStatus access, Date readAt, Read read);
    // `written` is what the store holds of one reminder after a write of the program's own that
    // took the store from `before` to `after`. Held for `before`, the candidates take its
    // candidate in its place and stand for `after`; whatever else (another revision, a step of
    // more than one change, a reminder not held or held twice, one that loses its candidate or
    // moves to another list) drops them, and the next pass reads the reminders whole.
    void follow(const Reminder &written, quint64 before, quint64 after);

private:
    struct Held {
        quint64 revision = 0;
        AuthorizationStatus access = AuthorizationStatus::NotDetermined;
        Date readAt;
        Read read;
    };

    double m_maximumAgeSeconds;
    std::optional<Held> m_held;
};

} // namespace talvor
