#pragma once

#include "store/widgetcontract/WidgetCompletion.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace talvor {

// The widget commands whose reminder was completed but whose file could not be deleted, kept
// in a file of the application's own ({"version": 1, "commands": {"<id>": "<SHA-256 of the
// command>"}}) so that a later run, after a restart too, finishes the deletion instead of
// checking the command again. A file of that id with other content is not one of them. A
// marks file that cannot be read, does not decode or has another version is left as it is:
// the marks then last for this run only, and `problem` says why.
class WidgetPendingDeletions {
public:
    static constexpr qint64 maximumFileBytes = 1024 * 1024;

    // Read at once.
    explicit WidgetPendingDeletions(QString filePath);

    // "widget-pending-deletions.json" in the application data folder.
    static QString defaultFilePath();

    bool contains(const WidgetCompletion &command) const;
    // Each change is written at once; a failed write keeps it for this run and sets `problem`.
    void add(const WidgetCompletion &command);
    void remove(const QUuid &id);
    // Forgets the commands for which `stays` answers false (their file is gone).
    void retainOnly(const std::function<bool(const QUuid &)> &stays);

    const std::optional<QString> &problem() const { return m_problem; }

private:
    static QString digest(const WidgetCompletion &command);
    void load();
    void save();

    const QString m_filePath;
    QHash<QUuid, QString> m_digests;
    std::optional<QString> m_problem;
    bool m_mayWrite = true;
};

} // namespace talvor
