/*
 * Manages the files that the widget and the application exchange: one snapshot, and a folder with
 * one file for each completion command. `open` derives the root from the bundle's group name, so
 * programs with the same group and data folder reach the same files. Reading creates nothing; the
 * folders are made when something is written. The store holds only the root path, so each call
 * works from what is on disk at that moment, and the other program may change it between two
 * calls.
 */
#include "store/widgetcontract/WidgetSharedStore.h"

#include "core/BoundedFileRead.h"
#include "core/Clock.h"
#include "core/DurableFile.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString snapshotFileName = u"WidgetTodayV2.json"_s;
const QString commandsFolderName = u"WidgetCommandsV2"_s;

// Accepts a single path component of ASCII letters, digits, '.', '-' and '_'. A slash fails, so
// the name cannot lead into another folder; "." and ".." would pass the character test and are
// refused by name. An empty name passes, so the caller tests for that itself.
bool isPlainFolderName(const QString &name)
{
    if (name == u"." || name == u"..")
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'-' || c == u'_';
    });
}

FileError errnoError(const QString &what)
{
    // Copied before the calls below can change errno, so the number and the text describe the same
    // failure.
    const int code = errno;
    return FileError{code, what + u": "_s + QString::fromLocal8Bit(std::strerror(code))};
}

// The names in `folder`; none when it cannot be listed, an empty list when it does not exist.
Result<QStringList, FileError> listFolder(const QString &folder)
{
    DIR *directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory) {
        if (errno == ENOENT)
            return QStringList();
        return Failure{errnoError(u"Cannot list "_s + folder)};
    }
    QStringList names;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared first.
    errno = 0;
    while (const dirent *entry = ::readdir(directory))
        names.append(QFile::decodeName(entry->d_name));
    // closedir can overwrite errno, so the value is saved here and put back for errnoError.
    const int readError = errno;
    ::closedir(directory);
    if (readError != 0) {
        errno = readError;
        return Failure{errnoError(u"Cannot list "_s + folder)};
    }
    return names;
}

} // namespace

WidgetSharedStore::WidgetSharedStore(QString root) : m_root(std::move(root)) {}

std::optional<QString> WidgetSharedStore::appGroupIdentifier(const BundleInfo &bundle)
{
    const std::optional<QString> group = bundle.widgetAppGroup();
    if (!group || group->isEmpty() || group->contains(u"$("_s) || !isPlainFolderName(*group))
        return std::nullopt;
    return group;
}

std::optional<WidgetSharedStore> WidgetSharedStore::open(const BundleInfo &bundle)
{
    const std::optional<QString> group = appGroupIdentifier(bundle);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!group || dataFolder.isEmpty())
        return std::nullopt;
    WidgetSharedStore store(dataFolder + u'/' + *group);
    // Both programs open the folder: the age limit spares a write of the other under way.
    const Date now = Clock::system().now();
    removeLeftoverTemporaryFiles(store.root(), now);
    removeLeftoverTemporaryFiles(store.commandsFolder(), now);
    return store;
}

QString WidgetSharedStore::snapshotPath() const
{
    return m_root + u'/' + snapshotFileName;
}

QString WidgetSharedStore::commandsFolder() const
{
    return m_root + u'/' + commandsFolderName;
}

QString WidgetSharedStore::commandPath(const QUuid &id) const
{
    return commandsFolder() + u'/' + WidgetCompletion::fileName(id);
}

std::optional<WidgetSnapshot> WidgetSharedStore::readSnapshot() const
{
    const auto bytes = readFileOfAtMost(snapshotPath(), maximumSnapshotBytes);
    if (!bytes)
        return std::nullopt;
    return WidgetSnapshot::decode(*bytes);
}

Result<void, WidgetContractError> WidgetSharedStore::writeSnapshot(const WidgetSnapshot &snapshot) const
{
    return write(m_root, snapshotPath(), snapshot.encode());
}

Result<QList<WidgetCompletion>, WidgetContractError> WidgetSharedStore::pendingCompletions() const
{
    const Result<QStringList, FileError> names = listFolder(commandsFolder());
    if (!names)
        return Failure{WidgetContractError{WidgetContractError::Code::FolderUnreadable, names.error()}};
    QList<WidgetCompletion> completions;
    for (const QString &name : *names) {
        if (!name.endsWith(u".json"_s))
            continue;
        const auto bytes = readFileOfAtMost(commandsFolder() + u'/' + name, maximumCommandBytes);
        std::optional<WidgetCompletion> completion = bytes ? WidgetCompletion::decode(*bytes) : std::nullopt;
        // The name must be the one the id produces, because removal and rewriting find the file by
        // id. A copy under another name is skipped, so it cannot bring the same command in twice.
        // Unreadable and undecodable files are passed over too and stay in the folder.
        if (completion && completion->fileName() == name)
            completions.append(std::move(*completion));
    }
    // The sort is stable, so requests with equal times keep the order in which the folder listed
    // them.
    std::stable_sort(completions.begin(), completions.end(), [](const WidgetCompletion &a, const WidgetCompletion &b) {
        return a.requestedAt < b.requestedAt;
    });
    return completions;
}

Result<WidgetCompletion, WidgetContractError> WidgetSharedStore::writeCompletion(const WidgetTask &task,
                                                                                  Date requestedAt) const
{
    // Tested before a file is written: the intake looks the reminder up by its item identifier and
    // refuses a command without one.
    if (!task.isReminder || task.done || !task.itemIdentifier || task.itemIdentifier->isEmpty())
        return Failure{WidgetContractError{WidgetContractError::Code::ValidationMissingMandatoryProperty, {}}};
    // Each call makes a new id, so completing the same row twice writes two command files rather
    // than replacing the first.
    const WidgetCompletion completion{QUuid::createUuid(), task, requestedAt, false};
    if (auto written = rewriteCompletion(completion); !written)
        return Failure{written.error()};
    return completion;
}

Result<void, WidgetContractError> WidgetSharedStore::rewriteCompletion(const WidgetCompletion &completion) const
{
    // The command folder lies inside the root, so the root is made first; `write` then makes the
    // command folder itself.
    if (auto made = makePrivateFolder(m_root); !made)
        return Failure{WidgetContractError{WidgetContractError::Code::FileNotWritten, made.error()}};
    return write(commandsFolder(), commandPath(completion.id), completion.encode());
}

// Fails for a file that is already gone as well, and also when the file was deleted but the folder
// could not be synced. In that last case the intake keeps a mark, which its next pass drops once
// nothing is at the path.
Result<void, WidgetContractError> WidgetSharedStore::removeCompletion(const QUuid &id) const
{
    const QString path = commandPath(id);
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return Failure{WidgetContractError{WidgetContractError::Code::FileNotRemoved, errnoError(u"Cannot remove "_s + path)}};
    // Unsynced, the removal could be undone by a crash and the command carried out again.
    if (auto synced = syncFolder(commandsFolder()); !synced)
        return Failure{WidgetContractError{WidgetContractError::Code::FileNotRemoved, synced.error()}};
    return {};
}

Result<void, WidgetContractError> WidgetSharedStore::write(const QString &folder, const QString &path,
                                                           const QByteArray &bytes) const
{
    if (auto made = makePrivateFolder(folder); !made)
        return Failure{WidgetContractError{WidgetContractError::Code::FileNotWritten, made.error()}};
    if (auto written = writeFileDurably(path, bytes); !written)
        return Failure{WidgetContractError{WidgetContractError::Code::FileNotWritten, written.error()}};
    return {};
}

} // namespace talvor
