#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "platform/bundle/BundleInfo.h"
#include "store/widgetcontract/WidgetCompletion.h"
#include "store/widgetcontract/WidgetContractError.h"
#include "store/widgetcontract/WidgetTask.h"

#include <QString>

namespace talvor {

// The widget's "Complete task" action on one row, named by its id and its occurrence (the
// row's due signature, "none" for a row without one). `writeCommand` is the part both
// programs share: it finds the open reminder row in the snapshot and writes its command.
// Each program then hands the command over its own way (the widget program signals
// "CommandPosted"; the application runs its command intake, or fails with UserCancelled while
// it has none) and asks for the timelines to be reloaded.
class CompleteReminderIntent {
public:
    CompleteReminderIntent(QString id, QString occurrence);

    // The intent for `row`, as the widget's completion button makes it.
    static CompleteReminderIntent forRow(const WidgetTask &row);

    const QString &id() const { return m_id; }
    const QString &occurrence() const { return m_occurrence; }

    // FileReadNoSuchFile without a shared folder, without a readable snapshot, or when no row
    // has this id and occurrence as an open reminder; otherwise what writing the command gives.
    Result<WidgetCompletion, WidgetContractError> writeCommand(Date now,
                                                               const BundleInfo &bundle = BundleInfo::main()) const;

private:
    QString m_id;
    QString m_occurrence;
};

} // namespace talvor
