/*
 * Edits a card as an ordered list of content lines and turns it back into bytes. indexOf yields an
 * index that put takes, so a lookup that finds nothing (-1) becomes an insertion before END. On
 * output a property that still has its raw bytes is copied verbatim, and one without them goes
 * through writeVCardProperty.
 */
#include "platform/contactstore/VCardCard.h"

#include "platform/contactstore/VCardWriter.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace talvor {

VCardCard VCardCard::empty(VCardVersion version)
{
    VCardCard card;
    card.version = version;
    card.properties = {
        {{}, u"BEGIN"_s, {}, u"VCARD"_s, {}},
        {{}, u"VERSION"_s, {}, version == VCardVersion::V3 ? u"3.0"_s : u"4.0"_s, {}},
        {{}, u"END"_s, {}, u"VCARD"_s, {}},
    };
    return card;
}

QByteArray VCardCard::serialize() const
{
    QByteArray bytes = leading;
    for (const VCardProperty &property : properties)
        bytes += property.raw.isEmpty() ? writeVCardProperty(property, version, lineBreak) : property.raw;
    bytes += trailing;
    return bytes;
}

qsizetype VCardCard::indexOf(QStringView name) const
{
    for (qsizetype i = 0; i < properties.size(); ++i) {
        if (properties[i].is(name))
            return i;
    }
    return -1;
}

void VCardCard::put(qsizetype index, VCardProperty property)
{
    if (index < 0)
        properties.insert(endIndex(), std::move(property));
    else
        properties[index] = std::move(property);
}

void VCardCard::set(VCardProperty property)
{
    const qsizetype index = indexOf(property.name);
    // Raw bytes would win over the new value in serialize, so they are dropped here; put itself
    // leaves raw as the caller passed it.
    property.raw.clear();
    put(index, std::move(property));
}

void VCardCard::removeAll(QStringView name)
{
    properties.removeIf([&](const VCardProperty &property) { return property.is(name); });
}

QString VCardCard::unusedGroupName(const QStringList &taken) const
{
    QSet<QString> used;
    for (const VCardProperty &property : properties)
        used.insert(property.group.toLower());
    for (const QString &name : taken)
        used.insert(name.toLower());
    // Names are compared in lower case, so a card using ITEM1 and item2 gets item3.
    for (int n = 1;; ++n) {
        const QString name = u"item%1"_s.arg(n);
        if (!used.contains(name))
            return name;
    }
}

} // namespace talvor
