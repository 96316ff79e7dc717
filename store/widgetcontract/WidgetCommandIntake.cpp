/*
 * Carries out pending widget commands through the reminder gateway and settles the file of each. A
 * pass first drops pending deletions whose file is gone. Then it takes each unhandled command: one
 * already marked as done only has its file deleted, the others are checked and then completed and
 * deleted, or rewritten as failed. Two memories prevent repeats: the set of handled ids, which
 * lasts until beginRun clears it, and the pending deletions, which can outlast the program.
 */
#include "store/widgetcontract/WidgetCommandIntake.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <tuple>

namespace talvor {
namespace {

// Whether anything, even a dangling link, is at `path`.
bool somethingAt(const QString &path)
{
    struct stat status {};
    // lstat looks at the link itself. An error other than ENOENT, such as a denied folder, counts
    // as something being there, so a doubtful case does not drop a mark.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 || errno != ENOENT;
}

} // namespace

WidgetCommandIntake::WidgetCommandIntake(const Clock &clock, const QString &pendingDeletionsFile)
    : m_clock(clock), m_pendingDeletions(pendingDeletionsFile)
{
}

void WidgetCommandIntake::beginRun()
{
    m_handled.clear();
}

QList<WidgetCommandIntake::Handled> WidgetCommandIntake::takeIn(const WidgetSharedStore &store,
                                                                WidgetReminderGateway &gateway)
{
    m_pendingDeletions.retainOnly([&store](const QUuid &id) { return somethingAt(store.commandPath(id)); });
    QList<Handled> handled;
    for (const WidgetCompletion &command : unhandled(store)) {
        // Entered before the outcome is known, so a command whose file can be neither deleted nor
        // marked is not taken again in this run.
        m_handled.insert(command.id);
        if (m_pendingDeletions.contains(command)) {
            if (store.removeCompletion(command.id))
                m_pendingDeletions.remove(command.id);
            handled.append({command.id, Outcome::Completed});
            continue;
        }

        std::optional<WidgetReminderGateway::Reminder> reminder;
        // `applies` must come first: it fills `reminder`, which holds a value whenever the result
        // is true.
        const bool done = applies(command, gateway, reminder)
            && (reminder->completed || gateway.completeReminder(reminder->calendarItemIdentifier).hasValue());
        if (!done) {
            WidgetCompletion failed = command;
            failed.failed = true;
            // A mark that cannot be written leaves the command to be checked again next time.
            std::ignore = store.rewriteCompletion(failed);
            handled.append({command.id, Outcome::Refused});
            continue;
        }
        // The reminder is done whatever happens to the file; a file left behind is deleted later.
        if (!store.removeCompletion(command.id))
            m_pendingDeletions.add(command);
        handled.append({command.id, Outcome::Completed});
    }
    return handled;
}

bool WidgetCommandIntake::hasUnhandledCommands(const WidgetSharedStore &store) const
{
    return !unhandled(store).isEmpty();
}

bool WidgetCommandIntake::isWithinAgeWindow(Date requestedAt, Date now)
{
    // The age is negative for a request dated ahead of this clock: 30 s ahead gives -30 and
    // passes, 61 s ahead does not. At exactly 86 400 s the command is too old.
    const double age = now.secondsSince(requestedAt);
    return age >= earliestAge && age < ageLimit;
}

bool WidgetCommandIntake::applies(const WidgetCompletion &command, WidgetReminderGateway &gateway,
                                  std::optional<WidgetReminderGateway::Reminder> &found) const
{
    const WidgetTask &task = command.task;
    if (!gateway.hasFullReminderAccess() || !isWithinAgeWindow(command.requestedAt, m_clock.now()) || !task.itemIdentifier
        || task.itemIdentifier->isEmpty())
        return false;
    found = gateway.reminder(*task.itemIdentifier);
    // An external identifier that matches no reminder, or several, leaves `found` empty and the
    // command is refused, since nothing tells which one was meant.
    if (!found && task.externalIdentifier) {
        const QList<WidgetReminderGateway::Reminder> matches = gateway.remindersWithExternalIdentifier(*task.externalIdentifier);
        if (matches.size() == 1)
            found = matches.first();
    }
    if (!found || !gateway.hasFullReminderAccess() || !found->listIsWritable)
        return false;
    if (task.externalIdentifier && found->externalIdentifier != task.externalIdentifier)
        return false;
    return task.dueSignature == found->dueSignature;
}

QList<WidgetCompletion> WidgetCommandIntake::unhandled(const WidgetSharedStore &store) const
{
    const Result<QList<WidgetCompletion>, WidgetContractError> pending = store.pendingCompletions();
    if (!pending)
        return {};
    QList<WidgetCompletion> commands;
    for (const WidgetCompletion &command : *pending) {
        if (!command.failed && !m_handled.contains(command.id))
            commands.append(command);
    }
    return commands;
}

} // namespace talvor
