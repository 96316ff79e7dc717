/*
 * Converts draft kinds to and from their text form, and turns a draft's repetition into a card
 * label or a rule for the event store.
 */
#include "capture/rules/CaptureDraft.h"

#include "core/LocalizedText.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace talvor {

QString rawValue(DraftKind kind)
{
    return kind == DraftKind::Event ? u"event"_s : u"reminder"_s;
}

std::optional<DraftKind> draftKind(QStringView raw)
{
    // Compares against rawValue, so both directions share one spelling; a new kind must be added
    // to allDraftKinds to be recognised here.
    for (DraftKind kind : allDraftKinds()) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QList<DraftKind> allDraftKinds()
{
    return {DraftKind::Event, DraftKind::Reminder};
}

QString CaptureDraft::Recurrence::label() const
{
    switch (m_kind) {
    case Kind::None:
        return localized(u"Не повторять", u"Does not repeat");
    case Kind::Daily:
        return localized(u"Каждый день", u"Every day");
    case Kind::Weekly:
        return localized(u"Каждую неделю", u"Every week");
    case Kind::Monthly:
        return localized(u"Каждый месяц", u"Every month");
    case Kind::EveryNDays:
        return localizedFormat(u"Каждые %d дн.", u"Every %d days", {m_days});
    }
    return {};
}

std::optional<RecurrenceRule> CaptureDraft::Recurrence::recurrenceRule() const
{
    switch (m_kind) {
    case Kind::None:
        return std::nullopt;
    case Kind::Daily:
        return RecurrenceRule::simple(RecurrenceFrequency::Daily, 1);
    case Kind::Weekly:
        return RecurrenceRule::simple(RecurrenceFrequency::Weekly, 1);
    case Kind::Monthly:
        return RecurrenceRule::simple(RecurrenceFrequency::Monthly, 1);
    case Kind::EveryNDays:
        // Tested before the cast, since a 64-bit count may not fit an int. A count of 3 gives a
        // daily rule with interval 3, 0 or a negative count gives 1, and 2147483648 gives no rule.
        if (m_days > std::numeric_limits<int>::max())
            return std::nullopt;
        return RecurrenceRule::simple(RecurrenceFrequency::Daily, int(std::max<qint64>(m_days, 1)));
    }
    return std::nullopt;
}

} // namespace talvor
