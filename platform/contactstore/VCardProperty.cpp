/*
 * Reads and edits the parameters of a content line, matching their names without regard to case.
 * typeTokens adds the nameless parameters to what parameterValues finds under TYPE. The edits
 * leave raw alone, and serialize prefers raw, so a change reaches the file only once raw is
 * cleared, as VCardCard::set does.
 */
#include "platform/contactstore/VCardProperty.h"

using namespace Qt::StringLiterals;

namespace talvor {

QStringList VCardProperty::parameterValues(QStringView parameterName) const
{
    QStringList result;
    for (const VCardParameter &parameter : parameters) {
        if (parameter.name.compare(parameterName, Qt::CaseInsensitive) != 0)
            continue;
        // A quoted TYPE="home,work" is stored as one value and comes out as two.
        for (const QString &value : parameter.values)
            result.append(value.split(u','));
    }
    return result;
}

QStringList VCardProperty::typeTokens() const
{
    QStringList tokens = parameterValues(u"TYPE");
    for (const VCardParameter &parameter : parameters) {
        if (parameter.name.isEmpty())
            tokens.append(parameter.values);
    }
    for (QString &token : tokens)
        token = token.trimmed().toLower();
    return tokens;
}

void VCardProperty::addTypeTokens(const QStringList &tokens)
{
    // On a line without TYPE, an empty list would otherwise add a parameter without values.
    if (tokens.isEmpty())
        return;
    for (VCardParameter &parameter : parameters) {
        if (parameter.name.compare(u"TYPE", Qt::CaseInsensitive) == 0) {
            parameter.values.append(tokens);
            return;
        }
    }
    parameters.append({u"TYPE"_s, tokens});
}

void VCardProperty::removeParameter(QStringView parameterName)
{
    parameters.removeIf([&](const VCardParameter &parameter) {
        return parameter.name.compare(parameterName, Qt::CaseInsensitive) == 0;
    });
}

} // namespace talvor
