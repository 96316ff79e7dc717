/*
 * Reads a two-level folder tree of vCard files into immutable snapshots. The refresh method walks
 * the accounts, scanCollection the files of each address book, and cachedFile parses a file again
 * only when its stamp or container has changed. One Scan travels through the walk and gathers the
 * snapshot, the card files seen and a hash over the noted paths and stamps, so two reads can be
 * compared without their contents. The cache outlives a read and is guarded by m_mutex, which the
 * private helpers expect to be held. A first account is built in a hidden folder and renamed into
 * place.
 */
#include "platform/contactstore/ContactTree.h"

#include "core/BoundedFileRead.h"
#include "core/DurableFile.h"
#include "core/LocalizedText.h"
#include "core/Sha256.h"
#include "core/UuidText.h"
#include "platform/contactstore/ContactCardFields.h"
#include "platform/contactstore/ContactIdentifiers.h"
#include "platform/contactstore/VCardReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace talvor {

// One card file as it was at its stamp. Either issue is set and the values below mean nothing, or
// group tells which of contact and groupValue is filled. The member URIs stay unresolved because
// the contacts they name are in other files, which can change while this one does not.
struct ContactTree::CachedFile {
    QByteArray stamp;
    QString containerIdentifier;
    std::optional<ContactFileIssue> issue;
    QString uid;
    bool group = false;
    Contact contact;
    ContactGroup groupValue;
    QStringList memberUris;
};

// The state of a single refresh. The paths in seenFiles decide at the end which cache entries
// survive.
struct ContactTree::Scan {
    ContactTreeSnapshot snapshot;
    QCryptographicHash signature{QCryptographicHash::Sha256};
    QSet<QString> seenFiles;

    // Records one path of the tree and returns its stamp (empty when it does not exist).
    QByteArray note(const QString &path);
};

