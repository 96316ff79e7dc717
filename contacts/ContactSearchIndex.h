#pragma once

#include "contacts/ContactEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The contact search, folded once when the contacts are loaded so that a keystroke only
// compares texts: a contact matches when its lower-cased name or one of its lower-cased
// e-mail addresses contains the query, or one of its phone numbers (as stored) does.
class ContactSearchIndex {
public:
    static constexpr qsizetype minimumQueryCharacters = 2;

    ContactSearchIndex() = default;
    explicit ContactSearchIndex(const QList<ContactEntry> &entries);

    // The query trimmed of spaces and tabs and lower-cased; none when it has fewer than two
    // characters left.
    static std::optional<QString> normalizedQuery(const QString &query);

    // The places of the first `limit` matching entries, in the entries' order.
    QList<qsizetype> matches(const QString &query, qsizetype limit) const;

    qsizetype size() const { return m_keys.size(); }

private:
    struct Key {
        QString name;
        QStringList emails;
        QStringList phones;
    };

    QList<Key> m_keys;
};

} // namespace talvor
