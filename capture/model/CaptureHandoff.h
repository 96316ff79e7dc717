#pragma once

#include "capture/rules/CaptureDraft.h"
#include "diagnostics/DiagnosticEvent.h"
#include "platform/eventstore/StoreCalendar.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace talvor {

class DiagnosticsCenter;

// What the capture hand-off reads and where it reports.
struct CaptureHandoffServices {
    // The reminder lists that take changes, in the store's order; empty without access.
    std::function<QList<StoreCalendar>()> writableReminderLists;
    // The calendar new events go to; none when no calendar takes changes.
    std::function<std::optional<QString>()> defaultEventCalendar;
    std::function<QSet<QString>()> hiddenCalendarIDs;
    // A calendar's or list's title; none when the store no longer has it.
    std::function<std::optional<QString>(QString identifier)> calendarTitle;
    // An ordinary (not error) toast.
    std::function<void(QString message)> showToast;
    DiagnosticsCenter *diagnostics = nullptr;
};

// Between the capture panels and the rest of the program: the calendar or list a draft goes
// to when it names none, the toast for an item saved into a hidden list, and the anonymous
// diagnostic event of every save attempt. Main thread.
class CaptureHandoff {
public:
    explicit CaptureHandoff(CaptureHandoffServices services);

    // A reminder goes to the first writable list that is not hidden (the first list when all
    // are), an event to the default event calendar; a draft with a target keeps it.
    CaptureDraft resolveTarget(CaptureDraft draft) const;
    // "Created in hidden list “…”" when the saved draft's target is hidden.
    void toastIfCreatedInHiddenList(const CaptureDraft &draft) const;
    // One "operation_result" event of the store write, while diagnostics are on and configured;
    // queued under the consent it was built with, and dropped if that changes first.
    void recordCaptureEvent(DraftKind kind, bool saved) const;
    // One "model_required" event for the optional model a feature asked for (the Whisper
    // model or the language model), handed over as the capture event is; `version` is the
    // catalogue's entry's, none when the catalogue lists no such model.
    void recordModelRequired(DiagnosticEngine engine, std::optional<QString> version) const;

    // The events' own fields over the common header `event`.
    static DiagnosticEvent captureEvent(DiagnosticEvent event, DraftKind kind, bool saved);
    static DiagnosticEvent modelRequiredEvent(DiagnosticEvent event, DiagnosticEngine engine,
                                              std::optional<QString> version);

private:
    // Builds the event named `name` with `fill` while diagnostics are on and configured, and
    // queues it later under the consent of this moment.
    void handOver(DiagnosticEventName name, const std::function<DiagnosticEvent(DiagnosticEvent)> &fill) const;

    CaptureHandoffServices m_services;
};

} // namespace talvor
