/*
 * Applies a save request in two phases that share m_files, the working copies keyed by identifier.
 * prepare() runs each operation through open() or create() and edits the copy in memory, so a bad
 * request fails before the disk is touched. commit() then goes through m_order, checks each file
 * against its original bytes and writes or removes it, undoing earlier steps on failure. Call
 * commit() only after prepare() has succeeded, since it carries out whatever the working copies
 * hold.
 */
#include "platform/contactstore/ContactSaveTransaction.h"

#include "core/DurableFile.h"
#include "core/Sha256.h"
#include "platform/contactstore/ContactCardEditor.h"
#include "platform/contactstore/ContactIdentifiers.h"
#include "platform/contactstore/VCardReader.h"

#include <QFile>
#include <QFileInfo>

namespace talvor {
namespace {

using Code = ContactStoreError::Code;
using Kind = ContactSaveRequest::Kind;

Failure<ContactStoreError> failure(Code code, const QString &path = {}, const QString &detail = {})
{
    return Failure{ContactStoreError{code, path, detail}};
}

} // namespace

ContactSaveTransaction::ContactSaveTransaction(std::shared_ptr<const ContactTreeSnapshot> snapshot, QDateTime now,
                                               ContactFileWrite write)
    : m_snapshot(std::move(snapshot))
    , m_now(std::move(now))
    , m_write(std::move(write))
{
}

Result<void, ContactStoreError> ContactSaveTransaction::prepare(const ContactSaveRequest &request)
{
    // Later operations see the working copies left by earlier ones, so a group can be added and
    // then given members. The first failure ends the loop and leaves the earlier edits in m_files.
    for (const ContactSaveRequest::Operation &operation : request.operations()) {
        const auto applied = apply(operation);
        if (!applied)
            return applied;
    }
    return {};
}

Result<void, ContactStoreError> ContactSaveTransaction::apply(const ContactSaveRequest::Operation &operation)
{
    // Adding and removing members counts as work on the group: the MEMBER lines stand in the
    // group's card, and the contact's file is not opened.
    const bool onGroup = operation.kind != Kind::AddContact && operation.kind != Kind::UpdateContact
                         && operation.kind != Kind::DeleteContact;
    auto file = operation.kind == Kind::AddContact || operation.kind == Kind::AddGroup
                    ? create(operation.containerIdentifier, operation.uid, onGroup)
                    : onGroup ? open(operation.group.identifier, operation.group.fileRevision, true)
                              : open(operation.contact.identifier, operation.contact.fileRevision, false);
    if (!file)
        return Failure{file.error()};
    // Points into m_files, where a later insertion may move the entries. Nothing below inserts:
    // memberUid() only looks things up.
    WorkingFile &target = **file;
    ContactCardEditor editor(target.card, onGroup ? operation.group.identifier : operation.contact.identifier);
    switch (operation.kind) {
    case Kind::AddContact:
    case Kind::UpdateContact:
        // Or-ed in, so that an operation that changes nothing does not cancel the change an
        // earlier one made to the same file.
        target.changed |= editor.setContact(operation.contact);
        break;
    case Kind::AddGroup:
    case Kind::UpdateGroup:
        target.changed |= editor.setGroupName(operation.group.name);
        break;
    case Kind::DeleteContact:
    case Kind::DeleteGroup:
        // Only a mark until commit(). From here on open() and memberUid() treat the record as
        // gone.
        target.removed = true;
        break;
    case Kind::AddMember:
    case Kind::RemoveMember: {
        const auto uid = memberUid(operation.memberIdentifier, target);
        if (!uid)
            return Failure{uid.error()};
        target.changed |= operation.kind == Kind::AddMember ? editor.addMember(*uid) : editor.removeMember(*uid);
        break;
    }
    }
    return {};
}

Result<ContactSaveTransaction::WorkingFile *, ContactStoreError>
ContactSaveTransaction::open(const QString &identifier, const QString &revision, bool group)
{
    // A file the request has already touched is taken from memory, so several operations on one
    // card add up instead of each starting from the disk.
    const auto known = m_files.find(identifier);
    if (known != m_files.end()) {
        if (known->removed || known->group != group)
            return failure(Code::RecordDoesNotExist, known->path, identifier);
        // Compared with the bytes first read, not with the edited card, so two updates made from
        // the same read both pass. A record this request adds has no original and no revision to
        // check.
        if (known->original && sha256Hex(*known->original) != revision)
            return failure(Code::ChangedOnDisk, known->path);
        return &*known;
    }
    const auto item = m_snapshot->items.constFind(identifier);
    if (item == m_snapshot->items.constEnd() || item->group != group)
        return failure(Code::RecordDoesNotExist, {}, identifier);
    const ContactTreeCollection *collection = m_snapshot->collection(item->containerIdentifier);
    if (!collection || !collection->container.allowsModifications)
        return failure(Code::ContainerNotWritable, item->path);
    if (!QFile::exists(item->path))
        return failure(Code::RecordDoesNotExist, item->path, identifier);
    const auto bytes = readCardFile(item->path);
    if (!bytes)
        return failure(Code::FileUnreadable, item->path, bytes.error().description);
    // The revision is the SHA-256 of the file the value was read from. An empty one proves nothing
    // about that file and is refused like a wrong one.
    if (revision.isEmpty() || sha256Hex(*bytes) != revision)
        return failure(Code::ChangedOnDisk, item->path);
    auto card = readVCard(*bytes);
    if (!card)
        return failure(Code::RecordNotWritable, item->path, card.error().description());
    // Reached once per file, since a known one returned above; commit() therefore visits each file
    // once.
    m_order.append(identifier);
    return &*m_files.insert(identifier, {item->path, item->containerIdentifier, item->uid, group, *bytes, *card});
}

Result<ContactSaveTransaction::WorkingFile *, ContactStoreError>
ContactSaveTransaction::create(const QString &containerIdentifier, const QString &uid, bool group)
{
    const ContactTreeCollection *collection = m_snapshot->collection(containerIdentifier);
    if (!collection)
        return failure(Code::RecordDoesNotExist, {}, containerIdentifier);
    if (!collection->container.allowsModifications)
        return failure(Code::ContainerNotWritable, collection->path);
    // Built exactly as ContactSaveRequest built it, so later operations find this entry under the
    // identifier the caller was given.
    const QString identifier = ContactIdentifiers::item(containerIdentifier, uid, {});
    const QString path = collection->path + u'/' + ContactIdentifiers::fileName(uid);
    // A file this request is yet to write is not on disk, so its path has to be looked for among
    // the working copies as well.
    const bool pathTaken = std::any_of(m_files.cbegin(), m_files.cend(), [&](const WorkingFile &file) { return file.path == path; });
    if (m_files.contains(identifier) || m_snapshot->items.contains(identifier) || pathTaken || QFile::exists(path))
        return failure(Code::RecordAlreadyExists, path, identifier);
    m_order.append(identifier);
    // The last value sets `changed` from the start: a new card must be written even if the edit
    // that follows reports no change.
    return &*m_files.insert(identifier, {path, containerIdentifier, uid, group, std::nullopt,
                                         ContactCardEditor::newCard(uid, group), true});
}

Result<QString, ContactStoreError> ContactSaveTransaction::memberUid(const QString &contactIdentifier,
                                                                     const WorkingFile &group) const
{
    QString uid;
    QString containerIdentifier;
    // The request's own state goes before the snapshot: a contact added earlier in the request is
    // not in the snapshot, and one deleted earlier still is.
    const auto pending = m_files.constFind(contactIdentifier);
    const auto item = m_snapshot->items.constFind(contactIdentifier);
    if (pending != m_files.constEnd()) {
        if (pending->removed || pending->group)
            return failure(Code::RecordDoesNotExist, pending->path, contactIdentifier);
        uid = pending->uid;
        containerIdentifier = pending->containerIdentifier;
    } else if (item != m_snapshot->items.constEnd() && !item->group) {
        uid = item->uid;
        containerIdentifier = item->containerIdentifier;
    } else {
        return failure(Code::RecordDoesNotExist, {}, contactIdentifier);
    }
    if (containerIdentifier != group.containerIdentifier)
        return failure(Code::ContainmentScope, group.path, contactIdentifier);
    // A MEMBER line names a contact by its UID, so a card without one cannot be listed in a group.
    if (uid.isEmpty())
        return failure(Code::RecordNotWritable, item != m_snapshot->items.constEnd() ? item->path : QString(), contactIdentifier);
    return uid;
}

Result<void, ContactStoreError> ContactSaveTransaction::verifyUnchanged(const WorkingFile &file) const
{
    // A new file needs its path to be free still; any other must hold the same bytes as when it
    // was opened. A file that can no longer be read counts as changed.
    if (!file.original) {
        if (QFile::exists(file.path))
            return failure(Code::RecordAlreadyExists, file.path);
        return {};
    }
    const auto bytes = readCardFile(file.path);
    if (!bytes || *bytes != *file.original)
        return failure(Code::ChangedOnDisk, file.path);
    return {};
}

Result<void, ContactStoreError> ContactSaveTransaction::commit()
{
    struct Done {
        QString path;
        std::optional<QByteArray> previous;
    };
    // The steps that reached the disk, with what to put back. A step without previous bytes made a
    // new file and is undone by removing it.
    QList<Done> done;
    // Undoes the steps done so far, newest first, and fails with `error`; a file that cannot
    // be put back is named in the error, so that the user knows which card to check.
    const auto rollBack = [this, &done](Failure<ContactStoreError> error) {
        for (auto step = done.crbegin(); step != done.crend(); ++step) {
            QString problem;
            if (step->previous) {
                if (const auto restored = m_write(step->path, *step->previous); !restored)
                    problem = restored.error().description;
            } else if (QFile created(step->path); !created.remove()) {
                problem = created.errorString();
            }
            // One file that cannot be restored does not stop the loop; the rest are still put
            // back, and each problem is added to the detail of the original error.
            if (!problem.isEmpty())
                error.error.detail += QStringLiteral("; %1 could not be restored: %2").arg(step->path, problem);
        }
        return error;
    };
    // Writes first, removals last: a removal is the easiest step to undo by writing back.
    for (const bool removals : {false, true}) {
        for (const QString &identifier : std::as_const(m_order)) {
            WorkingFile &file = m_files[identifier];
            // Each pass takes only its own files. A record added and deleted in one request is
            // skipped by both: the first pass leaves out removed files, the second those without
            // an original. Opened files without a real change are not rewritten.
            if (file.removed != removals || (removals && !file.original) || (!removals && !file.changed))
                continue;
            // The disk may have changed since prepare(), so each file is checked again right
            // before its own step; a mismatch also undoes the files already done.
            const auto unchanged = verifyUnchanged(file);
            if (!unchanged)
                return rollBack(Failure{unchanged.error()});
            if (removals) {
                QFile remover(file.path);
                if (!remover.remove())
                    return rollBack(failure(Code::FileNotWritable, file.path, remover.errorString()));
                // Noted before the folder sync, because the file is already gone by then: if the
                // sync fails, rollBack() must write it back too.
                done.append({file.path, file.original});
                if (const auto synced = syncFolder(QFileInfo(file.path).absolutePath()); !synced)
                    return rollBack(failure(Code::FileNotWritable, file.path, synced.error().description));
                continue;
            }
            // Stamped only on cards that are about to be written, once `changed` is settled, so
            // the stamp alone never causes a write. All files of one save get the same time.
            ContactCardEditor(file.card, identifier).stampRevision(m_now);
            const QByteArray bytes = file.card.serialize();
            const auto written = m_write(file.path, bytes);
            if (!written) {
                // Renamed into place before the failure: put back like the others.
                if (const auto onDisk = readCardFile(file.path); onDisk && *onDisk == bytes)
                    done.append({file.path, file.original});
                return rollBack(failure(Code::FileNotWritable, file.path, written.error().description));
            }
            done.append({file.path, file.original});
        }
    }
    return {};
}

} // namespace talvor
