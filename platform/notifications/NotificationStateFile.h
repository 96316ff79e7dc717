#pragma once

#include "core/Date.h"
#include "core/DurableFile.h"
#include "core/Result.h"
#include "platform/notifications/NotificationAuthorization.h"
#include "platform/notifications/NotificationSchedule.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace talvor {

// What the notification centre keeps between runs.
struct NotificationState {
    NotificationAuthorizationStatus authorization = NotificationAuthorizationStatus::NotDetermined;
    // When the state was written, to tell a clock set back while the program did not run.
    Date savedAt;
    QList<NotificationSchedule::Entry> pending;

    bool operator==(const NotificationState &) const = default;
};

// The notification centre's file: one JSON object with a format version, the authorisation,
// the time of writing and the pending requests with their moments.
class NotificationStateFile {
public:
    explicit NotificationStateFile(QString path);

    // "local-notifications-v1.json" in the application's data folder.
    static QString defaultPath();

    const QString &path() const { return m_path; }

    // A missing file gives the empty state. A damaged one is copied aside, as
    // "<file name>.<UUID>.corrupt" beside it, and gives the empty state. A file that cannot be
    // read, or has another format version, gives the empty state and is never overwritten by
    // this object.
    NotificationState load();
    // Replaces the file durably; refused when load found a file it must keep. Safe on another
    // thread than load's as long as load does not run meanwhile.
    Result<void, FileError> save(const NotificationState &state) const;

    enum class DecodeProblem { Damaged, OtherVersion };
    static QByteArray encode(const NotificationState &state);
    static Result<NotificationState, DecodeProblem> decode(const QByteArray &bytes);

private:
    QString m_path;
    // Set by load when the file exists but could not be read or has another version.
    bool m_keepsFile = false;
};

} // namespace talvor
