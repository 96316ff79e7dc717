/*
 * Writes a date as UTC text cut to the whole second and reads text back, with a pattern settling
 * the shape before QDateTime reads the fields.
 */
#include "core/WholeSecondDate.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace talvor {

QString wholeSecondDateText(Date date)
{
    // Floor, not truncation, so times before 1970 also go to the earlier second: -0.5 becomes -1.
    const qint64 seconds = qint64(std::floor(date.unixSeconds()));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<Date> parseWholeSecondDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime dateTime = QDateTime::fromString(text.chopped(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!dateTime.isValid())
        return std::nullopt;
    dateTime.setTimeSpec(Qt::UTC);
    return Date::fromUnixSeconds(double(dateTime.toSecsSinceEpoch()));
}

} // namespace talvor
