#pragma once

#include <QString>

namespace talvor {

// A failure that has no message of its own: a domain naming the check or the read that
// failed and a small code ("InvalidRestoreURL" 1, "EventKitReadUnavailable" 2). Whoever shows
// it words it; its own description is only the generic text with domain and code.
struct DomainError {
    QString domain;
    int code = 1;

    QString description() const;

    bool operator==(const DomainError &) const = default;
};

} // namespace talvor
