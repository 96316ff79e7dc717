#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace talvor {

// Text values of vCard 3 and 4 (RFC 2426 section 4, RFC 6350 section 3.4).

// Escapes '\', ',' and ';' with a backslash and writes line breaks as "\n".
QString escapeVCardText(QStringView text);

// Reads "\\", "\,", "\;", "\:" and "\n" or "\N"; any other escaped character stands for itself.
QString unescapeVCardText(QStringView raw);

// Splits a structured value (N, ORG) at the separators that are not escaped; the parts stay
// escaped, so that a part put back unchanged keeps its exact text.
QStringList splitVCardComponents(QStringView raw, QChar separator = u';');

} // namespace talvor
