/*
 * Keeps a searchable listing of the contacts store in memory and carries reads and writes to it on
 * worker threads. load opens the store, asks for access and reads the listing; afterwards each
 * change the store reports leads to another read. The listing, its search index and the identifier
 * map hold matching positions, so publish replaces them together. Writes run on a worker, read the
 * contact back and then patch the listing on the service's thread. Each worker's future is kept,
 * because workers use the store through a plain pointer and the destructor must wait for them.
 */
#include "contacts/ContactsService.h"

#include "contacts/ContactsLog.h"
#include "platform/contactstore/ContactLabel.h"
#include "store/gateway/ContactRevision.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace talvor {
namespace {

// What a write off the main thread brings back.
struct WriteOutcome {
    // Exactly one of the two is set; callers read `error` unchecked whenever `saved` is empty.
    std::optional<Contact> saved;
    std::optional<ContactEditError> error;
};

ContactStoreError storeError(ContactStoreError::Code code, QString detail = {})
{
    return ContactStoreError{code, {}, std::move(detail)};
}

Contact newContact(const QString &name, const std::optional<QString> &phone, const std::optional<QString> &email)
{
    Contact contact;
    const QString trimmed = name.trimmed();
    // Split at the first space: "Anna Maria Lind" becomes given name "Anna" and family name "Maria
    // Lind", and "Anna" alone has no family name.
    const qsizetype space = trimmed.indexOf(u' ');
    contact.givenName = space < 0 ? trimmed : trimmed.left(space);
    contact.familyName = space < 0 ? QString() : trimmed.mid(space + 1).trimmed();
    // A blank address or number is treated like a missing one, so no empty value is stored.
    if (email && !email->trimmed().isEmpty())
        contact.emailAddresses.append({{}, ContactLabel::work, email->trimmed()});
    if (phone && !phone->trimmed().isEmpty())
        contact.phoneNumbers.append({{}, ContactLabel::mobile, phone->trimmed()});
    return contact;
}

WriteOutcome addContact(ContactStore &store, const Contact &contact)
{
    const QString container = store.defaultContainerIdentifier();
    if (container.isEmpty())
        return {std::nullopt, ContactEditError{ContactEditError::Code::Store,
                                               storeError(ContactStoreError::Code::NoWritableContainer)}};
    ContactSaveRequest request;
    // The request hands out the identifier before it runs; it is needed below to find the new
    // contact.
    const QString identifier = request.addContact(contact, container);
    if (const auto saved = store.execute(request); !saved)
        return {std::nullopt, ContactEditError{ContactEditError::Code::Store, saved.error()}};
    // Read back so that the caller gets the contact as the store now holds it, not as it was sent.
    if (std::optional<Contact> back = store.contact(identifier))
        return {std::move(back), std::nullopt};
    return {std::nullopt, ContactEditError{ContactEditError::Code::Store,
                                           storeError(ContactStoreError::Code::RecordDoesNotExist, identifier)}};
}

WriteOutcome updateContact(ContactStore &store, Contact edited, const std::optional<ExternalEditRevision> &remembered)
{
    const std::optional<Contact> current = store.contact(edited.identifier);
    if (!current)
        return {std::nullopt, ContactEditError{ContactEditError::Code::Deleted, {}}};
    // Only Unchanged lets the save through; whatever else the comparison gives is reported as a
    // change elsewhere.
    if (ExternalEditRevision::compare(remembered, ContactsService::contactRevision(*current))
        != ExternalEditRevision::Comparison::Unchanged)
        return {std::nullopt, ContactEditError{ContactEditError::Code::ChangedElsewhere, {}}};
    // The fields the editor works on are as it read them; whatever else changed in the file
    // since is kept, as the save only rewrites the lines of those fields.
    edited.containerIdentifier = current->containerIdentifier;
    edited.fileRevision = current->fileRevision;
    ContactSaveRequest request;
    request.updateContact(edited);
    if (const auto saved = store.execute(request); !saved)
        return {std::nullopt, ContactEditError{ContactEditError::Code::Store, saved.error()}};
    // The write succeeded, but the contact can vanish before it is read back; that is reported as
    // a deletion.
    if (std::optional<Contact> back = store.contact(edited.identifier))
        return {std::move(back), std::nullopt};
    return {std::nullopt, ContactEditError{ContactEditError::Code::Deleted, {}}};
}

} // namespace

