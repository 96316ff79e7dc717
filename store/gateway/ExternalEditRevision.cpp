/*
 * Compares the remembered state of a store item with its current one and gives the time range in
 * which to look for the item again. `compare` weighs identity and modification date before the
 * digest, and `lookupInterval` needs a start or an occurrence date to work from.
 */
#include "store/gateway/ExternalEditRevision.h"

#include "core/Sha256.h"

namespace talvor {
namespace {

constexpr double secondsPerDay = 86400;

} // namespace

QString ExternalEditRevision::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Event:
        return QStringLiteral("event");
    case Kind::Reminder:
        return QStringLiteral("reminder");
    case Kind::Contact:
        return QStringLiteral("contact");
    }
    return {};
}

std::optional<ExternalEditRevision::Kind> ExternalEditRevision::kindFromRawValue(const QString &text)
{
    // Goes through `rawValue`, so the two directions cannot drift apart; a new kind has to be
    // added to this list too.
    for (Kind kind : {Kind::Event, Kind::Reminder, Kind::Contact}) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

ExternalEditRevision::Comparison ExternalEditRevision::compare(const std::optional<ExternalEditRevision> &remembered,
                                                               const std::optional<ExternalEditRevision> &current)
{
    // Tested first, so with both revisions absent the answer is changed, not deleted.
    if (!remembered)
        return Comparison::Changed;
    if (!current)
        return Comparison::Deleted;
    // The start is left out on purpose, as the header says; a caller that must notice a moved
    // start compares with `==` instead.
    const bool sameItem = remembered->kind == current->kind && remembered->identifier == current->identifier
        && remembered->externalIdentifier == current->externalIdentifier
        && remembered->occurrenceDate == current->occurrenceDate
        && remembered->calendarIdentifier == current->calendarIdentifier
        && remembered->lastModifiedDate == current->lastModifiedDate;
    if (!sameItem)
        return Comparison::Changed;
    return remembered->digest == current->digest ? Comparison::Unchanged : Comparison::Changed;
}

std::optional<DateInterval> ExternalEditRevision::lookupInterval() const
{
    // A start at noon on the 10th gives noon on the 9th to noon on the 11th, counted in seconds
    // and not in calendar days.
    const std::optional<Date> anchor = startDate ? startDate : occurrenceDate;
    if (!anchor)
        return std::nullopt;
    return DateInterval{anchor->addingSeconds(-secondsPerDay), anchor->addingSeconds(secondsPerDay)};
}

std::optional<QString> sha256HexString(const std::optional<QByteArray> &bytes)
{
    // Absent bytes give no digest, while empty bytes are still hashed.
    if (!bytes)
        return std::nullopt;
    return sha256Hex(*bytes);
}

} // namespace talvor
