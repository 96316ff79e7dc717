/*
 * Turns an event into the stored name of one occurrence and reads such names back. `of` takes the
 * two identifiers from the event and lets `occurrenceToken` choose the third part; `encoded` packs
 * all three into one text. `fromEncoded` unpacks a text through `fromJson`, then encodes the
 * result again and compares, so a change to what `encoded` writes makes the stored texts it
 * affects unreadable. `occurrenceDate` separately turns a token back into a date. Nothing is kept
 * between calls, but an all-day token depends on the system time zone when it is made.
 */
#include "store/gateway/EventLinkIdentity.h"

#include "core/CanonicalJson.h"
#include "platform/eventstore/Event.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

constexpr QLatin1StringView prefix("tvevent1:");
constexpr QLatin1StringView singleToken("single");
constexpr QLatin1StringView dayPrefix("day:");
constexpr QLatin1StringView instantPrefix("instant:");

// The distant future (4001-01-01 00:00:00 UTC), as seconds since 1970.
constexpr double distantFutureUnixSeconds = 64092211200.0;

// Checks only how the token begins, so "instant:" with no number passes, as `occurrenceToken` can
// write it. Whether the rest reads as a date is settled in `occurrenceDate`.
bool hasValidToken(const QString &occurrence)
{
    return occurrence == singleToken || occurrence.startsWith(dayPrefix) || occurrence.startsWith(instantPrefix);
}

// A signed decimal of 64 bits: an optional sign, then digits only.
std::optional<qint64> signedMilliseconds(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    QStringView unsignedPart = digits;
    if (digits.front() == u'+' || digits.front() == u'-')
        unsignedPart = digits.mid(1);
    if (unsignedPart.isEmpty())
        return std::nullopt;
    // Checked by hand because `toLongLong` also accepts surrounding spaces.
    for (QChar character : unsignedPart) {
        if (character < u'0' || character > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // A minus stays with the digits so that -9223372036854775808 reads; its magnitude alone would
    // overflow.
    const qint64 value = (digits.front() == u'+' ? unsignedPart : digits).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<EventLinkIdentity> EventLinkIdentity::of(const Event &event)
{
    if (event.externalIdentifier().isEmpty() || !event.calendar())
        return std::nullopt;
    return EventLinkIdentity{event.calendar()->identifier, event.externalIdentifier(), occurrenceToken(event)};
}

QString EventLinkIdentity::occurrenceToken(const Event &event)
{
    const std::optional<Date> occurrence = event.occurrenceDate();
    // The store gives a single event its start as occurrence date; it has no occurrence.
    if (!occurrence || !(event.hasRecurrenceRules() || event.isDetached()))
        return singleToken;
    if (event.isAllDay()) {
        // The same moment can fall on different days: 1709247600000 ms is 2024-02-29 23:00 in UTC,
        // but gives "day:2024-03-01" one hour east of it.
        const QDate day = QDateTime::fromMSecsSinceEpoch(occurrence->unixMilliseconds(), QTimeZone::systemTimeZone()).date();
        return QString::asprintf("day:%04d-%02d-%02d", day.year(), day.month(), day.day());
    }
    // Truncates toward zero on both sides of 1970: 1.5004 s gives 1500, and -0.0015 s gives -1.
    const double milliseconds = std::trunc(occurrence->unixSeconds() * 1000.0);
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The cast below is undefined outside 64 bits. -2^63 itself fits but 2^63 does not, hence the
    // uneven comparisons. The bare prefix returned here has no date in `occurrenceDate`.
    if (!std::isfinite(milliseconds) || milliseconds < -limit || milliseconds >= limit)
        return instantPrefix;
    return instantPrefix + QString::number(qint64(milliseconds));
}

std::optional<Date> EventLinkIdentity::occurrenceDate(QStringView token, const QTimeZone &zone)
{
    if (token.startsWith(instantPrefix)) {
        const std::optional<qint64> milliseconds = signedMilliseconds(token.mid(instantPrefix.size()));
        if (!milliseconds)
            return std::nullopt;
        const double seconds = double(*milliseconds) / 1000.0;
        // The bound is exclusive and applies in both directions: 64092211199999 ms is accepted,
        // 64092211200000 ms is not.
        if (!(std::fabs(seconds) < distantFutureUnixSeconds))
            return std::nullopt;
        return Date::fromUnixSeconds(seconds);
    }
    if (token.startsWith(dayPrefix)) {
        const QDate day = QDate::fromString(token.mid(dayPrefix.size()).toString(), u"yyyy-MM-dd"_s);
        // Days missing from the calendar, such as 2023-02-29, end here.
        if (!day.isValid())
            return std::nullopt;
        // The first moment of the day, which is later than 00:00 where a clock change skips
        // midnight; invalid if the zone skips the whole day.
        const QDateTime start = day.startOfDay(zone);
        if (!start.isValid())
            return std::nullopt;
        return Date::fromDateTime(start);
    }
    return std::nullopt;
}

QString EventLinkIdentity::encoded() const
{
    // The canonical text of `toJson()`, its three keys in order, written without the object:
    // every fetched event is encoded.
    QByteArray json = "{\"calendarID\":";
    appendCanonicalJsonString(json, calendarID, SlashEscaping::Escaped);
    json += ",\"externalID\":";
    appendCanonicalJsonString(json, externalID, SlashEscaping::Escaped);
    json += ",\"occurrence\":";
    appendCanonicalJsonString(json, occurrence, SlashEscaping::Escaped);
    json += '}';
    return prefix + QString::fromLatin1(json.toBase64());
}

std::optional<EventLinkIdentity> EventLinkIdentity::fromEncoded(QStringView text)
{
    // Every UTF-16 unit takes at least one byte in UTF-8: long texts are refused unconverted.
    if (!text.startsWith(prefix) || text.size() > maximumEncodedBytes || text.toUtf8().size() > maximumEncodedBytes)
        return std::nullopt;
    // Without the abort flag, Qt would skip characters outside the Base64 alphabet instead of
    // failing.
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(prefix.size()).toLatin1(),
                                                        QByteArray::Base64Encoding
                                                            | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // Extra members are ignored at this step; the comparison with the fresh encoding below refuses
    // them.
    std::optional<EventLinkIdentity> identity = fromJson(document.object());
    if (!identity || identity->calendarID.isEmpty() || identity->externalID.isEmpty()
        || !hasValidToken(identity->occurrence))
        return std::nullopt;
    // Only the canonical text is valid: key order, spacing, escapes and padding must match.
    if (identity->encoded() != text)
        return std::nullopt;
    return identity;
}

QJsonObject EventLinkIdentity::toJson() const
{
    return QJsonObject{{u"calendarID"_s, calendarID}, {u"externalID"_s, externalID}, {u"occurrence"_s, occurrence}};
}

std::optional<EventLinkIdentity> EventLinkIdentity::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue calendar = object.value(u"calendarID"_s);
    const QJsonValue external = object.value(u"externalID"_s);
    const QJsonValue occurrence = object.value(u"occurrence"_s);
    // A missing key reads as undefined, so this refuses it along with null and other types. Empty
    // texts pass.
    if (!calendar.isString() || !external.isString() || !occurrence.isString())
        return std::nullopt;
    return EventLinkIdentity{calendar.toString(), external.toString(), occurrence.toString()};
}

} // namespace talvor
