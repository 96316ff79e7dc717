#pragma once

#include "contacts/ContactsService.h"
#include "links/drag/DragPayloads.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace talvor {

class LinksViewModel;

// The picker that links contacts to one task: the contacts narrowed by a search text, each
// marked when the task is linked to it already. Main thread only.
class TaskContactPickerModel : public QObject {
    Q_OBJECT

public:
    struct Row {
        ContactEntry contact;
        // The task is linked to the contact: the row cannot be picked.
        bool linked = false;

        bool operator==(const Row &) const = default;
    };

    // Links the dragged contact to the reminder with that external identifier, telling the
    // outcome itself; whether the link is stored.
    using LinkToReminder = std::function<QCoro::Task<bool>(ContextDrag, QString reminderID)>;

    // `service` and `links` outlive the model.
    TaskContactPickerModel(ContactsService &service, const LinksViewModel &links, QString reminderID,
                           LinkToReminder linkToReminder, QObject *parent = nullptr);

    // The contacts in the service's order whose name or one of whose e-mail addresses
    // contains the text, ignoring case; every contact for an empty text. The text is taken
    // as typed: neither trimmed nor matched against phone numbers.
    static QList<ContactEntry> filteredContacts(const QList<ContactEntry> &contacts, const QString &searchText);
    // Whether a link joins the task and the contact, in either direction.
    static bool isLinked(const LinksViewModel &links, const QString &reminderID, const QString &contactID);

    const QString &reminderID() const { return m_reminderID; }
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const QList<Row> &rows() const { return m_rows; }
    // Loading ended without access to the contacts.
    bool showsNoAccess() const { return m_service.loaded() && !m_service.authorized(); }

    // Loads the contacts (asking for access when undecided); the rows follow.
    QCoro::Task<> load();
    // Links the contact to the task; nothing for a contact that is not listed, is linked, or
    // is being linked by an earlier pick (a click that is also an activation picks once).
    QCoro::Task<bool> pick(QString contactID);

Q_SIGNALS:
    // The rows or the no-access state changed.
    void rowsChanged();

private:
    void rebuild();

    ContactsService &m_service;
    const LinksViewModel &m_links;
    const QString m_reminderID;
    LinkToReminder m_linkToReminder;
    QString m_searchText;
    QList<Row> m_rows;
    QSet<QString> m_picking;
};

} // namespace talvor
