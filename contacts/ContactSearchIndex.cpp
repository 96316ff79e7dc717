#include "contacts/ContactSearchIndex.h"

#include "core/SpacesAndTabs.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace talvor {
namespace {

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

bool anyContains(const QStringList &texts, const QString &query)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&query](const QString &text) { return text.contains(query); });
}

} // namespace

ContactSearchIndex::ContactSearchIndex(const QList<ContactEntry> &entries)
{
    m_keys.reserve(entries.size());
    for (const ContactEntry &entry : entries) {
        QStringList emails;
        emails.reserve(entry.emails.size());
        for (const QString &email : entry.emails)
            emails.append(email.toLower());
        m_keys.append({entry.name.toLower(), std::move(emails), entry.phones});
    }
}

std::optional<QString> ContactSearchIndex::normalizedQuery(const QString &query)
{
    QString folded = trimmedOfSpacesAndTabs(query).toLower();
    // Fewer code units than characters is impossible: count characters only when it matters.
    if (folded.size() < minimumQueryCharacters || characterCount(folded) < minimumQueryCharacters)
        return std::nullopt;
    return folded;
}

QList<qsizetype> ContactSearchIndex::matches(const QString &query, qsizetype limit) const
{
    QList<qsizetype> found;
    const std::optional<QString> folded = normalizedQuery(query);
    if (!folded || limit <= 0)
        return found;
    for (qsizetype i = 0; i < m_keys.size() && found.size() < limit; ++i) {
        const Key &key = m_keys.at(i);
        if (key.name.contains(*folded) || anyContains(key.emails, *folded) || anyContains(key.phones, *folded))
            found.append(i);
    }
    return found;
}

} // namespace talvor
