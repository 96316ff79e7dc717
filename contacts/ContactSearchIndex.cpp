/*
 * Finds contacts by substring, using a cheap bit test before the text comparison. The constructor
 * folds each entry's texts and gathers their neighbouring pairs into a signature. A query is
 * folded the same way, and only entries whose signature holds all its bits are compared. Results
 * are positions in the list the index was built from, so they are valid only with that list.
 */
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
    // The finder answers -1 past the end; "e" with a combining accent counts as one character.
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

bool anyContains(const QStringList &texts, const QString &query)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&query](const QString &text) { return text.contains(query); });
}

} // namespace

void ContactSearchIndex::Signature::add(const QString &text)
{
    // "anna" adds the pairs "an", "nn" and "na"; a text shorter than two code units adds nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const quint32 pair = (quint32(text.at(i).unicode()) << 16) | text.at(i + 1).unicode();
        // A multiplicative hash's top byte spreads the pairs of similar letters over the bits.
        const quint32 bit = (pair * 0x9E3779B1u) >> 24;
        // The top two of the eight bits choose the word, the lower six the bit in it: 200 is bit 8
        // of word 3.
        bits[bit >> 6] |= quint64(1) << (bit & 63);
    }
}

bool ContactSearchIndex::Signature::holds(const Signature &other) const
{
    // A text containing the query contains all its pairs, so a failed test rules out a match. A
    // passed one proves nothing, as different pairs can share a bit.
    return (bits[0] & other.bits[0]) == other.bits[0] && (bits[1] & other.bits[1]) == other.bits[1]
        && (bits[2] & other.bits[2]) == other.bits[2] && (bits[3] & other.bits[3]) == other.bits[3];
}

ContactSearchIndex::ContactSearchIndex(const QList<ContactEntry> &entries)
{
    // Both lists are filled in step: one position means the same entry in each.
    m_keys.reserve(entries.size());
    m_signatures.reserve(entries.size());
    for (const ContactEntry &entry : entries) {
        QStringList emails;
        emails.reserve(entry.emails.size());
        for (const QString &email : entry.emails)
            emails.append(email.toLower());
        Key key{entry.name.toLower(), std::move(emails), entry.phones};
        Signature signature;
        signature.add(key.name);
        std::for_each(key.emails.cbegin(), key.emails.cend(), [&](const QString &text) { signature.add(text); });
        std::for_each(key.phones.cbegin(), key.phones.cend(), [&](const QString &text) { signature.add(text); });
        m_keys.append(std::move(key));
        m_signatures.append(signature);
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
    Signature wanted;
    wanted.add(*folded);
    for (qsizetype i = 0; i < m_keys.size() && found.size() < limit; ++i) {
        if (!m_signatures.at(i).holds(wanted))
            continue;
        const Key &key = m_keys.at(i);
        // The texts still decide, because the pairs may come from different ones: "ana" passes the
        // signature of name "Jan" with e-mail "nadia@…", yet neither contains it.
        if (key.name.contains(*folded) || anyContains(key.emails, *folded) || anyContains(key.phones, *folded))
            found.append(i);
    }
    return found;
}

} // namespace talvor