ContactsService::ContactsService(ContactStoreOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
}

ContactsService::~ContactsService()
{
    // Workers hold a raw pointer to the store, which is destroyed with the members after this
    // body. Waiting blocks the thread until the last of them is done.
    for (QFuture<void> &work : m_work)
        work.waitForFinished();
}

void ContactsService::setAccessAuthorizer(ContactAccessAuthorizer authorizer)
{
    m_authorizer = std::move(authorizer);
}

// Every awaited task and future below is held in a variable: GCC 12 destroys temporaries of a
// co_await expression twice. After each suspension the service may be gone.

QCoro::Task<> ContactsService::load(AccessQuestion question)
{
    // Asking again matters only without access; once access is granted, a loaded service returns
    // at once.
    const bool asksAgain = question == AccessQuestion::AskAgainWhenRefused && !m_authorized;
    if (m_loaded && !asksAgain)
        co_return;
    // This reads the recorded access without opening the store or asking the user. Returning here
    // leaves m_loaded false, so a later call can still do the full load.
    if (question == AccessQuestion::OnlyWhenGranted && !m_loading) {
        const QString accessFile =
            m_options.accessFilePath.isEmpty() ? ContactStoreOptions::defaultAccessFilePath() : m_options.accessFilePath;
        if (ContactAccess(accessFile).status() != ContactAuthorizationStatus::FullAccess)
            co_return;
    }
    const QPointer<ContactsService> self(this);
    // A second caller joins the running load instead of opening another store, and takes whatever
    // result that load gives.
    if (m_loading) {
        auto finished = qCoro(this, &ContactsService::loadFinished);
        co_await finished;
        co_return;
    }
    m_loading = true;
    // The store is kept after a refusal, so asking again does not open it a second time.
    if (!m_store) {
        QCoro::Task<> opening = openStore();
        co_await opening;
        if (!self)
            co_return;
    }
    QCoro::Task<bool> asking = m_store->requestAccess(asksAgain ? ContactStore::AccessRequest::AlsoWhenRefused
                                                                : ContactStore::AccessRequest::WhenUndecided);
    const bool granted = co_await asking;
    if (!self)
        co_return;
    if (granted) {
        // The contacts are read before authorizedChanged and loadedChanged, so listeners to those
        // signals find the listing already filled.
        QCoro::Task<> reading = readAll();
        co_await reading;
        if (!self)
            co_return;
        // Reached once, since later calls return early when access is granted. The task from
        // readAll may be dropped: a QCoro task starts at once and runs on without its handle.
        connect(m_store.get(), &ContactStore::changed, this, [this] { readAll(); });
    } else {
        // Without access the listing is emptied.
        publish({});
    }
    if (m_authorized != granted) {
        m_authorized = granted;
        Q_EMIT authorizedChanged();
    }
    // Cleared before loadFinished, so a listener may start another load without being taken for a
    // waiter.
    m_loading = false;
    if (!m_loaded) {
        m_loaded = true;
        Q_EMIT loadedChanged();
    }
    Q_EMIT loadFinished();
}

QCoro::Task<ContactAuthorizationStatus> ContactsService::askAccess()
{
    if (!m_authorizer)
        co_return ContactAuthorizationStatus::NotDetermined;
    // The copy keeps the callable, and anything it captured, alive across the suspension even if
    // setAccessAuthorizer replaces the member meanwhile.
    const ContactAccessAuthorizer authorizer = m_authorizer;
    QCoro::Task<ContactAuthorizationStatus> asking = authorizer();
    co_return co_await asking;
}

