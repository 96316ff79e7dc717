#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "platform/bundle/BundleInfo.h"
#include "store/widgetcontract/WidgetCompletion.h"
#include "store/widgetcontract/WidgetContractError.h"
#include "store/widgetcontract/WidgetSnapshot.h"
#include "store/widgetcontract/WidgetTask.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

// The folder the application and its widget share: "~/.local/share/<app group id>/" with the
// snapshot "WidgetTodayV2.json" and the command folder "WidgetCommandsV2". Every file is
// written durably and atomically (mode 0600, in folders made 0700), so a reader in the other
// program sees the old or the new file, never a part.
class WidgetSharedStore {
public:
    static constexpr qint64 maximumSnapshotBytes = 1024 * 1024;
    static constexpr qint64 maximumCommandBytes = 64 * 1024;

    // Over `root` as it is; for callers that resolved the folder themselves.
    explicit WidgetSharedStore(QString root);

    // The shared folder named by the bundle's "TalvorWidgetAppGroup"; none when the key is
    // missing, not a string, empty, still a build variable ("$("), or not a plain folder name
    // (only letters, digits, ".", "-" and "_", and not "." or ".."), or when there is no
    // user data folder. Nothing is created; the temporary files that interrupted writes left
    // in the folder and its command folder are deleted.
    static std::optional<WidgetSharedStore> open(const BundleInfo &bundle = BundleInfo::main());
    static std::optional<QString> appGroupIdentifier(const BundleInfo &bundle);

    const QString &root() const { return m_root; }
    QString snapshotPath() const;
    QString commandsFolder() const;
    QString commandPath(const QUuid &id) const;

    // None when the file is missing, unreadable, larger than maximumSnapshotBytes or does not
    // decode.
    std::optional<WidgetSnapshot> readSnapshot() const;
    Result<void, WidgetContractError> writeSnapshot(const WidgetSnapshot &snapshot) const;

    // The readable command files, oldest request first. Passed over, and never removed: files
    // not ending ".json", unreadable, larger than maximumCommandBytes, not decoding, or named
    // other than their id. Fails only when the command folder exists but cannot be listed.
    Result<QList<WidgetCompletion>, WidgetContractError> pendingCompletions() const;
    // Writes a new command for an open reminder row that has an item identifier; other rows
    // are refused with ValidationMissingMandatoryProperty.
    Result<WidgetCompletion, WidgetContractError> writeCompletion(const WidgetTask &task, Date requestedAt) const;
    // Writes the command over its file (the application's "failed" rewrite).
    Result<void, WidgetContractError> rewriteCompletion(const WidgetCompletion &completion) const;
    // Removes the command's file and syncs the folder; a failed sync fails the removal.
    Result<void, WidgetContractError> removeCompletion(const QUuid &id) const;

private:
    Result<void, WidgetContractError> write(const QString &folder, const QString &path, const QByteArray &bytes) const;

    QString m_root;
};

} // namespace talvor
