/*
 * Guards the contacts tree with an access check and turns changes on disk into one signal. Reads
 * go through readableSnapshot, which scans the tree again at each call; execute checks access
 * itself, then prepares and commits a transaction against a fresh snapshot under m_saveMutex. The
 * constructor has to clean up, create the first account and record a signature before the watcher
 * is connected. From then on settle compares signatures and emits changed when they differ.
 */
#include "platform/contactstore/ContactStore.h"

#include "core/TreeWatcher.h"
#include "platform/contactstore/ContactSaveTransaction.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QStandardPaths>

#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Fills the paths, clock and write function once, so later code uses them without checks. The
// authorizer may stay empty; requestAccess tests for that.
ContactStoreOptions withDefaults(ContactStoreOptions options)
{
    if (options.rootPath.isEmpty())
        options.rootPath = ContactStoreOptions::defaultRootPath();
    if (options.accessFilePath.isEmpty())
        options.accessFilePath = ContactStoreOptions::defaultAccessFilePath();
    if (!options.clock)
        options.clock = &Clock::system();
    if (!options.writeFile)
        options.writeFile = writeFileDurably;
    return options;
}

} // namespace

QString ContactStoreOptions::defaultRootPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/contacts"_s;
}

QString ContactStoreOptions::defaultAccessFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Talvor/contacts-access.json"_s;
}

// Members are initialised in the order of their declaration: m_options has to stay above m_access
// and m_tree, which take the paths that withDefaults filled in.
ContactStore::ContactStore(ContactStoreOptions options, QObject *parent)
    : QObject(parent)
    , m_options(withDefaults(std::move(options)))
    , m_access(m_options.accessFilePath)
    , m_tree(m_options.rootPath)
    , m_watcher(new TreeWatcher(m_options.coalescingMilliseconds, this))
{
    // File times are the wall clock's.
    const Date now = Clock::system().now();
    removeLeftoverTemporaryFiles(QFileInfo(m_options.accessFilePath).path(), now);
    m_tree.clearInterruptedWrites(now);
    // Comes before the first refresh so that the signature recorded below already covers the new
    // account; otherwise the first settle would announce it as a change. A failure does not stop
    // the start: it is kept and shown through issues.
    const auto created = m_tree.createDefaultAccountIfEmpty();
    if (!created)
        m_creationIssue = ContactFileIssue{ContactFileIssue::Reason::NotCreated, created.error().path,
                                           created.error().detail};
    const auto snapshot = m_tree.refresh();
    m_signature = snapshot->signature;
    m_watcher->watch(snapshot->watchedFolders);
    connect(m_watcher, &TreeWatcher::changed, this, &ContactStore::settle);
}

ContactStore::~ContactStore() = default;

ContactAuthorizationStatus ContactStore::authorizationStatus() const
{
    return m_access.status();
}

QCoro::Task<bool> ContactStore::requestAccess(AccessRequest request)
{
    if (m_asking) {
        auto finished = qCoro(this, &ContactStore::accessRequestFinished);
        co_await finished;
        co_return hasAccess();
    }
    const ContactAuthorizationStatus status = authorizationStatus();
    const bool asks = status == ContactAuthorizationStatus::NotDetermined
                      || (status == ContactAuthorizationStatus::Denied && request == AccessRequest::AlsoWhenRefused);
    if (!asks || !m_options.authorizer)
        co_return hasAccess();

    // Set before the authorizer is called: its task may suspend and let the event loop deliver
    // another request, which then has to take the waiting branch above.
    m_asking = true;
    QCoro::Task<ContactAuthorizationStatus> asking = m_options.authorizer();
    const ContactAuthorizationStatus answer = co_await asking;
    // Cleared before the signals, so that a slot calling requestAccess again is not sent to wait
    // for a signal that is just being emitted.
    m_asking = false;
    if (answer != ContactAuthorizationStatus::NotDetermined) {
        // The answer holds for this run; one that could not be stored is asked again at the
        // next start.
        std::ignore = m_access.remember(answer);
        Q_EMIT authorizationStatusChanged();
    }
    // Comes after remember, because the waiting requests read the stored status when they resume.
    // It is emitted for NotDetermined too, or they would wait on.
    Q_EMIT accessRequestFinished();
    co_return hasAccess();
}

bool ContactStore::hasAccess() const
{
    return authorizationStatus() == ContactAuthorizationStatus::FullAccess;
}

std::shared_ptr<const ContactTreeSnapshot> ContactStore::readableSnapshot() const
{
    // Without access this is an empty snapshot, not a null pointer, so callers dereference the
    // result unchecked.
    return hasAccess() ? m_tree.refresh() : std::make_shared<const ContactTreeSnapshot>();
}

QList<ContactContainer> ContactStore::containers() const
{
    QList<ContactContainer> containers;
    const auto snapshot = readableSnapshot();
    for (const ContactTreeCollection &collection : snapshot->collections)
        containers.append(collection.container);
    return containers;
}

QString ContactStore::defaultContainerIdentifier() const
{
    return readableSnapshot()->defaultContainerIdentifier();
}

QList<Contact> ContactStore::contacts() const
{
    return readableSnapshot()->contacts;
}

std::optional<Contact> ContactStore::contact(const QString &identifier) const
{
    // The index is valid only within the snapshot it came from, so the lookup and the list access
    // share one. A group's index counts in groups, hence the test for group.
    const auto snapshot = readableSnapshot();
    const auto item = snapshot->items.constFind(identifier);
    if (item == snapshot->items.constEnd() || item->group)
        return std::nullopt;
    return snapshot->contacts.at(item->index);
}

QList<ContactGroup> ContactStore::groups() const
{
    return readableSnapshot()->groups;
}

QList<ContactFileIssue> ContactStore::issues() const
{
    QList<ContactFileIssue> issues = readableSnapshot()->issues;
    if (m_creationIssue && hasAccess())
        issues.prepend(*m_creationIssue);
    return issues;
}

Result<void, ContactStoreError> ContactStore::execute(const ContactSaveRequest &request)
{
    if (!hasAccess())
        return Failure{ContactStoreError{ContactStoreError::Code::AccessDenied, {}, {}}};
    if (request.isEmpty())
        return {};
    Result<void, ContactStoreError> result;
    {
        // Held from the refresh to the end of the commit, so a second save prepares against the
        // tree the first one left.
        QMutexLocker lock(&m_saveMutex);
        ContactSaveTransaction transaction(m_tree.refresh(), m_options.clock->now().toDateTime(), m_options.writeFile);
        result = transaction.prepare(request);
        if (result)
            result = transaction.commit();
    }
    // A save may run on any thread; invokeMethod queues the call when the watcher lives on another
    // one. It also runs after a failed save, and settle stays silent if the tree is as before.
    QMetaObject::invokeMethod(m_watcher, &TreeWatcher::notify);
    return result;
}

void ContactStore::settle()
{
    const auto snapshot = m_tree.refresh();
    m_watcher->watch(snapshot->watchedFolders);
    if (snapshot->signature == m_signature)
        return;
    m_signature = snapshot->signature;
    Q_EMIT changed();
}

} // namespace talvor
