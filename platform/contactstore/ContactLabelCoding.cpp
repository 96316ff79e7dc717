/*
 * Translates between the store's label names and the two forms a card uses, TYPE values and
 * X-ABLabel text. Reading goes through label(), which prefers the group's label line and falls
 * back to the TYPE tokens. Writing asks typeTokens() first, and an empty answer means the label
 * needs the text from labelLineText(). One table of names serves both directions of the label
 * line.
 */
#include "platform/contactstore/ContactLabelCoding.h"

#include "platform/contactstore/ContactLabel.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// The labels the store knows by name, by the name an X-ABLabel line gives them.
const QHash<QString, QString> &namedLabels()
{
    static const QHash<QString, QString> labels = {
        {u"Home"_s, ContactLabel::home},         {u"Work"_s, ContactLabel::work},
        {u"School"_s, ContactLabel::school},     {u"Other"_s, ContactLabel::other},
        {u"Mobile"_s, ContactLabel::mobile},     {u"iPhone"_s, ContactLabel::iPhone},
        {u"Main"_s, ContactLabel::main},         {u"HomeFAX"_s, ContactLabel::homeFax},
        {u"WorkFAX"_s, ContactLabel::workFax},   {u"OtherFAX"_s, ContactLabel::otherFax},
        {u"Pager"_s, ContactLabel::pager},
    };
    return labels;
}

// Must cover the tokens phoneLabel() reads. One left out here would not count as a label token, so
// it could stay on a property beside its new label and still be read.
const QStringList phoneLabelTokens = {u"cell"_s, u"mobile"_s, u"iphone"_s, u"main"_s, u"pager"_s,
                                      u"home"_s, u"work"_s,   u"fax"_s,    u"other"_s};
const QStringList emailLabelTokens = {u"home"_s, u"work"_s, u"other"_s, u"school"_s};

// The first TYPE value of the list that the property carries names its label.
std::optional<QString> firstLabel(const QStringList &tokens, const QList<std::pair<QString, QString>> &labelsByToken)
{
    // The order of the pairs decides, not the order in the card: a phone with "home,cell" is
    // mobile, because cell is listed before home.
    for (const auto &[token, label] : labelsByToken) {
        if (tokens.contains(token))
            return label;
    }
    return std::nullopt;
}

std::optional<QString> phoneLabel(const QStringList &tokens)
{
    // Fax is tested first because it changes what home and work mean: "work,fax" gives workFax,
    // and "fax" with neither gives otherFax, so a fax number is never left without a label.
    if (tokens.contains(u"fax"_s))
        return firstLabel(tokens, {{u"home"_s, ContactLabel::homeFax}, {u"work"_s, ContactLabel::workFax}})
            .value_or(ContactLabel::otherFax);
    return firstLabel(tokens, {{u"cell"_s, ContactLabel::mobile},
                               {u"mobile"_s, ContactLabel::mobile},
                               {u"iphone"_s, ContactLabel::iPhone},
                               {u"main"_s, ContactLabel::main},
                               {u"pager"_s, ContactLabel::pager},
                               {u"home"_s, ContactLabel::home},
                               {u"work"_s, ContactLabel::work},
                               {u"other"_s, ContactLabel::other}});
}

std::optional<QString> emailLabel(const QStringList &tokens)
{
    return firstLabel(tokens, {{u"home"_s, ContactLabel::home},
                               {u"work"_s, ContactLabel::work},
                               {u"school"_s, ContactLabel::school},
                               {u"other"_s, ContactLabel::other}});
}

} // namespace

std::optional<QString> ContactLabelCoding::label(ContactFieldKind kind, const VCardProperty &property,
                                                 const std::optional<QString> &groupLabel)
{
    // A label line wins even when TYPE values name something else, and its text is a label in any
    // case, known or not.
    if (groupLabel)
        return labelFromLabelLine(*groupLabel);
    const QStringList tokens = property.typeTokens();
    return kind == ContactFieldKind::Phone ? phoneLabel(tokens) : emailLabel(tokens);
}

QStringList ContactLabelCoding::typeTokens(ContactFieldKind kind, const QString &label)
{
    // These two labels are spelled like their TYPE values, so the label itself is the token, for
    // phones and e-mail addresses alike.
    if (label == ContactLabel::home || label == ContactLabel::work)
        return {label};
    if (kind == ContactFieldKind::Email)
        return {};
    if (label == ContactLabel::mobile)
        return {u"cell"_s};
    if (label == ContactLabel::homeFax)
        return {u"home"_s, u"fax"_s};
    if (label == ContactLabel::workFax)
        return {u"work"_s, u"fax"_s};
    if (label == ContactLabel::otherFax)
        return {u"fax"_s};
    if (label == ContactLabel::pager)
        return {u"pager"_s};
    // Main, iPhone, school, other and the user's own labels end here and go to a label line,
    // although some of them are also understood as TYPE values when read.
    return {};
}

bool ContactLabelCoding::isLabelToken(ContactFieldKind kind, const QString &token)
{
    return (kind == ContactFieldKind::Phone ? phoneLabelTokens : emailLabelTokens).contains(token);
}

QString ContactLabelCoding::labelFromLabelLine(const QString &text)
{
    // Cards from one platform's address book wrap the names in "_$!<" and ">!$_".
    const bool wrapped = text.startsWith(u"_$!<") && text.endsWith(u">!$_") && text.size() > 8;
    // The two wrappers take four characters each: "_$!<Main>!$_" has 12, so 4 are kept from
    // position 4. A wrapper with nothing inside has just 8 and stays as it is.
    const QString name = wrapped ? text.mid(4, text.size() - 8) : text;
    // Walks the table because a hash lookup would be case-sensitive; "HOMEFAX" must still find
    // homeFax.
    for (auto known = namedLabels().cbegin(); known != namedLabels().cend(); ++known) {
        if (known.key().compare(name, Qt::CaseInsensitive) == 0)
            return known.value();
    }
    return name;
}

QString ContactLabelCoding::labelLineText(const QString &label)
{
    // Reverse lookup by value, unambiguous because each label stands in the table once. A label
    // that is not there gives an empty name and is written as its own text.
    const QString name = namedLabels().key(label);
    return name.isEmpty() ? label : name;
}

} // namespace talvor
