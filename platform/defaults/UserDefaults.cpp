/*
 * Holds the settings in memory and rewrites the whole file on a change. The constructor loads the
 * file and settles there whether this run may write at all. set and remove both go through store,
 * which updates the map and writes under the mutex, and then through finish, which emits the
 * signals after the lock is released. The typed getters all read through object.
 */
#include "platform/defaults/UserDefaults.h"

#include "core/Clock.h"
#include "core/DurableFile.h"
#include "core/Quarantine.h"
#include "platform/defaults/DefaultsFileFormat.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace talvor {

UserDefaults::UserDefaults(const QString &filePath, QObject *parent) : QObject(parent), m_filePath(filePath)
{
    removeLeftoverTemporaryFiles(QFileInfo(m_filePath).path(), Clock::system().now());
    load();
}

UserDefaults &UserDefaults::standard()
{
    // Built on the first call, which therefore also reads the file; the language makes this
    // initialisation thread-safe.
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Talvor/defaults.json"_s;
}

// Takes no lock because it runs in the constructor. Wherever it clears m_mayWrite it must also set
// m_problem, which writeLocked dereferences.
void UserDefaults::load()
{
    const auto bytes = readWholeFile(m_filePath);
    if (!bytes) {
        // No file yet is the normal first run: the store starts empty, without a problem and free
        // to write.
        if (bytes.error().code == ENOENT)
            return;
        m_problem = DefaultsProblem{DefaultsError::Unreadable, m_filePath, {}, bytes.error().description};
        m_mayWrite = false;
        return;
    }
    auto values = DefaultsFileFormat::decode(*bytes);
    if (values) {
        m_values = *std::move(values);
        return;
    }
    if (values.error().newerFormat) {
        m_problem = DefaultsProblem{DefaultsError::NewerFormat, m_filePath, {}, values.error().detail};
        m_mayWrite = false;
        return;
    }
    // The copy must succeed before m_mayWrite may stay true, since the next change replaces the
    // damaged file.
    const auto copied = Quarantine::keep(m_filePath, *bytes);
    if (!copied) {
        m_problem = DefaultsProblem{DefaultsError::NotPreserved, m_filePath, {},
                                    u"%1; %2"_s.arg(values.error().detail, copied.error().description)};
        m_mayWrite = false;
        return;
    }
    m_problem = DefaultsProblem{DefaultsError::Damaged, m_filePath, copied.value(), values.error().detail};
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

std::optional<DefaultsValue> UserDefaults::object(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    // Returns a copy, so the caller can use it after the lock is gone.
    return *found;
}

qint64 UserDefaults::integer(const QString &key) const
{
    const auto value = object(key);
    return value ? value->integer().value_or(0) : 0;
}

bool UserDefaults::boolean(const QString &key) const
{
    const auto value = object(key);
    return value ? value->boolean().value_or(false) : false;
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    const auto value = object(key);
    return value ? value->string() : std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArray(const QString &key) const
{
    const auto value = object(key);
    return value ? value->stringArray() : std::nullopt;
}

Result<void, DefaultsProblem> UserDefaults::set(const QString &key, const DefaultsValue &value)
{
    return finish(key, store(key, value));
}

Result<void, DefaultsProblem> UserDefaults::remove(const QString &key)
{
    return finish(key, store(key, std::nullopt));
}

// No value means removal. The lock covers both the map and the write, so concurrent changes reach
// the file in the order they reach the map.
UserDefaults::Change UserDefaults::store(const QString &key, const std::optional<DefaultsValue> &value)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_values.find(key);
    const bool present = found != m_values.end();
    Change change;
    // Setting counts as a change if the key is absent or holds something else; removing counts if
    // the key is present.
    change.valueChanged = value ? !present || *found != *value : present;
    // After a failed write the stored value is not on disk: setting it again writes.
    if (!change.valueChanged && !m_unsaved)
        return change;
    if (value)
        m_values.insert(key, *value);
    else if (present)
        m_values.erase(found);
    change.result = writeLocked(change.problemChanged);
    return change;
}

// The caller must hold m_mutex. It is not recursive, so calling problem() from here would
// deadlock.
Result<void, DefaultsProblem> UserDefaults::writeLocked(bool &problemChanged)
{
    if (!m_mayWrite)
        return Failure{*m_problem};
    const auto written = writeFileDurably(m_filePath, DefaultsFileFormat::encode(m_values));
    m_unsaved = !written;
    if (!written) {
        const DefaultsProblem problem{DefaultsError::WriteFailed, m_filePath, {}, written.error().description};
        // Compared before the assignment, so repeating the same failure does not signal again.
        problemChanged = m_problem != problem;
        m_problem = problem;
        return Failure{problem};
    }
    // A Damaged problem from loading stays after a successful write, so the user can still learn
    // where the copy is.
    if (m_problem && m_problem->error == DefaultsError::WriteFailed) {
        m_problem.reset();
        problemChanged = true;
    }
    return {};
}

// Must run without the lock: a directly connected slot may call back into the store, which would
// otherwise deadlock.
Result<void, DefaultsProblem> UserDefaults::finish(const QString &key, const Change &change)
{
    if (change.valueChanged)
        Q_EMIT valueChanged(key);
    if (change.problemChanged)
        Q_EMIT problemChanged();
    return change.result;
}

std::optional<DefaultsProblem> UserDefaults::problem() const
{
    QMutexLocker lock(&m_mutex);
    return m_problem;
}

QString UserDefaults::problemDescription() const
{
    const auto current = problem();
    return current ? current->description() : QString();
}

} // namespace talvor
