/*
 * Joins a description, a path in brackets and a detail after a colon; with both empty, the
 * description returns unchanged.
 */
#include "core/ErrorText.h"

namespace talvor {

QString describedWithFile(const QString &description, const QString &path, const QString &detail)
{
    QString result = description;
    if (!path.isEmpty())
        result += QStringLiteral(" (%1)").arg(path);
    if (!detail.isEmpty())
        result += QStringLiteral(": ") + detail;
    return result;
}

} // namespace talvor
