#pragma once

#include "core/Result.h"
#include "platform/defaults/DefaultsProblem.h"
#include "platform/defaults/DefaultsValue.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

namespace talvor {

// The user's preferences: typed values under text keys, kept in one JSON file that is
// rewritten atomically and durably on every change. Reads are type-strict: a value of another
// type reads as absent. A file that cannot be read or decoded is never overwritten before a
// copy of it exists, and a file of a newer format never: the store then starts from defaults,
// keeps changes for the run only and says so through `problem`.
// Calls may come from any thread; signals are emitted on the caller's thread.
class UserDefaults : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString problemDescription READ problemDescription NOTIFY problemChanged)

public:
    // A store over `filePath`, read at once, after deleting the temporary files that
    // interrupted writes left beside it.
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);

    // The standard store of the program, ~/.config/Talvor/defaults.json.
    static UserDefaults &standard();
    static QString standardFilePath();

    QString filePath() const { return m_filePath; }

    bool contains(const QString &key) const;
    std::optional<DefaultsValue> object(const QString &key) const;
    // 0 unless the key holds an integer.
    qint64 integer(const QString &key) const;
    // false unless the key holds a Boolean.
    bool boolean(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    // None unless the key holds an array of which every element is a string.
    std::optional<QStringList> stringArray(const QString &key) const;

    // Stores a value and writes the file. A value equal to the stored one changes nothing,
    // unless an earlier write failed: then the file is written again. A failed write keeps the
    // value for this run and is reported through `problem` as well.
    Result<void, DefaultsProblem> set(const QString &key, const DefaultsValue &value);
    Result<void, DefaultsProblem> remove(const QString &key);

    // The problem with the file, if any: found when reading it, or the last write's failure
    // (cleared by the next successful write).
    std::optional<DefaultsProblem> problem() const;
    QString problemDescription() const;

Q_SIGNALS:
    // The value under `key` was set to a different value or removed.
    void valueChanged(const QString &key);
    void problemChanged();

private:
    struct Change {
        bool valueChanged = false;
        bool problemChanged = false;
        Result<void, DefaultsProblem> result;
    };

    void load();
    Change store(const QString &key, const std::optional<DefaultsValue> &value);
    Result<void, DefaultsProblem> writeLocked(bool &problemChanged);
    Result<void, DefaultsProblem> finish(const QString &key, const Change &change);

    const QString m_filePath;
    mutable QMutex m_mutex;
    DefaultsValue::Dictionary m_values;
    std::optional<DefaultsProblem> m_problem;
    // False when the file on disk holds something this store could not read, preserve or
    // understand (a later version's format).
    bool m_mayWrite = true;
    // The last write failed: the file lags behind m_values.
    bool m_unsaved = false;
};

} // namespace talvor
