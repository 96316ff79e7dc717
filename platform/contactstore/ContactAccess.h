#pragma once

#include "core/Result.h"
#include "platform/contactstore/ContactStoreError.h"
#include "platform/contactstore/ContactTypes.h"

#include <QMutex>
#include <QString>

#include <optional>

namespace talvor {

// The user's answer to the contacts access request, kept in a small JSON file
// ({"status": "fullAccess" | "denied" | "restricted"}) so that it is asked once. The file is
// read at every call, so that stores of one tree agree. Calls may come from any thread.
class ContactAccess {
public:
    explicit ContactAccess(QString filePath);

    ContactAuthorizationStatus status() const;
    // Keeps `status`; when the file cannot be written it holds for this run only.
    Result<void, ContactStoreError> remember(ContactAuthorizationStatus status);

private:
    const QString m_filePath;
    mutable QMutex m_mutex;
    std::optional<ContactAuthorizationStatus> m_unsaved;
};

} // namespace talvor
