#pragma once

#include "core/Date.h"
#include "core/DurableFile.h"
#include "core/Result.h"
#include "platform/contactstore/ContactStoreError.h"
#include "platform/contactstore/ContactTypes.h"
#include "platform/contactstore/VCardCard.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace talvor {

// An address book of the tree.
struct ContactTreeCollection {
    ContactContainer container;
    QString path;
};

// Where a contact or group of the tree is.
struct ContactTreeItem {
    QString path;
    QString uid;
    QString containerIdentifier;
    bool group = false;
    // Its place in ContactTreeSnapshot::contacts or ::groups.
    qsizetype index = -1;
};

// What the tree held at one read.
struct ContactTreeSnapshot {
    QList<ContactTreeCollection> collections;
    QList<Contact> contacts;
    QList<ContactGroup> groups;
    QList<ContactFileIssue> issues;
    QHash<QString, ContactTreeItem> items;
    // The root, account and collection folders, for the file watch: a folder's watch also
    // sees its cards and description files written in place.
    QStringList watchedFolders;
    // Changes whenever a folder, a description file or an item file changes.
    QByteArray signature;

    const ContactTreeCollection *collection(const QString &identifier) const;
    // The first writable address book of a local account, else the first writable one.
    QString defaultContainerIdentifier() const;
};

// The vdir tree under the root: each account a folder with "source.json" (identifier, title,
// type: local, exchange, carddav or other), each address book a folder in it with
// "displayname" and "addressbook.json" (identifier, readOnly), one ".vcf" file per contact or
// group. A folder without its description file gets an identifier derived from its path.
// Files are read again only when their size, time or inode changed. Calls may come from any
// thread.
class ContactTree {
public:
    // Larger card files are passed over as unreadable; larger description files as missing
    // (a display name) or unreadable.
    static constexpr qint64 maximumCardBytes = 16 * 1024 * 1024;
    static constexpr qint64 maximumMetadataBytes = 64 * 1024;

    explicit ContactTree(QString rootPath);

    QString rootPath() const { return m_rootPath; }

    // Creates one local account with one address book when the root holds no account folder.
    Result<void, ContactStoreError> createDefaultAccountIfEmpty();

    // Deletes the temporary files that interrupted writes left in the root, the account
    // folders and the address books.
    void clearInterruptedWrites(Date now);

    std::shared_ptr<const ContactTreeSnapshot> refresh();

private:
    struct CachedFile;
    struct Scan;

    void scanCollection(Scan &scan, const QString &path, const QString &accountFolder, const ContactContainer &account);
    const CachedFile &cachedFile(const QString &path, const QByteArray &stamp, const QString &containerIdentifier);

    const QString m_rootPath;
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<CachedFile>> m_cache;
};

// How a card file is written: writeFileDurably, unless a test substitutes a failing one.
using ContactFileWrite = std::function<Result<void, FileError>(const QString &path, const QByteArray &bytes)>;

// The bytes of a card file of the tree, within ContactTree::maximumCardBytes.
Result<QByteArray, FileError> readCardFile(const QString &path);

} // namespace talvor
