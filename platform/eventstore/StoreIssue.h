#pragma once

#include <QString>

namespace talvor {

// A file the store could not read, or reads but will not rewrite.
struct StoreIssue {
    QString path;
    QString problem;
    bool skipped = true;

    bool operator==(const StoreIssue &) const = default;
};

} // namespace talvor
