#pragma once

#include <QString>

namespace talvor {

// What went wrong with the defaults file.
enum class DefaultsError {
    // The file exists but could not be read; it is left as it is and never replaced.
    Unreadable,
    // The file could not be decoded; a copy of it was kept and the store started afresh.
    Damaged,
    // The file could not be decoded and no copy of it could be kept; it is never replaced.
    NotPreserved,
    // The file was written by a later version of the program; it is left as it is and
    // changes are not saved for the rest of the run.
    NewerFormat,
    // A change could not be written; it is kept only until the program ends.
    WriteFailed,
};

struct DefaultsProblem {
    DefaultsError error = DefaultsError::WriteFailed;
    // The defaults file.
    QString filePath;
    // Where the damaged file was copied to (Damaged only).
    QString preservedCopyPath;
    // What the file system or the decoder said.
    QString detail;

    // A sentence for the user. This layer sits below the language service, which keeps its own
    // choice here, so the text is English; the interface words it from `error` when it can.
    QString description() const;

    bool operator==(const DefaultsProblem &) const = default;
};

} // namespace talvor
