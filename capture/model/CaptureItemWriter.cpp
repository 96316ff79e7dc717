#include "capture/model/CaptureItemWriter.h"

#include "core/QuarterHour.h"

namespace talvor {

namespace {

// The editor's repeat choice for a draft's rule. Every N days with N of 1 is every day: the
// choice for N days holds 2 and more.
void applyRecurrence(EditTarget &target, const CaptureDraft::Recurrence &recurrence)
{
    using Kind = CaptureDraft::Recurrence::Kind;
    using Freq = EditTarget::RecurrenceFreq;
    target.recurrenceInterval = 2;
    switch (recurrence.kind()) {
    case Kind::None:
        target.recurrence = Freq::None;
        break;
    case Kind::Daily:
        target.recurrence = Freq::Daily;
        break;
    case Kind::Weekly:
        target.recurrence = Freq::Weekly;
        break;
    case Kind::Monthly:
        target.recurrence = Freq::Monthly;
        break;
    case Kind::EveryNDays:
        if (recurrence.days() <= 1) {
            target.recurrence = Freq::Daily;
        } else {
            target.recurrence = Freq::EveryN;
            target.recurrenceInterval = int(std::min<qint64>(recurrence.days(), std::numeric_limits<int>::max()));
        }
        break;
    }
}

} // namespace

CaptureItemWriter::CaptureItemWriter(CaptureItemServices services, const Clock &clock)
    : m_services(std::move(services)), m_clock(clock)
{
}

EditTarget CaptureItemWriter::eventTarget(const CaptureDraft &draft, const QString &title) const
{
    EditTarget target;
    target.title = title;
    target.start = draft.start.value_or(snappedToQuarterHour(m_clock.now()));
    target.end = draft.end.value_or(target.start.addingSeconds(3600));
    target.calendarID = draft.calendarID;
    if (!target.calendarID && m_services.defaultEventCalendar)
        target.calendarID = m_services.defaultEventCalendar();
    target.notes = draft.notes;
    applyRecurrence(target, draft.recurrence);
    return target;
}

QCoro::Task<bool> CaptureItemWriter::create(CaptureDraft draft, QString title) const
{
    // The write finishes even when the panel that asked for it, and this writer, are gone.
    const CaptureItemServices services = m_services;
    if (draft.kind == DraftKind::Reminder) {
        if (!services.addReminder)
            co_return false;
        // A repeat rule needs a due date to repeat from.
        const std::optional<RecurrenceRule> rule = draft.start ? draft.recurrence.recurrenceRule() : std::nullopt;
        QCoro::Task<bool> adding = services.addReminder(title, draft.calendarID, draft.start, draft.notes, rule);
        const bool saved = co_await adding;
        if (saved && services.reloadCalendar) {
            QCoro::Task<> reloading = services.reloadCalendar();
            co_await reloading;
        }
        co_return saved;
    }
    if (!services.createEvent)
        co_return false;
    QCoro::Task<bool> creating = services.createEvent(eventTarget(draft, title));
    const bool saved = co_await creating;
    co_return saved;
}

} // namespace talvor
