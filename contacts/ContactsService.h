#pragma once

#include "contacts/ContactEditError.h"
#include "contacts/ContactEntry.h"
#include "contacts/ContactSearchIndex.h"
#include "core/Result.h"
#include "platform/contactstore/ContactStore.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace talvor {

// The program's one view of the user's contacts: the contacts as last loaded, in the store's
// order, with an index by identifier, a search folded at load and the thumbnails it has
// made. Construction touches nothing; the first `load` opens the contacts store (off the main
// thread), asks for access when the user has not decided yet, and reads every contact. After
// that the list follows changes of the store, also by other programs. Identifiers are only
// ever keys of the store's own index, never parts of a path. Main thread only.
class ContactsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool authorized READ authorized NOTIFY authorizedChanged)

public:
    // The largest side of a thumbnail made by `image`.
    static constexpr int thumbnailSide = 128;

    // Without an authorizer in `options`, access is asked through the one given to
    // setAccessAuthorizer, and stays undecided without one.
    explicit ContactsService(ContactStoreOptions options = {}, QObject *parent = nullptr);
    ~ContactsService() override;

    void setAccessAuthorizer(ContactAccessAuthorizer authorizer);

    const QList<ContactEntry> &contacts() const { return m_contacts; }
    // Loading has finished, with or without access.
    bool loaded() const { return m_loaded; }
    // Access to the contacts was granted.
    bool authorized() const { return m_authorized; }

    enum class AccessQuestion {
        AskWhenUndecided,
        // Loads only when the user already allowed access, asking nothing.
        OnlyWhenGranted,
        // Asks again after a refusal (the user asked to allow access), also once loaded
        // without access.
        AskAgainWhenRefused,
    };

    // Returns at once once loaded; otherwise opens the store, asks for access when it is
    // undecided and reads all contacts (those with neither a name nor an e-mail are left out).
    // Without access the list is empty. Either way `loaded` is true afterwards. Loads asked for
    // while one runs wait for it.
    QCoro::Task<> load(AccessQuestion question = AccessQuestion::AskWhenUndecided);

    // At most `limit` contacts in list order whose lower-cased name or e-mail, or whose phone
    // number, contains the query trimmed of spaces and tabs and lower-cased; none for a query
    // of fewer than two characters.
    QList<ContactEntry> search(const QString &query, qsizetype limit) const;
    std::optional<ContactEntry> entry(const QString &contactID) const;
    // The contact's thumbnail, made from its photo on first use and kept; none without such
    // a contact, without a photo, or when the photo is no image.
    std::optional<QImage> image(const QString &contactID);

    // Saves a new contact in the store's default writable address book: the name up to its
    // first space is the given name, the rest the family name; the e-mail, when not empty, a
    // work address and the phone, when not empty, a mobile number. The new contact joins the
    // list at once. Its identifier, or why nothing was saved.
    QCoro::Task<Result<QString, ContactStoreError>> createContact(QString name, std::optional<QString> phone,
                                                                 std::optional<QString> email);

    // The revision an editor keeps of a contact; none when its digest cannot be made.
    static std::optional<ExternalEditRevision> contactRevision(const Contact &contact);
    // The contact as the store holds it now, read off the main thread; none without access,
    // before loading, or when the store holds no such contact.
    QCoro::Task<std::optional<Contact>> readContact(QString contactID);
    // Saves the edited fields of a contact read with `remembered` as its revision: refused
    // when the store's contact is gone, or its revision is missing or not the remembered one.
    // The saved contact as read back.
    QCoro::Task<Result<Contact, ContactEditError>> saveContact(Contact edited,
                                                               std::optional<ExternalEditRevision> remembered);

Q_SIGNALS:
    void contactsChanged();
    void loadedChanged();
    void authorizedChanged();
    // A load ran to its end.
    void loadFinished();

private:
    struct Listing {
        QList<ContactEntry> entries;
        ContactSearchIndex index;
    };

    static Listing listing(const QList<Contact> &contacts);
    QCoro::Task<ContactAuthorizationStatus> askAccess();
    QCoro::Task<> openStore();
    QCoro::Task<> readAll();
    void publish(Listing listing);
    void replaceEntry(const Contact &contact);
    void keep(QFuture<void> work);

    ContactStoreOptions m_options;
    ContactAccessAuthorizer m_authorizer;
    std::unique_ptr<ContactStore> m_store;
    QList<ContactEntry> m_contacts;
    QHash<QString, qsizetype> m_byID;
    ContactSearchIndex m_index;
    // Null images stand for photos that are no image.
    QHash<QString, QImage> m_images;
    bool m_loaded = false;
    bool m_authorized = false;
    bool m_loading = false;
    bool m_reading = false;
    // A change of the store came while the contacts were being read.
    bool m_rereadPending = false;
    // Work on other threads that uses the store; waited for before the store goes.
    QList<QFuture<void>> m_work;
};

} // namespace talvor
