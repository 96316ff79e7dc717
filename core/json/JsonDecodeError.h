#pragma once

#include <QString>

namespace talvor {

// Why a JSON payload did not decode into a typed value: the decoder's own error, which the
// planning layer passes on unchanged.
struct JsonDecodeError {
    enum class Kind {
        // Not JSON, or a value of the right JSON type that the type cannot hold.
        DataCorrupted,
        // A required key is missing.
        KeyNotFound,
        // A required value is null.
        ValueNotFound,
        // A value has another JSON type than the one expected.
        TypeMismatch,
    };

    Kind kind = Kind::DataCorrupted;
    // Where in the payload, as keys and indexes ("revisions[1].parents"); empty for the
    // payload itself.
    QString codingPath;
    // What went wrong, for diagnostics; not shown to the user.
    QString detail;

    // The message shown to the user, in the interface language.
    QString description() const;

    bool operator==(const JsonDecodeError &) const = default;
};

} // namespace talvor
