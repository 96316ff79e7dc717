/*
 * Builds the translated text for a widget contract failure. The first three codes have a fixed
 * sentence, while the file-system codes append what the file error said.
 */
#include "store/widgetcontract/WidgetContractError.h"

#include <QCoreApplication>

namespace talvor {
namespace {

QString withDetail(const char *text, const FileError &file)
{
    const QString description = QCoreApplication::translate("WidgetContractError", text);
    // Without a file description the sentence stands alone, with no trailing colon.
    return file.description.isEmpty() ? description : description + QStringLiteral(": ") + file.description;
}

} // namespace

QString WidgetContractError::description() const
{
    switch (code) {
    case Code::FileReadNoSuchFile:
        return QCoreApplication::translate("WidgetContractError", "The task list is not available.");
    case Code::ValidationMissingMandatoryProperty:
        return QCoreApplication::translate("WidgetContractError", "This task cannot be completed here.");
    case Code::UserCancelled:
        return QCoreApplication::translate("WidgetContractError", "Talvor is not ready yet; the task will be completed later.");
    case Code::FolderUnreadable:
        return withDetail("The widget commands cannot be listed", file);
    case Code::FileNotWritten:
        return withDetail("The widget file could not be written", file);
    case Code::FileNotRemoved:
        return withDetail("The widget command could not be removed", file);
    }
    // Reached only if `code` holds a number that is no enumerator. With no default label,
    // compilers can warn when a new code is left out of the switch.
    return {};
}

} // namespace talvor
