/*
 * Converts between the location properties of an iCalendar component and a StructuredLocation.
 * Reading takes the structured property first and falls back to GEO, while writing drops both and
 * sets them anew, so that they give the same coordinates. The structured property's value is a geo
 * URI, which `geoUri` makes and `parseGeoUri` takes apart.
 */
#include "platform/eventstore/internal/LocationCodec.h"

#include <QStringList>

namespace talvor::LocationCodec {
namespace {

constexpr const char *structuredName = "X-APPLE-STRUCTURED-LOCATION";

// Keeps twelve significant digits, so 52.5200066 stays as it is and 100.0 becomes "100".
// QString::number ignores the locale: a decimal comma would split a coordinate in two for
// `parseGeoUri`.
QString number(double value)
{
    return QString::number(value, 'g', 12);
}

} // namespace

std::optional<GeoLocation> parseGeoUri(const QString &uri)
{
    if (!uri.startsWith(QLatin1String("geo:"), Qt::CaseInsensitive))
        return std::nullopt;
    // "geo:52.5,13.4,30;u=10" gives the parts "52.5,13.4,30" and "u=10".
    const QStringList parts = uri.mid(4).split(QLatin1Char(';'));
    const QStringList coordinates = parts.value(0).split(QLatin1Char(','));
    if (coordinates.size() < 2)
        return std::nullopt;
    bool latitudeOk = false;
    bool longitudeOk = false;
    GeoLocation geo;
    geo.latitude = coordinates.at(0).trimmed().toDouble(&latitudeOk);
    geo.longitude = coordinates.at(1).trimmed().toDouble(&longitudeOk);
    if (!latitudeOk || !longitudeOk)
        return std::nullopt;
    // Unlike latitude and longitude, an altitude that is no number does not reject the URI; it
    // becomes 0.
    if (coordinates.size() > 2)
        geo.altitude = coordinates.at(2).trimmed().toDouble();
    // Part 0 holds the coordinates. Parameters other than "u=" are skipped, and the last "u="
    // wins.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts.at(i).startsWith(QLatin1String("u="), Qt::CaseInsensitive))
            geo.horizontalAccuracy = parts.at(i).mid(2).toDouble();
    }
    return geo;
}

QString geoUri(const GeoLocation &geo)
{
    QString uri = QStringLiteral("geo:%1,%2").arg(number(geo.latitude), number(geo.longitude));
    if (geo.altitude != 0)
        uri += QLatin1Char(',') + number(geo.altitude);
    if (geo.horizontalAccuracy != 0)
        uri += QStringLiteral(";u=") + number(geo.horizontalAccuracy);
    return uri;
}

std::optional<StructuredLocation> read(icalcomponent *component)
{
    // This property wins even when its URI cannot be parsed: `geo` is then empty and GEO is not
    // consulted.
    if (icalproperty *structured = ical::firstNamedProperty(component, structuredName)) {
        StructuredLocation location;
        location.title = ical::namedParameterText(structured, "X-TITLE");
        location.geo = parseGeoUri(ical::valueText(structured));
        location.radius = ical::namedParameterText(structured, "X-APPLE-RADIUS").toDouble();
        return location;
    }
    if (icalproperty *geoProperty = ical::firstProperty(component, ICAL_GEO_PROPERTY)) {
        const icalgeotype value = icalproperty_get_geo(geoProperty);
        StructuredLocation location;
        location.title = ical::valueText(ical::firstProperty(component, ICAL_LOCATION_PROPERTY));
        location.geo = GeoLocation{value.lat, value.lon, 0, 0};
        return location;
    }
    return std::nullopt;
}

void write(icalcomponent *component, const std::optional<StructuredLocation> &location)
{
    // Both go before the check for a location, so that none clears them. The LOCATION text is left
    // alone.
    ical::removeNamedProperties(component, structuredName);
    ical::removeProperties(component, ICAL_GEO_PROPERTY);
    if (!location)
        return;
    if (location->geo) {
        icalcomponent_add_property(component, icalproperty_new_geo(icalgeotype{location->geo->latitude, location->geo->longitude}));
    }
    // Without coordinates the property is still written, with an empty value, to carry the title
    // and radius.
    icalproperty *structured = ical::addNamedProperty(component, structuredName,
                                                      location->geo ? geoUri(*location->geo) : QString());
    icalproperty_add_parameter(structured, icalparameter_new_value(ICAL_VALUE_URI));
    ical::setNamedParameter(structured, "X-APPLE-RADIUS", number(location->radius));
    if (!location->title.isEmpty())
        ical::setNamedParameter(structured, "X-TITLE", location->title);
}

} // namespace talvor::LocationCodec
