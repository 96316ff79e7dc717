#pragma once

#include <QString>

namespace talvor {

// An error of the planning layer that carries its ready-made message: whoever makes one
// stores a text already passed through liveDataMessage, so it is in the interface language
// of the moment it was made.
struct LiveDataError {
    QString message;

    // The message exactly as stored.
    QString description() const { return message; }

    bool operator==(const LiveDataError &) const = default;
};

} // namespace talvor
