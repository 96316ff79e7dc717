#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace talvor {

// A storage problem as a store reports it. A plain value, safe to copy between threads.
struct LocalStoreIssue {
    // What happened, in English.
    QString message;
    // The file the message is about (a quarantine copy, a backup or the file itself);
    // absent when no file is concerned.
    std::optional<QString> path;
    // The store that owns the file must stop writing it.
    bool blocksWrites = false;

    bool operator==(const LocalStoreIssue &) const = default;
};

} // namespace talvor

Q_DECLARE_METATYPE(talvor::LocalStoreIssue)
