/*
 * Builds the URLs by which a widget opens the application, all through one helper that puts the
 * action in the host part and its arguments in the query.
 */
#include "store/widgetcontract/WidgetLink.h"

#include <QLocale>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

QUrl link(const QString &scheme, const QString &host, const QUrlQuery &query = {})
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

} // namespace

QString WidgetLink::urlScheme(const BundleInfo &bundle)
{
    return bundle.widgetURLScheme().value_or(u"talvor"_s);
}

QUrl WidgetLink::newTask(const QString &scheme)
{
    return link(scheme, u"new-task"_s);
}

QUrl WidgetLink::calendar(const QString &scheme, Date moment)
{
    QUrlQuery query;
    query.addQueryItem(u"date"_s, decimalWithFraction(moment.unixSeconds()));
    return link(scheme, u"calendar"_s, query);
}

QUrl WidgetLink::item(const QString &scheme, const WidgetTask &row)
{
    QUrlQuery query;
    query.addQueryItem(u"id"_s, row.itemIdentifier.value_or(QString()));
    query.addQueryItem(u"kind"_s, row.isReminder ? u"reminder"_s : u"event"_s);
    return link(scheme, u"item"_s, query);
}

QString WidgetLink::decimalWithFraction(double value)
{
    // Gives the shortest digits that read back as the same double, without an exponent: 1741944600
    // becomes "1741944600" and gains ".0" below, while "12.5" stays as it is.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

} // namespace talvor
