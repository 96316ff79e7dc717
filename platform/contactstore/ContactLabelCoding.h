#pragma once

#include "platform/contactstore/VCardProperty.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

enum class ContactFieldKind { Phone, Email };

// How a label is written in a card. A label that a standard TYPE value names ("cell", "home",
// "fax,work") is written as TYPE values; any other is written as an "X-ABLabel" line in the
// property's group, as address-book programs exchange them: plain text ("Main" for the labels
// the store knows by name, the text itself for the user's own). The wrapped form one platform
// writes ("_$!<Main>!$_") is read as well.
class ContactLabelCoding {
public:
    // The label of `property`: the text of its group's X-ABLabel line when there is one
    // (`groupLabel`), else what its TYPE values name; none when they name nothing.
    static std::optional<QString> label(ContactFieldKind kind, const VCardProperty &property,
                                        const std::optional<QString> &groupLabel);

    // The TYPE values that stand for `label`; empty when none does.
    static QStringList typeTokens(ContactFieldKind kind, const QString &label);
    // Whether a TYPE value (lower case) names a label, so that a new label replaces it.
    static bool isLabelToken(ContactFieldKind kind, const QString &token);

    // The label an X-ABLabel text stands for, and the text that writes a label.
    static QString labelFromLabelLine(const QString &text);
    static QString labelLineText(const QString &label);
};

} // namespace talvor