QCoro::Task<> ContactsService::openStore()
{
    ContactStoreOptions options = m_options;
    // m_authorizer is looked up when the question is asked, so it may be set after the store has
    // opened.
    if (!options.authorizer)
        options.authorizer = [this] { return askAccess(); };
    // The store reads the whole tree when it opens: on another thread, handed to this one.
    QThread *const home = thread();
    QFuture<ContactStore *> opening = QtConcurrent::run([options, home] {
        auto *store = new ContactStore(options);
        // A QObject can only be pushed away by the thread it lives on, so the worker that made the
        // store must do this.
        store->moveToThread(home);
        return store;
    });
    keep(QFuture<void>(opening));
    const QPointer<ContactsService> self(this);
    // Ownership is taken before the check, so the store is deleted if the service has gone.
    std::unique_ptr<ContactStore> store(co_await opening);
    if (self)
        m_store = std::move(store);
}

ContactsService::Listing ContactsService::listing(const QList<Contact> &contacts)
{
    // Uses no member state, which lets it run on a worker. The index is built after unlisted
    // contacts are left out, so its positions fit the entries and not the original contacts.
    Listing listing;
    listing.entries.reserve(contacts.size());
    for (const Contact &contact : contacts) {
        if (std::optional<ContactEntry> entry = ContactEntry::of(contact))
            listing.entries.append(std::move(*entry));
    }
    listing.index = ContactSearchIndex(listing.entries);
    return listing;
}

QCoro::Task<> ContactsService::readAll()
{
    // Changes during a read only set a flag: three of them lead to one further read, not three.
    if (m_reading) {
        m_rereadPending = true;
        co_return;
    }
    const QPointer<ContactsService> self(this);
    m_reading = true;
    do {
        // Cleared before the read starts, so a change arriving while it runs causes another round.
        m_rereadPending = false;
        ContactStore *const store = m_store.get();
        QFuture<Listing> reading = QtConcurrent::run([store] { return listing(store->contacts()); });
        keep(QFuture<void>(reading));
        Listing read = co_await reading;
        if (!self)
            co_return;
        publish(std::move(read));
    } while (m_rereadPending);
    m_reading = false;
}

void ContactsService::publish(Listing listing)
{
    // Dropped even when the listing turns out equal; images are decoded again on demand.
    m_images.clear();
    // An equal listing sends no signal, so views are not rebuilt for changes that do not show in
    // an entry.
    if (listing.entries == m_contacts)
        return;
    m_contacts = std::move(listing.entries);
    m_index = std::move(listing.index);
    // The map holds positions in m_contacts, which a removal shifts, so it is rebuilt in full.
    m_byID.clear();
    m_byID.reserve(m_contacts.size());
    for (qsizetype i = 0; i < m_contacts.size(); ++i)
        m_byID.insert(m_contacts.at(i).id, i);
    Q_EMIT contactsChanged();
}

void ContactsService::replaceEntry(const Contact &contact)
{
    // Edited as a copy, because publish compares it with m_contacts; a change made in place would
    // look like no change.
    QList<ContactEntry> entries = m_contacts;
    const auto found = m_byID.constFind(contact.identifier);
    std::optional<ContactEntry> entry = ContactEntry::of(contact);
    // A listed contact is replaced in its place, or removed if it no longer yields an entry; an
    // unknown one is appended. An unknown contact without an entry changes nothing.
    if (found != m_byID.constEnd() && entry)
        entries[*found] = std::move(*entry);
    else if (found != m_byID.constEnd())
        entries.removeAt(*found);
    else if (entry)
        entries.append(std::move(*entry));
    ContactSearchIndex index(entries);
    publish({std::move(entries), std::move(index)});
}

QList<ContactEntry> ContactsService::search(const QString &query, qsizetype limit) const
{
    QList<ContactEntry> found;
    // The positions fit m_contacts because publish replaces the index along with it.
    for (const qsizetype i : m_index.matches(query, limit))
        found.append(m_contacts.at(i));
    return found;
}

std::optional<ContactEntry> ContactsService::entry(const QString &contactID) const
{
    const auto found = m_byID.constFind(contactID);
    if (found == m_byID.constEnd())
        return std::nullopt;
    return m_contacts.at(*found);
}

