#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudError.h"

#include <QString>

#include <optional>

namespace talvor {

// The user record name a local container signs in under when its file is created, kept in a
// small file of its own beside the container file ("cloud-<identifier>.user" beside
// "cloud-<identifier>.sqlite"). A container file that is lost and made again then belongs to
// the same user, so what is bound to that user (the planning store's account) still holds.
// The file is written when a container file is created without one, or found without one.
class LocalUserIdentity {
public:
    LocalUserIdentity() = delete;

    static QString pathBeside(const QString &containerPath);

    // A new user record name as the cloud makes them: "_" and 32 hexadecimal digits.
    static QString newUserRecordName();

    // The stored name; none when there is no file. A file that cannot be read or holds no
    // user record name is an error and is left as it is.
    static Result<std::optional<QString>, CloudError> read(const QString &path);
    // Writes the name atomically and durably, mode 0600.
    static Result<void, CloudError> write(const QString &path, const QString &userRecordName);
};

} // namespace talvor
