#pragma once

#include <QString>

namespace talvor {

// A value that JSON cannot carry (a NaN or an infinite number): the encoder's own error.
struct JsonEncodeError {
    // Where in the value ("revisions[0].durationSeconds").
    QString codingPath;

    // The message shown to the user, in the interface language.
    QString description() const;

    bool operator==(const JsonEncodeError &) const = default;
};

} // namespace talvor
