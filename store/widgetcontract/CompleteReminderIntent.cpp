/*
 * Looks a row up again in the stored snapshot and has the shared store write a completion command
 * for it. The intent holds only two strings, so the row that goes into the command is the
 * snapshot's at the time of the call, not the one the intent was made from. No reminder is changed
 * here.
 */
#include "store/widgetcontract/CompleteReminderIntent.h"

#include "store/widgetcontract/WidgetSharedStore.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {

CompleteReminderIntent::CompleteReminderIntent(QString id, QString occurrence)
    : m_id(std::move(id)), m_occurrence(std::move(occurrence))
{
}

CompleteReminderIntent CompleteReminderIntent::forRow(const WidgetTask &row)
{
    return CompleteReminderIntent(row.id, row.dueSignature.value_or(u"none"_s));
}

Result<WidgetCompletion, WidgetContractError> CompleteReminderIntent::writeCommand(Date now,
                                                                                   const BundleInfo &bundle) const
{
    const WidgetContractError noSuchFile{WidgetContractError::Code::FileReadNoSuchFile, {}};
    const std::optional<WidgetSharedStore> store = WidgetSharedStore::open(bundle);
    const std::optional<WidgetSnapshot> snapshot = store ? store->readSnapshot() : std::nullopt;
    if (!snapshot)
        return Failure{noSuchFile};
    const auto row = std::find_if(snapshot->tasks.begin(), snapshot->tasks.end(), [this](const WidgetTask &task) {
        return task.id == m_id && task.dueSignature == m_occurrence && task.isReminder && !task.done;
    });
    if (row == snapshot->tasks.end())
        return Failure{noSuchFile};
    // A snapshot exists only if the store opened, so `store` holds a value here. The store tests
    // the row again and refuses one without an item identifier, which the search above lets
    // through.
    return store->writeCompletion(*row, now);
}

} // namespace talvor
