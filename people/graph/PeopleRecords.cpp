/*
 * Maps the enums of the people graph to fixed text keys and back, and to titles in the interface
 * language. The reverse lookups walk the enumerators and compare each one's rawValue, so both
 * directions share a single spelling. The titles change with the language and can't be read back.
 */
#include "people/graph/PeopleRecords.h"

#include "core/LocalizedText.h"

namespace talvor {

QString rawValue(Familiarity familiarity)
{
    switch (familiarity) {
    case Familiarity::Friend: return QStringLiteral("friend");
    case Familiarity::Close: return QStringLiteral("close");
    case Familiarity::Acquainted: return QStringLiteral("acquainted");
    // The last enumerator leaves the switch for the return below, so a value outside the enum also
    // yields text.
    case Familiarity::Stranger: break;
    }
    return QStringLiteral("stranger");
}

QString rawValue(AgreeStatus status)
{
    switch (status) {
    case AgreeStatus::Agree: return QStringLiteral("agree");
    case AgreeStatus::Neutral: return QStringLiteral("neutral");
    case AgreeStatus::Unknown: return QStringLiteral("unknown");
    case AgreeStatus::Against: return QStringLiteral("against");
    case AgreeStatus::Hostile: break;
    }
    return QStringLiteral("hostile");
}

QString rawValue(LinkKind kind)
{
    return kind == LinkKind::Reports ? QStringLiteral("reports") : QStringLiteral("custom");
}

// The match is exact and case-sensitive: "close" fails against "friend", then matches Close, while
// "Close" or an empty text gives none.
std::optional<Familiarity> familiarityFromRaw(const QString &raw)
{
    for (const Familiarity familiarity : allFamiliarities)
        if (rawValue(familiarity) == raw)
            return familiarity;
    return std::nullopt;
}

std::optional<AgreeStatus> agreeStatusFromRaw(const QString &raw)
{
    for (const AgreeStatus status : allAgreeStatuses)
        if (rawValue(status) == raw)
            return status;
    return std::nullopt;
}

std::optional<LinkKind> linkKindFromRaw(const QString &raw)
{
    // The kinds are listed by hand here; one missing from the list could never be read back, and
    // rawValue would write it as "custom".
    for (const LinkKind kind : {LinkKind::Reports, LinkKind::Custom})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

QString title(Familiarity familiarity)
{
    switch (familiarity) {
    case Familiarity::Friend: return localized(u"Друзья", u"Friends");
    case Familiarity::Close: return localized(u"Близкое знакомство", u"Close");
    case Familiarity::Acquainted: return localized(u"Знакомы", u"Acquainted");
    case Familiarity::Stranger: break;
    }
    return localized(u"Не знакомы", u"Stranger");
}

QString title(AgreeStatus status)
{
    switch (status) {
    case AgreeStatus::Agree: return localized(u"Согласен", u"Agrees");
    case AgreeStatus::Neutral: return localized(u"Нейтрален", u"Neutral");
    case AgreeStatus::Unknown: return localized(u"Не знает", u"Unknown");
    case AgreeStatus::Against: return localized(u"Против", u"Against");
    case AgreeStatus::Hostile: break;
    }
    return localized(u"Плохо настроен", u"Hostile");
}

} // namespace talvor
