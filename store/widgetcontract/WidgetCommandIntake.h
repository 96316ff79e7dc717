#pragma once

#include "core/Clock.h"
#include "core/Date.h"
#include "store/widgetcontract/WidgetCompletion.h"
#include "store/widgetcontract/WidgetPendingDeletions.h"
#include "store/widgetcontract/WidgetReminderGateway.h"
#include "store/widgetcontract/WidgetSharedStore.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace talvor {

// The application's side of the widget commands: completes the reminder of each pending
// command that still applies and deletes its file, or rewrites the file as failed. A command
// applies only when reminder access is full (before and after the look-up), its age lies in
// [-60 s, 86 400 s), it names an item that is a reminder (else the one reminder with its
// external identifier), the reminder's list is writable, and neither the external identifier
// nor the due signature has changed. A reminder already completed passes the same checks; it
// is not saved again.
//
// One object lives as long as the program. A run (beginRun, then takeIn until no unhandled
// command is left) handles every command at most once. A command whose reminder was completed
// but whose file could not be deleted counts as done, not failed: it is kept in the pending
// deletions, across restarts, and its deletion is tried again at each later intake without
// the checks above.
class WidgetCommandIntake {
public:
    enum class Outcome { Completed, Refused };
    struct Handled {
        QUuid id;
        Outcome outcome = Outcome::Refused;

        bool operator==(const Handled &) const = default;
    };

    static constexpr double earliestAge = -60;
    static constexpr double ageLimit = 86'400;

    // `pendingDeletionsFile` keeps the done commands whose file stayed.
    explicit WidgetCommandIntake(const Clock &clock = Clock::system(),
                                 const QString &pendingDeletionsFile = WidgetPendingDeletions::defaultFilePath());

    // Starts a run: the commands of the last run may be handled again (a failed one never is).
    void beginRun();
    // One pass over the pending commands, oldest first, skipping failed ones and those this
    // run has handled. A listing error counts as no commands.
    QList<Handled> takeIn(const WidgetSharedStore &store, WidgetReminderGateway &gateway);
    // Whether a pending command has come that this run has not handled.
    bool hasUnhandledCommands(const WidgetSharedStore &store) const;
    // Why the pending deletions last for this run only, if they do.
    const std::optional<QString> &pendingDeletionsProblem() const { return m_pendingDeletions.problem(); }

    // Whether a command requested at `requestedAt` may still be carried out at `now`.
    static bool isWithinAgeWindow(Date requestedAt, Date now);

private:
    bool applies(const WidgetCompletion &command, WidgetReminderGateway &gateway,
                 std::optional<WidgetReminderGateway::Reminder> &found) const;
    QList<WidgetCompletion> unhandled(const WidgetSharedStore &store) const;

    const Clock &m_clock;
    QSet<QUuid> m_handled;
    WidgetPendingDeletions m_pendingDeletions;
};

} // namespace talvor
