/*
 * Turns the service's contacts into the titled sections of the sidebar. A change of the list first
 * sorts a copy by name and then groups it, while a new query only regroups the sorted copy.
 * Creating a contact goes through the service and ends in either an error text or a new selection.
 * Signals go out only when the value they announce differs from the one held.
 */
#include "contacts/ContactsSidebarModel.h"

#include "contacts/ContactSearchIndex.h"
#include "core/LocalizedText.h"

#include <QCollator>
#include <QPointer>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Takes the whole first grapheme instead of one QChar, so a letter followed by a combining accent
// keeps the accent in its title. An empty name, or one such as "7 Hills", comes under "#".
QString sectionTitle(const QString &name)
{
    if (name.isEmpty() || !name.at(0).isLetter())
        return u"#"_s;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

} // namespace

ContactsSidebarModel::ContactsSidebarModel(ContactsService &service, QObject *parent)
    : QObject(parent), m_service(service)
{
    connect(&m_service, &ContactsService::contactsChanged, this, [this] {
        sortContacts();
        rebuildSections();
    });
    sortContacts();
    rebuildSections();
}

void ContactsSidebarModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    rebuildSections();
}

void ContactsSidebarModel::setSelectedContactID(const std::optional<QString> &contactID)
{
    if (m_selectedContactID == contactID)
        return;
    m_selectedContactID = contactID;
    Q_EMIT selectedContactIDChanged();
}

void ContactsSidebarModel::sortContacts()
{
    m_sorted = m_service.contacts();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable: names that collate as equal, such as "anna" and "Anna", keep the
    // service's order.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [&collator](const ContactEntry &a, const ContactEntry &b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

void ContactsSidebarModel::rebuildSections()
{
    // Unset means the query narrows nothing; set but empty means it matched nobody, which leaves
    // no sections. The limit passed to the search is the size of the whole list, so no match is
    // cut off.
    std::optional<QSet<QString>> found;
    if (ContactSearchIndex::normalizedQuery(m_query)) {
        found.emplace();
        for (const ContactEntry &entry : m_service.search(m_query, m_service.contacts().size()))
            found->insert(entry.id);
    }
    QList<ContactSection> sections;
    for (const ContactEntry &entry : std::as_const(m_sorted)) {
        if (found && !found->contains(entry.id))
            continue;
        const QString title = sectionTitle(entry.name);
        // Only the last section is compared, which relies on the name order: Alex, Anna, Boris
        // gives "A" with two contacts and "B" with one.
        if (sections.isEmpty() || sections.constLast().title != title)
            sections.append({title, {}});
        sections.last().contacts.append(entry);
    }
    if (sections == m_sections)
        return;
    m_sections = std::move(sections);
    Q_EMIT sectionsChanged();
}

QCoro::Task<bool> ContactsSidebarModel::createContact(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        setCreateError(localized(u"Введите имя контакта.", u"Enter a name for the contact."));
        co_return false;
    }
    const QPointer<ContactsSidebarModel> self(this);
    QCoro::Task<Result<QString, ContactStoreError>> creating = m_service.createContact(trimmed, std::nullopt, std::nullopt);
    const Result<QString, ContactStoreError> created = co_await creating;
    // The model may be destroyed during the wait. Then no member is touched and only the outcome
    // of the save is returned.
    if (!self)
        co_return created.hasValue();
    if (!created) {
        setCreateError(created.error().description());
        co_return false;
    }
    setCreateError({});
    setSelectedContactID(*created);
    co_return true;
}

void ContactsSidebarModel::setCreateError(const QString &error)
{
    if (m_createError == error)
        return;
    m_createError = error;
    Q_EMIT createErrorChanged();
}

} // namespace talvor