std::optional<QImage> ContactsService::image(const QString &contactID)
{
    auto cached = m_images.constFind(contactID);
    if (cached == m_images.constEnd()) {
        const auto found = m_byID.constFind(contactID);
        if (found == m_byID.constEnd() || m_contacts.at(*found).thumbnailImageData.isEmpty())
            return std::nullopt;
        QImage image = QImage::fromData(m_contacts.at(*found).thumbnailImageData);
        // Large photos only shrink, keeping their proportions: one twice as wide as high ends
        // thumbnailSide wide and half that high. Smaller ones are left as they are.
        if (!image.isNull() && (image.width() > thumbnailSide || image.height() > thumbnailSide))
            image = image.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A null image is stored too, so bytes that cannot be decoded are not tried at every call.
        cached = m_images.insert(contactID, image);
    }
    return cached->isNull() ? std::nullopt : std::optional(*cached);
}

QCoro::Task<Result<QString, ContactStoreError>> ContactsService::createContact(QString name,
                                                                              std::optional<QString> phone,
                                                                              std::optional<QString> email)
{
    const QPointer<ContactsService> self(this);
    QCoro::Task<> loading = load();
    co_await loading;
    // Covers a service destroyed while loading as well as refused access; both are reported as
    // AccessDenied.
    if (!self || !m_store || !m_authorized)
        co_return Failure{storeError(ContactStoreError::Code::AccessDenied)};
    ContactStore *const store = m_store.get();
    QFuture<WriteOutcome> saving =
        QtConcurrent::run([store, contact = newContact(name, phone, email)] { return addContact(*store, contact); });
    keep(QFuture<void>(saving));
    const WriteOutcome outcome = co_await saving;
    if (!outcome.saved) {
        qCWarning(contactsLog) << "a new contact was not saved:" << outcome.error->description();
        co_return Failure{outcome.error->storeError};
    }
    // The contact is already stored, so its identifier is returned even when no service is left to
    // list it.
    if (self)
        replaceEntry(*outcome.saved);
    co_return outcome.saved->identifier;
}

std::optional<ExternalEditRevision> ContactsService::contactRevision(const Contact &contact)
{
    // The qualified name reaches the free function; unqualified, the call would find this method
    // itself.
    return talvor::contactRevision(contact);
}

QCoro::Task<std::optional<Contact>> ContactsService::readContact(QString contactID)
{
    // Does not load by itself: before a load, or without access, the answer is the same as for a
    // contact that does not exist.
    if (!m_store || !m_authorized)
        co_return std::nullopt;
    ContactStore *const store = m_store.get();
    // Read from the store and not from the listing, whose entries lack the separate name parts and
    // the value identifiers and labels an editor needs.
    QFuture<std::optional<Contact>> reading =
        QtConcurrent::run([store, contactID] { return store->contact(contactID); });
    keep(QFuture<void>(reading));
    co_return co_await reading;
}

QCoro::Task<Result<Contact, ContactEditError>> ContactsService::saveContact(
    Contact edited, std::optional<ExternalEditRevision> remembered)
{
    if (!m_store || !m_authorized)
        co_return Failure{ContactEditError{ContactEditError::Code::Store, storeError(ContactStoreError::Code::AccessDenied)}};
    const QPointer<ContactsService> self(this);
    ContactStore *const store = m_store.get();
    // The contact and revision are captured by value, so the worker shares only the store with
    // this thread.
    QFuture<WriteOutcome> saving = QtConcurrent::run(
        [store, edited, remembered] { return updateContact(*store, edited, remembered); });
    keep(QFuture<void>(saving));
    const WriteOutcome outcome = co_await saving;
    if (!outcome.saved) {
        // Only store failures are logged; a deleted or changed contact is an expected outcome that
        // the caller shows.
        if (outcome.error->code == ContactEditError::Code::Store)
            qCWarning(contactsLog) << "a contact edit was not saved:" << outcome.error->description();
        co_return Failure{*outcome.error};
    }
    if (self)
        replaceEntry(*outcome.saved);
    co_return *outcome.saved;
}

void ContactsService::keep(QFuture<void> work)
{
    // Finished work is dropped at each addition, so the list does not grow with every read and
    // write.
    m_work.removeIf([](const QFuture<void> &done) { return done.isFinished(); });
    m_work.append(std::move(work));
}

} // namespace talvor
