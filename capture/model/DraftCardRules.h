#pragma once

#include "capture/rules/CaptureDraft.h"
#include "core/Clock.h"
#include "platform/eventstore/StoreCalendar.h"

#include <QColor>
#include <QList>

#include <functional>
#include <optional>

namespace talvor {

// How a draft card reads and edits its draft: the calendars it offers, the one it shows, the
// repeat choices, and what a change of kind, start, end or due switch does to the rest. The
// card keeps no state of its own; every edit goes straight into the draft.
class DraftCardRules {
public:
    // The writable reminder lists or event calendars, in the store's order.
    using OfferedCalendars = std::function<QList<StoreCalendar>(DraftKind kind)>;

    DraftCardRules(OfferedCalendars offered, const Clock &clock);

    QList<StoreCalendar> offeredCalendars(const CaptureDraft &draft) const;
    // The offered calendar the draft names, else the first offered; none when none is offered.
    std::optional<StoreCalendar> effectiveCalendar(const CaptureDraft &draft) const;
    // The effective calendar's colour kept bright enough to read on; `systemAccent` without one.
    QColor accentColor(const CaptureDraft &draft, const QColor &systemAccent) const;

    // A new kind keeps the chosen calendar when the new kind offers it, else takes the first
    // one offered (none when nothing is).
    void setKind(CaptureDraft &draft, DraftKind kind) const;

    // What the event pickers show: the start or now; the end or an hour after that.
    Date shownEventStart(const CaptureDraft &draft) const;
    Date shownEventEnd(const CaptureDraft &draft) const;
    // A new start keeps the event's length (an hour when it had none).
    void setEventStart(CaptureDraft &draft, Date start) const;
    // False, and nothing stored, for an end before the start.
    bool setEventEnd(CaptureDraft &draft, Date end) const;

    // The reminder's due switch is on while the draft has a start. On keeps a date or takes the
    // nearest quarter hour; off clears the date and the repeat rule, which needs a date.
    static bool hasDue(const CaptureDraft &draft) { return draft.start.has_value(); }
    void setDue(CaptureDraft &draft, bool on) const;

    // A reminder without a due date offers no repeat rule.
    static bool showsRepeat(const CaptureDraft &draft);
    // None, daily, weekly, monthly; an every-N-days rule of the draft third among them.
    static QList<CaptureDraft::Recurrence> repeatChoices(const CaptureDraft &draft);

    // Whether the Add button may be pressed: a title with more than spaces, tabs and line breaks.
    static bool canAdd(const CaptureDraft &draft);

private:
    OfferedCalendars m_offered;
    const Clock &m_clock;
};

} // namespace talvor
