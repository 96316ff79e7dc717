#pragma once

#include "platform/contactstore/VCardProperty.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace talvor {

enum class VCardVersion { V3, V4 };

// One vCard as a file holds it: its content lines from BEGIN to END and the bytes around
// them. A property read from the file and left alone is written back with its exact bytes.
struct VCardCard {
    VCardVersion version = VCardVersion::V4;
    // Bytes before BEGIN (a byte-order mark, blank lines) and after END.
    QByteArray leading;
    QByteArray trailing;
    // BEGIN:VCARD first, END:VCARD last.
    QList<VCardProperty> properties;
    // The line break of new lines: the one the file uses, CRLF for a new file.
    QByteArray lineBreak = QByteArrayLiteral("\r\n");

    // A card of `version` holding only BEGIN, VERSION and END.
    static VCardCard empty(VCardVersion version);

    QByteArray serialize() const;

    // The first property named `name`, or -1.
    qsizetype indexOf(QStringView name) const;
    qsizetype endIndex() const { return properties.size() - 1; }
    // Puts `property` at `index`, or before END when `index` is -1.
    void put(qsizetype index, VCardProperty property);
    // Sets the first property named like `property`, adding it before END when there is none.
    void set(VCardProperty property);
    // Removes every property named `name`.
    void removeAll(QStringView name);
    // A group name ("itemN") that no property of the card uses and `taken` does not hold.
    QString unusedGroupName(const QStringList &taken = {}) const;
};

} // namespace talvor
