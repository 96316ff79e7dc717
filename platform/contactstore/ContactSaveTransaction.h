#pragma once

#include "core/Result.h"
#include "platform/contactstore/ContactSaveRequest.h"
#include "platform/contactstore/ContactStoreError.h"
#include "platform/contactstore/ContactTree.h"
#include "platform/contactstore/VCardCard.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace talvor {

// Carries out one save request on the tree, all or nothing as far as files allow. First every
// operation is applied to copies of the files in memory: a file to change is read from disk
// and must be byte for byte the one its value was read from. Then the files are written and
// removed, each compared with what was read just before; when one fails, those already done
// are put back, and so is the failed one when its new content reached its place (a write
// that failed at the folder sync after its rename).
class ContactSaveTransaction {
public:
    ContactSaveTransaction(std::shared_ptr<const ContactTreeSnapshot> snapshot, QDateTime now,
                           ContactFileWrite write = writeFileDurably);

    Result<void, ContactStoreError> prepare(const ContactSaveRequest &request);
    Result<void, ContactStoreError> commit();

private:
    struct WorkingFile {
        QString path;
        QString containerIdentifier;
        QString uid;
        bool group = false;
        // The bytes on disk when the file was opened; none for a file this request makes.
        std::optional<QByteArray> original;
        VCardCard card;
        bool changed = false;
        bool removed = false;
    };

    Result<void, ContactStoreError> apply(const ContactSaveRequest::Operation &operation);
    Result<WorkingFile *, ContactStoreError> open(const QString &identifier, const QString &revision, bool group);
    Result<WorkingFile *, ContactStoreError> create(const QString &containerIdentifier, const QString &uid, bool group);
    // The UID of a contact of the group's address book, for MEMBER lines.
    Result<QString, ContactStoreError> memberUid(const QString &contactIdentifier, const WorkingFile &group) const;
    Result<void, ContactStoreError> verifyUnchanged(const WorkingFile &file) const;

    std::shared_ptr<const ContactTreeSnapshot> m_snapshot;
    QDateTime m_now;
    ContactFileWrite m_write;
    QHash<QString, WorkingFile> m_files;
    // Identifiers of m_files in the order the request first touched them.
    QStringList m_order;
};

} // namespace talvor
