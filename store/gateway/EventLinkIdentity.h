#pragma once

#include "core/Date.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

namespace talvor {

class Event;

// The stable name of one event occurrence in stored data (links, planning data, invitations,
// undo copies): its calendar, its external identifier and an occurrence token, "single" for
// an event that neither repeats nor is detached, "day:yyyy-MM-dd" for an all-day occurrence
// (its day in the user's zone) and "instant:" with the occurrence's milliseconds since 1970
// otherwise. Its text form is "tvevent1:" and the Base64 of its canonical JSON; every valid
// text is canonical, so two valid texts name the same identity exactly when they are equal.
struct EventLinkIdentity {
    static constexpr qsizetype maximumEncodedBytes = 16384;

    QString calendarID;
    QString externalID;
    QString occurrence;

    // None without a calendar or an external identifier.
    static std::optional<EventLinkIdentity> of(const Event &event);
    // Reads the user's zone at each call.
    static QString occurrenceToken(const Event &event);
    // The date a "day:" or "instant:" token stands for: the start of that day in `zone`, or
    // that instant; none for "single" and for tokens that do not read.
    static std::optional<Date> occurrenceDate(QStringView token, const QTimeZone &zone);

    QString encoded() const;
    // None unless `text` is exactly the text form of a valid identity.
    static std::optional<EventLinkIdentity> fromEncoded(QStringView text);

    // The identity as a JSON object of its three keys, as the identity journal stores it.
    QJsonObject toJson() const;
    // Requires the three keys, each with a text; leaves all other checks to the caller.
    static std::optional<EventLinkIdentity> fromJson(const QJsonValue &value);

    bool operator==(const EventLinkIdentity &) const = default;
};

} // namespace talvor
