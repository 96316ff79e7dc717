#pragma once

#include "contacts/ContactEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace talvor {

// The contact search, folded once when the contacts are loaded so that a keystroke only
// compares texts: a contact matches when its lower-cased name or one of its lower-cased
// e-mail addresses contains the query, or one of its phone numbers (as stored) does. Each
// contact keeps a signature of the pairs of neighbouring code units in those texts, so that
// a keystroke compares texts only with contacts that hold every pair of the query: one that
// matches nobody reads a few bytes a contact instead of its texts.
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

    // One bit of 256 for each pair of neighbouring code units a text holds.
    struct Signature {
        std::array<quint64, 4> bits{};
        void add(const QString &text);
        bool holds(const Signature &other) const;
    };

    QList<Key> m_keys;
    QList<Signature> m_signatures;
};

} // namespace talvor
