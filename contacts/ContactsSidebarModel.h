#pragma once

#include "contacts/ContactsService.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvor {

// The contacts under one letter of the sidebar.
struct ContactSection {
    // The upper-cased first character of the names, "#" for names that start with no letter.
    QString title;
    QList<ContactEntry> contacts;

    bool operator==(const ContactSection &) const = default;
};

// The contacts list beside the contact editor: every contact sorted by name in the
// locale's collation and grouped by first letter, narrowed by the search field, with the
// selected contact and the new-contact action. Main thread only.
class ContactsSidebarModel : public QObject {
    Q_OBJECT

public:
    // `service` outlives the model.
    explicit ContactsSidebarModel(ContactsService &service, QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // A query of fewer than two characters narrows nothing, as the service searches from two.
    const QList<ContactSection> &sections() const { return m_sections; }

    const std::optional<QString> &selectedContactID() const { return m_selectedContactID; }
    void setSelectedContactID(const std::optional<QString> &contactID);

    // Saves a contact with the name (trimmed; an empty one is refused) and selects it; the
    // error of a failed save is `createError`.
    QCoro::Task<bool> createContact(QString name);
    const QString &createError() const { return m_createError; }

Q_SIGNALS:
    void sectionsChanged();
    void selectedContactIDChanged();
    void createErrorChanged();

private:
    void sortContacts();
    void rebuildSections();
    void setCreateError(const QString &error);

    ContactsService &m_service;
    QString m_query;
    // The service's contacts in name order, sorted once per change of the list.
    QList<ContactEntry> m_sorted;
    QList<ContactSection> m_sections;
    std::optional<QString> m_selectedContactID;
    QString m_createError;
};

} // namespace talvor
