/*
 * Picks a target for drafts that have none, reports items saved into hidden lists, and hands
 * diagnostic events to the center. All outside access goes through the service functions, and an
 * unset one is treated as having no answer. The two recording methods share one path: it checks
 * that diagnostics are on, has a static builder fill the event at once, and queues the result with
 * the consent generation read at that moment.
 */
#include "capture/model/CaptureHandoff.h"

#include "core/LocalizedText.h"
#include "diagnostics/DiagnosticsCenter.h"

#include <QMetaObject>
#include <QPointer>

namespace talvor {

CaptureHandoff::CaptureHandoff(CaptureHandoffServices services) : m_services(std::move(services)) {}

// The draft can come back still without a target, when there is no default event calendar or no
// writable list.
CaptureDraft CaptureHandoff::resolveTarget(CaptureDraft draft) const
{
    if (draft.calendarID)
        return draft;
    if (draft.kind == DraftKind::Event) {
        if (m_services.defaultEventCalendar)
            draft.calendarID = m_services.defaultEventCalendar();
        return draft;
    }
    const QList<StoreCalendar> lists = m_services.writableReminderLists ? m_services.writableReminderLists()
                                                                         : QList<StoreCalendar>();
    if (lists.isEmpty())
        return draft;
    const QSet<QString> hidden = m_services.hiddenCalendarIDs ? m_services.hiddenCalendarIDs() : QSet<QString>();
    // The first list is set beforehand as the fallback. With A hidden and B and C visible the loop
    // settles on B; with all three hidden it finds nothing and A stays.
    draft.calendarID = lists.first().identifier;
    for (const StoreCalendar &list : lists) {
        if (!hidden.contains(list.identifier)) {
            draft.calendarID = list.identifier;
            break;
        }
    }
    return draft;
}

void CaptureHandoff::toastIfCreatedInHiddenList(const CaptureDraft &draft) const
{
    if (!draft.calendarID || !m_services.hiddenCalendarIDs || !m_services.hiddenCalendarIDs().contains(*draft.calendarID))
        return;
    // A title that cannot be found leaves the quotes in the message empty; the toast still
    // appears.
    const QString title = m_services.calendarTitle ? m_services.calendarTitle(*draft.calendarID).value_or(QString()) : QString();
    if (m_services.showToast)
        m_services.showToast(localizedFormat(u"Создано в скрытом списке «%@»", u"Created in hidden list “%@”", {title}));
}

// Fields that do not apply are reset, so no value already in the passed event survives into this
// one.
DiagnosticEvent CaptureHandoff::captureEvent(DiagnosticEvent event, DraftKind kind, bool saved)
{
    event.feature = kind == DraftKind::Reminder ? DiagnosticFeature::Reminders : DiagnosticFeature::Calendar;
    event.operation = DiagnosticOperation::LocalStoreWrite;
    event.outcome = saved ? DiagnosticOutcome::Success : DiagnosticOutcome::Failure;
    event.errorCode.reset();
    // A category is present only on failure; a successful save carries none.
    event.errorCategory = saved ? std::nullopt : std::optional(DiagnosticErrorCategory::Unexpected);
    event.durationBucket.reset();
    event.modelID.reset();
    event.modelVersion.reset();
    event.modelInstalled.reset();
    return event;
}

DiagnosticEvent CaptureHandoff::modelRequiredEvent(DiagnosticEvent event, DiagnosticEngine engine,
                                                   std::optional<QString> version)
{
    // Any engine other than this Whisper model is filed under the local AI feature.
    event.feature = engine == DiagnosticEngine::WhisperLargeV3Turbo ? DiagnosticFeature::Dictation : DiagnosticFeature::LocalAi;
    event.operation = DiagnosticOperation::ModelLoad;
    event.outcome = DiagnosticOutcome::Failure;
    event.errorCode = DiagnosticErrorCode::ModelLoadFailure;
    event.errorCategory = DiagnosticErrorCategory::Unavailable;
    event.durationBucket.reset();
    event.modelID = engine;
    event.modelVersion = std::move(version);
    event.modelInstalled = false;
    return event;
}

void CaptureHandoff::recordCaptureEvent(DraftKind kind, bool saved) const
{
    handOver(DiagnosticEventName::OperationResult,
             [kind, saved](DiagnosticEvent event) { return captureEvent(std::move(event), kind, saved); });
}

void CaptureHandoff::recordModelRequired(DiagnosticEngine engine, std::optional<QString> version) const
{
    // Capturing `version` by reference is sound because `handOver` calls the function before it
    // returns and does not store it.
    handOver(DiagnosticEventName::ModelRequired, [engine, &version](DiagnosticEvent event) {
        return modelRequiredEvent(std::move(event), engine, version);
    });
}

void CaptureHandoff::handOver(DiagnosticEventName name, const std::function<DiagnosticEvent(DiagnosticEvent)> &fill) const
{
    DiagnosticsCenter *center = m_services.diagnostics;
    if (!center || !center->enabled() || !center->isConfigured())
        return;
    // The event is complete before anything is queued, so the queued call needs neither `fill` nor
    // this object.
    DiagnosticEvent event = fill(center->makeEvent(name));
    // Read now and compared when the call runs: if consent changes while the event waits, the
    // generations differ and it is not recorded.
    const QUuid generation = center->consentGeneration();
    QPointer<DiagnosticsCenter> guarded(center);
    // The queued connection runs the recording later from the event loop of the center's thread,
    // not inside the caller's save. With the center as context, Qt discards the call if the center
    // is destroyed first.
    QMetaObject::invokeMethod(
        center,
        [guarded, event = std::move(event), generation] {
            if (guarded)
                std::ignore = guarded->recordIfConsentUnchanged(event, generation);
        },
        Qt::QueuedConnection);
}

} // namespace talvor