namespace {

const QString sourceFileName = u"source.json"_s;
const QString displayNameFileName = u"displayname"_s;
const QString descriptionFileName = u"addressbook.json"_s;

// Inode, size, modification and change time: a file replaced or written anew has another.
QByteArray fileStamp(const QString &path)
{
    // This follows symbolic links, as the reads do, so a linked card is stamped by its target.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // The change time catches a rewrite that kept the size and set the modification time back. For
    // example, inode 12 with 340 bytes, modified at 100 s 5 ns and changed at 100 s 7 ns, gives
    // 12:340:100.5:100.7.
    return QByteArray::number(qulonglong(status.st_ino)) + ':' + QByteArray::number(qlonglong(status.st_size)) + ':'
           + QByteArray::number(qlonglong(status.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(status.st_mtim.tv_nsec))
           + ':' + QByteArray::number(qlonglong(status.st_ctim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(status.st_ctim.tv_nsec));
}

// The JSON object of a description file; empty when the file is missing, and then also when
// it cannot be read, which is reported.
QJsonObject readDescription(const QString &path, QList<ContactFileIssue> &issues)
{
    const auto bytes = readFileOfAtMost(path, ContactTree::maximumMetadataBytes, LinkPolicy::Follow);
    if (!bytes) {
        if (bytes.error().code == ENOENT)
            return {};
        issues.append({ContactFileIssue::Reason::BadMetadata, path, bytes.error().description});
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    // Also true for valid JSON of another kind, such as an array.
    if (!document.isObject()) {
        issues.append({ContactFileIssue::Reason::BadMetadata, path, error.errorString()});
        return {};
    }
    return document.object();
}

// An identifier in the file survives a renamed folder; a derived one does not, since the seed
// holds the folder names. Upper case makes two spellings of one UUID equal, and text that is not a
// UUID is treated as missing.
QString identifierOr(const QJsonObject &description, const QString &seed)
{
    const QString text = description.value(u"identifier"_s).toString();
    return isUuidText(text) ? text.toUpper() : ContactIdentifiers::derivedUuid(seed);
}

// The comparison is exact: "Local" or a missing type gives Unassigned, and
// defaultContainerIdentifier then does not prefer the account.
ContactContainerType containerType(const QString &text)
{
    if (text == u"local")
        return ContactContainerType::Local;
    if (text == u"exchange")
        return ContactContainerType::Exchange;
    if (text == u"carddav")
        return ContactContainerType::CardDAV;
    return ContactContainerType::Unassigned;
}

// Unlike readDescription this reports nothing: a missing, unreadable, oversized or blank file
// gives the fallback.
QString readDisplayName(const QString &path, const QString &fallback)
{
    const auto bytes = readFileOfAtMost(path, ContactTree::maximumMetadataBytes, LinkPolicy::Follow);
    const QString name = bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
    return name.isEmpty() ? fallback : name;
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

// A path cannot contain a zero byte, so the separators keep entries apart: without them path "a1"
// with stamp "2" would hash like "a" with "12". A missing file is hashed with an empty stamp, so
// its later appearance changes the signature.
QByteArray ContactTree::Scan::note(const QString &path)
{
    const QByteArray stamp = fileStamp(path);
    signature.addData(path.toUtf8());
    signature.addData(QByteArrayView("\0", 1));
    signature.addData(stamp);
    signature.addData(QByteArrayView("\n", 1));
    return stamp;
}

// The pointer leads into this snapshot's list and is valid only as long as the snapshot. Null when
// no address book has the identifier.
const ContactTreeCollection *ContactTreeSnapshot::collection(const QString &identifier) const
{
    for (const ContactTreeCollection &collection : collections) {
        if (collection.container.identifier == identifier)
            return &collection;
    }
    return nullptr;
}

QString ContactTreeSnapshot::defaultContainerIdentifier() const
{
    // Remembers the first writable address book while the search for a local one goes on. With a
    // writable carddav, a read-only local and a writable local book, in that order, the third is
    // returned; without the third, the first. Empty when none is writable.
    const ContactTreeCollection *writable = nullptr;
    for (const ContactTreeCollection &collection : collections) {
        if (!collection.container.allowsModifications)
            continue;
        if (collection.container.type == ContactContainerType::Local)
            return collection.container.identifier;
        if (!writable)
            writable = &collection;
    }
    return writable ? writable->container.identifier : QString();
}

Result<QByteArray, FileError> readCardFile(const QString &path)
{
    return readFileOfAtMost(path, ContactTree::maximumCardBytes, LinkPolicy::Follow);
}

ContactTree::ContactTree(QString rootPath)
    : m_rootPath(std::move(rootPath))
{
}

Result<void, ContactStoreError> ContactTree::createDefaultAccountIfEmpty()
{
    QMutexLocker lock(&m_mutex);
    const QDir root(m_rootPath);
    // Hidden folders are not listed without QDir::Hidden, so a staging folder left by a crash does
    // not count as an account.
    if (root.exists() && !root.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        return {};
    // Lies under the root so that the rename stays within one file system, and starts with a dot
    // so that refresh does not list a half-built account. Nothing here makes the folders: this
    // relies on writeFileDurably creating missing parents.
    const QString staging = m_rootPath + u"/.new-account-"_s + newUuidText();
    const QString collection = staging + u"/default"_s;
    const QList<std::pair<QString, QByteArray>> files = {
        {collection + u'/' + displayNameFileName, localized(u"Контакты"_s, u"Contacts"_s).toUtf8()},
        {collection + u'/' + descriptionFileName,
         jsonBytes({{u"identifier"_s, newUuidText()}, {u"readOnly"_s, false}})},
        {staging + u'/' + sourceFileName,
         jsonBytes({{u"identifier"_s, newUuidText()},
                    {u"title"_s, localized(u"На этом компьютере"_s, u"On My Computer"_s)},
                    {u"type"_s, u"local"_s}})},
    };
    for (const auto &[path, bytes] : files) {
        const auto written = writeFileDurably(path, bytes);
        if (!written) {
            QDir(staging).removeRecursively();
            return Failure{ContactStoreError{ContactStoreError::Code::FileNotWritable, path, written.error().description}};
        }
    }
    const QString account = m_rootPath + u"/local"_s;
    // The account becomes visible in this one step, with its three files already written. If it
    // fails, the staging folder is removed and the next start can try again.
    if (!QDir().rename(staging, account)) {
        QDir(staging).removeRecursively();
        return Failure{ContactStoreError{ContactStoreError::Code::FileNotWritable, account, {}}};
    }
    // Until the root is synced a crash could take the account back into its hidden staging
    // folder, with every contact saved in it since.
    if (const auto synced = syncFolder(m_rootPath); !synced)
        return Failure{ContactStoreError{ContactStoreError::Code::FileNotWritable, account, synced.error().description}};
    return {};
}

void ContactTree::clearInterruptedWrites(Date now)
{
    QMutexLocker lock(&m_mutex);
    removeLeftoverTemporaryFiles(m_rootPath, now);
    for (const QFileInfo &account : QDir(m_rootPath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        removeLeftoverTemporaryFiles(account.filePath(), now);
        for (const QFileInfo &collection : QDir(account.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            removeLeftoverTemporaryFiles(collection.filePath(), now);
    }
}

// Walks the whole tree at every call, with the lock held throughout; the cache saves only the
// reading and parsing of cards. A snapshot handed out earlier is not altered by later calls.
std::shared_ptr<const ContactTreeSnapshot> ContactTree::refresh()
{
    QMutexLocker lock(&m_mutex);
    Scan scan;
    const QDir root(m_rootPath);
    // A missing root cannot be watched, but it is still noted.
    if (!scan.note(m_rootPath).isEmpty())
        scan.snapshot.watchedFolders.append(m_rootPath);
    // Sorted because the signature hashes entries in the order of the visit: an unsorted listing
    // could change it while the files stayed the same.
    for (const QFileInfo &accountFolder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = accountFolder.filePath();
        scan.note(path);
        scan.snapshot.watchedFolders.append(path);
        const QString sourcePath = path + u'/' + sourceFileName;
        scan.note(sourcePath);
        const QJsonObject source = readDescription(sourcePath, scan.snapshot.issues);
        // Holds what the address books of this account have in common; scanCollection copies it
        // and adds the identifier, name and write permission of each.
        ContactContainer account;
        account.accountIdentifier = identifierOr(source, u"account/"_s + accountFolder.fileName());
        account.accountTitle = source.value(u"title"_s).toString(accountFolder.fileName());
        account.type = containerType(source.value(u"type"_s).toString());
        const QDir accountDir(path);
        for (const QFileInfo &collectionFolder : accountDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            scanCollection(scan, collectionFolder.filePath(), accountFolder.fileName(), account);
    }
    // Done after the last collection, when seenFiles is complete; earlier it would throw out cards
    // not yet visited. Entries of deleted or renamed files go here, so the cache does not outgrow
    // the tree.
    m_cache.removeIf([&](const auto &entry) { return !scan.seenFiles.contains(entry.key()); });
    scan.snapshot.signature = scan.signature.result();
    return std::make_shared<const ContactTreeSnapshot>(std::move(scan.snapshot));
}

// Adds one address book to the scan. The UID maps are local to the call, so the same UID in two
// address books is no duplicate.
void ContactTree::scanCollection(Scan &scan, const QString &path, const QString &accountFolder,
                                 const ContactContainer &account)
{
    const QString folder = QFileInfo(path).fileName();
    scan.note(path);
    scan.snapshot.watchedFolders.append(path);
    const QString displayNamePath = path + u'/' + displayNameFileName;
    const QString descriptionPath = path + u'/' + descriptionFileName;
    scan.note(displayNamePath);
    scan.note(descriptionPath);
    const QJsonObject description = readDescription(descriptionPath, scan.snapshot.issues);

    ContactTreeCollection collection;
    collection.path = path;
    collection.container = account;
    collection.container.identifier = identifierOr(description, u"addressbook/"_s + accountFolder + u'/' + folder);
    collection.container.name = readDisplayName(displayNamePath, folder);
    // Only the JSON value true makes the book read-only; a missing key or a value of another type
    // leaves it writable.
    collection.container.allowsModifications = !description.value(u"readOnly"_s).toBool(false);
    const QString containerIdentifier = collection.container.identifier;

    QHash<QString, QString> pathByUid;
    QHash<QString, QString> contactByMemberKey;
    QList<std::pair<qsizetype, QStringList>> groupMembers;
    const QDir dir(path);
    for (const QFileInfo &info : dir.entryInfoList({u"*.vcf"_s}, QDir::Files, QDir::Name)) {
        const QString filePath = info.filePath();
        // Taken before the file is read. If the file changes in between, the new bytes are cached
        // under the old stamp and the next refresh reads them again; the other order could keep
        // old bytes under a new stamp.
        const QByteArray stamp = scan.note(filePath);
        scan.seenFiles.insert(filePath);
        const CachedFile &file = cachedFile(filePath, stamp, containerIdentifier);
        if (file.issue) {
            scan.snapshot.issues.append(*file.issue);
            continue;
        }
        // Cards without a UID are all kept, with nothing to compare, but no group can name them as
        // members.
        if (!file.uid.isEmpty()) {
            // The first file in name order keeps the UID. The later one gets no entry in items, so
            // its contact cannot be looked up, though its stamp still counts in the signature.
            if (pathByUid.contains(file.uid)) {
                scan.snapshot.issues.append({ContactFileIssue::Reason::DuplicateUid, filePath, pathByUid.value(file.uid)});
                continue;
            }
            pathByUid.insert(file.uid, filePath);
        }
        const QString identifier = file.group ? file.groupValue.identifier : file.contact.identifier;
        // The size before the append below is the place the new value will take, so this has to
        // come first.
        const qsizetype index = file.group ? scan.snapshot.groups.size() : scan.snapshot.contacts.size();
        scan.snapshot.items.insert(identifier, {filePath, file.uid, containerIdentifier, file.group, index});
        if (file.group) {
            groupMembers.append({index, file.memberUris});
            scan.snapshot.groups.append(file.groupValue);
        } else {
            if (!file.uid.isEmpty())
                contactByMemberKey.insert(ContactIdentifiers::memberKey(file.uid), identifier);
            scan.snapshot.contacts.append(file.contact);
        }
    }
    // Members are resolved only after all files are read, because a group's file may sort before
    // those of its contacts. URIs with no contact in this address book are dropped and repeats are
    // merged: for URIs of contacts A, B and A again, where B has no file here, the group lists A
    // once.
    for (const auto &[index, uris] : std::as_const(groupMembers)) {
        QStringList &members = scan.snapshot.groups[index].memberIdentifiers;
        for (const QString &uri : uris) {
            const QString member = contactByMemberKey.value(ContactIdentifiers::memberKey(uri));
            if (!member.isEmpty() && !members.contains(member))
                members.append(member);
        }
    }
    scan.snapshot.collections.append(collection);
}

const ContactTree::CachedFile &ContactTree::cachedFile(const QString &path, const QByteArray &stamp,
                                                       const QString &containerIdentifier)
{
    const auto found = m_cache.constFind(path);
    // The container is compared too, because the cached identifiers are built from it: an edited
    // addressbook.json can change it while the card's stamp stays the same. An empty stamp means
    // stat failed and never counts as a match.
    if (found != m_cache.constEnd() && !stamp.isEmpty() && (*found)->stamp == stamp
        && (*found)->containerIdentifier == containerIdentifier)
        return **found;

    auto file = std::make_shared<CachedFile>();
    file->stamp = stamp;
    file->containerIdentifier = containerIdentifier;
    const auto bytes = readCardFile(path);
    // Failures are cached like values, so a broken file is not parsed again at every refresh, only
    // once its stamp or container changes.
    if (!bytes) {
        file->issue = ContactFileIssue{ContactFileIssue::Reason::Unreadable, path, bytes.error().description};
    } else if (const auto card = readVCard(*bytes); !card) {
        file->issue = ContactFileIssue{ContactFileIssue::Reason::NotAContact, path, card.error().description()};
    } else {
        // A hash of exactly the bytes parsed here. Unlike the stamp, it stays the same when a file
        // is rewritten with equal contents.
        const QString revision = sha256Hex(*bytes);
        file->uid = ContactCardFields::uid(*card);
        file->group = ContactCardFields::isGroup(*card);
        const QString identifier = ContactIdentifiers::item(containerIdentifier, file->uid, QFileInfo(path).fileName());
        if (file->group) {
            // The member list stays empty in the cache; scanCollection fills it in the snapshot's
            // own copy, so members resolved for one read do not linger in the next.
            file->groupValue = {identifier, containerIdentifier, ContactCardFields::groupName(*card), {}, revision};
            file->memberUris = ContactCardFields::memberUris(*card);
        } else {
            file->contact = ContactCardFields::contact(*card, identifier, containerIdentifier);
            file->contact.fileRevision = revision;
        }
    }
    // Replaces any older entry for the path. The cache now shares ownership of the object, which
    // keeps the returned reference valid until the entry is replaced or removed.
    m_cache.insert(path, file);
    return *file;
}

} // namespace talvor
