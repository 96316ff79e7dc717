#pragma once

#include "core/DurableFile.h"
#include "links/storage/RecoverableJSONFile.h"
#include "reminders/model/RecoveredReminderDraft.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace talvor::test {

// A draft of `key` written at `updatedAt` seconds.
inline RecoveredReminderDraft draftOf(const QString &key, double updatedAt, const QString &title = QStringLiteral("Call Anna"))
{
    return RecoveredReminderDraft{key, QStringLiteral("list/%1.ics").arg(key), title, QStringLiteral("about the lease"),
                                  Date(updatedAt + 3600), QStringLiteral("Call"), Date(updatedAt)};
}

inline QByteArray draftsFile(const QList<RecoveredReminderDraft> &drafts, const QJsonValue &version = 1)
{
    QJsonArray array;
    for (const RecoveredReminderDraft &draft : drafts)
        array.append(draft.toJson());
    QJsonObject object{{QStringLiteral("drafts"), array}};
    if (!version.isUndefined())
        object.insert(QStringLiteral("version"), version);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A folder for one store's file, its backup and its quarantine, and a durable write that
// counts its calls and can be made to fail.
struct DraftFolder {
    QTemporaryDir folder;
    QString file = folder.filePath(QStringLiteral("reminder-drafts.json"));
    int writes = 0;
    // Writes of the file itself fail (its backup is written).
    bool failWrites = false;

    RecoverableJSONFile::DurableWrite write()
    {
        return [this](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            ++writes;
            if (failWrites && path == file)
                return Failure{FileError{28, QStringLiteral("No space left on device")}};
            return RecoverableJSONFile::writeDurably(bytes, path);
        };
    }

    void put(const QString &path, const QByteArray &bytes) const
    {
        if (!writeFileDurably(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
    }
    QByteArray read(const QString &path) const
    {
        const auto bytes = readWholeFile(path);
        return bytes ? bytes.value() : QByteArray();
    }
    QString backup() const { return RecoverableJSONFile::backupPath(file); }
    int quarantined() const
    {
        return int(QDir(folder.filePath(QStringLiteral("Quarantine"))).entryList(QDir::Files).size());
    }
};

} // namespace talvor::test
