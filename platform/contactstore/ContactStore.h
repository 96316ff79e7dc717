#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "platform/contactstore/ContactAccess.h"
#include "platform/contactstore/ContactSaveRequest.h"
#include "platform/contactstore/ContactStoreError.h"
#include "platform/contactstore/ContactTree.h"
#include "platform/contactstore/ContactTypes.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class TreeWatcher;

// Asks the user whether the program may use the contacts: FullAccess, Denied or Restricted
// is the answer to keep; NotDetermined leaves the question open (the dialog could not be shown).
using ContactAccessAuthorizer = std::function<QCoro::Task<ContactAuthorizationStatus>()>;

struct ContactStoreOptions {
    // The tree; empty for ~/.local/share/contacts.
    QString rootPath;
    // Where the access answer is kept; empty for ~/.config/Talvor/contacts-access.json.
    QString accessFilePath;
    // Without one, access stays undetermined.
    ContactAccessAuthorizer authorizer;
    // How long the change signal waits for more changes.
    int coalescingMilliseconds = 200;
    // Stamps REV; the wall clock when none.
    const Clock *clock = nullptr;
    // Writes the card files of saves; writeFileDurably when none.
    ContactFileWrite writeFile;

    static QString defaultRootPath();
    static QString defaultAccessFilePath();
};

// The contacts database of the desktop: a vdir tree of vCard files that other programs
// (address books, vdirsyncer) read and write as well. A first start creates one local account
// with one address book. Every read and write requires full access: without it, reads give
// nothing and writes fail with AccessDenied. Files that cannot be read as contacts are passed
// over, listed in `issues`, and never rewritten or removed. The reads and `execute` may be
// called from any thread; `requestAccess` and the signals belong to the store's thread. A store
// opened on another thread (the first read of a large tree takes a while) may be moved whole
// to the thread that uses it.
class ContactStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(talvor::ContactAuthorizationStatus authorizationStatus READ authorizationStatus NOTIFY
                   authorizationStatusChanged)

public:
    // Deletes the temporary files that interrupted writes left in the tree and beside the
    // access file, then reads the tree.
    explicit ContactStore(ContactStoreOptions options = {}, QObject *parent = nullptr);
    ~ContactStore() override;

    ContactAuthorizationStatus authorizationStatus() const;
    enum class AccessRequest {
        WhenUndecided,
        // Also when the user refused before (the user asked for it again); never when
        // access is restricted.
        AlsoWhenRefused,
    };

    // Asks the authorizer once when access is not determined and keeps the answer; several
    // requests while it asks share its answer. True with full access. The store must outlive
    // the request.
    QCoro::Task<bool> requestAccess(AccessRequest request = AccessRequest::WhenUndecided);

    QList<ContactContainer> containers() const;
    QString defaultContainerIdentifier() const;
    // Every contact, address book by address book, each in file name order.
    QList<Contact> contacts() const;
    std::optional<Contact> contact(const QString &identifier) const;
    QList<ContactGroup> groups() const;
    // What the store passed over at its last read of the tree, and what a first start could
    // not create.
    QList<ContactFileIssue> issues() const;

    Result<void, ContactStoreError> execute(const ContactSaveRequest &request);

Q_SIGNALS:
    // The tree changed: a save of this store or of another program. Coalesced.
    void changed();
    void authorizationStatusChanged();
    // The authorizer answered a request, also when it left the question open.
    void accessRequestFinished();

private:
    bool hasAccess() const;
    std::shared_ptr<const ContactTreeSnapshot> readableSnapshot() const;
    void settle();

    const ContactStoreOptions m_options;
    ContactAccess m_access;
    mutable ContactTree m_tree;
    std::optional<ContactFileIssue> m_creationIssue;
    QMutex m_saveMutex;
    TreeWatcher *m_watcher = nullptr;
    QByteArray m_signature;
    bool m_asking = false;
};

} // namespace talvor
