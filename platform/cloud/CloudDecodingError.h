#pragma once

#include <QString>

namespace talvor {

// Bytes a caller kept for the layer that it could not read back.
struct CloudDecodingError {
    enum class Subject {
        // The archived system fields of a record.
        SystemFields,
        // A sync engine's state serialization.
        SyncState,
    };

    Subject subject = Subject::SystemFields;
    // What was wrong, for the record; not translated.
    QString detail;

    // In the interface language, read when asked.
    QString description() const;
};

} // namespace talvor
