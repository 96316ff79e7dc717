/*
 * Reduces a stored contact to the entry used in lists, and derives the texts shown for it. A
 * contact is listed if it has a name, an organisation to stand in for one, or an e-mail address; a
 * phone number alone is not enough.
 */
#include "contacts/ContactEntry.h"

#include "core/SpacesAndTabs.h"

#include <QTextBoundaryFinder>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

QStringList values(const QList<ContactLabeledValue> &labeled)
{
    QStringList texts;
    texts.reserve(labeled.size());
    for (const ContactLabeledValue &value : labeled)
        texts.append(value.value);
    return texts;
}

std::optional<QString> presentText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The first user-perceived character of a non-empty text.
QString firstCharacter(const QString &word)
{
    // Cutting at a grapheme boundary keeps a surrogate pair or a letter with its combining accent
    // whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = graphemes.toNextBoundary();
    return word.left(end > 0 ? end : 1);
}


} // namespace


std::optional<ContactEntry> ContactEntry::of(const Contact &contact)
{
    QStringList nameParts;
    if (!contact.givenName.isEmpty())
        nameParts.append(contact.givenName);
    if (!contact.familyName.isEmpty())
        nameParts.append(contact.familyName);
    // Trimming makes a name of blanks count as empty, so the organisation takes its place.
    QString name = nameParts.join(u' ').trimmed();
    if (name.isEmpty())
        name = contact.organizationName.trimmed();
    QStringList emails = values(contact.emailAddresses);
    if (name.isEmpty() && emails.isEmpty())
        return std::nullopt;
    return ContactEntry{contact.identifier,
                        std::move(name),
                        std::move(emails),
                        values(contact.phoneNumbers),
                        presentText(contact.organizationName),
                        presentText(contact.jobTitle),
                        contact.imageData};
}

QString ContactEntry::initials() const
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return u"•"_s;
    QString initials;
    // "Anna Maria Lind" gives "AM": the first two words count, not the first and last.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        initials += firstCharacter(words.at(i));
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return initials.toUpper();
}

QString ContactEntry::subtitle() const
{
    // A present but empty text is passed over as well, since an entry need not come from of().
    if (jobTitle && !jobTitle->isEmpty())
        return *jobTitle;
    if (organization && !organization->isEmpty())
        return *organization;
    if (!emails.isEmpty())
        return emails.constFirst();
    if (!phones.isEmpty())
        return phones.constFirst();
    return {};
}

QStringList ContactEntry::usableEmails() const
{
    QStringList usable;
    for (const QString &email : emails) {
        QString trimmed = trimmedOfSpacesAndTabs(email);
        if (trimmed.contains(u'@'))
            usable.append(std::move(trimmed));
    }
    return usable;
}

} // namespace talvor
