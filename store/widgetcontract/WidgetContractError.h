#pragma once

#include "core/DurableFile.h"

#include <QString>

namespace talvor {

// A failure of the widget contract. The first three are the errors the original platform's
// intents report; the others carry what the file system said.
struct WidgetContractError {
    enum class Code {
        // No shared folder, no readable snapshot, or no open reminder row to complete.
        FileReadNoSuchFile = 1,
        // A row that cannot be completed: not a reminder, already done, no item identifier.
        ValidationMissingMandatoryProperty,
        // The application is not ready to take the command in; the command file stays.
        UserCancelled,
        // The command folder exists but cannot be listed.
        FolderUnreadable,
        FileNotWritten,
        FileNotRemoved,
    };

    Code code = Code::FileReadNoSuchFile;
    // For the file-system cases.
    FileError file;

    QString description() const;

    bool operator==(const WidgetContractError &) const = default;
};

} // namespace talvor
