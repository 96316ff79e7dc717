#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QString>

namespace talvor {

// The program's entry in the desktop's autostart folder ($XDG_CONFIG_HOME/autostart), which
// starts it when the user logs in. The entry is the only record of the choice.
class AutostartEntry {
public:
    // `program` is the executable the entry starts.
    explicit AutostartEntry(QString program, QString fileName = QStringLiteral("talvor.desktop"));

    QString path() const;
    // An entry of this name that the desktop would start: present, and neither hidden nor
    // switched off.
    bool isEnabled() const;
    // Writes the entry (private, atomically).
    Result<void, FileError> enable() const;
    // Removes the entry; none there is no error.
    Result<void, FileError> disable() const;

    // One argument of an entry's Exec key, quoted and escaped as the desktop entry format reads it.
    static QString execArgument(const QString &argument);

private:
    QString m_program;
    QString m_fileName;
};

} // namespace talvor
