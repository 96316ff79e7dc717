/*
 * Turns pointer heights on a day column into time spans, and spans back into rectangles on the
 * same CanvasScale. span orders the ends of a drag, created fills out an empty result, and rect
 * draws the span without clipping it, while previewRect clips to the day. Nothing is kept between
 * calls.
 */
#include "calendar/canvas/CreateDrag.h"

#include "calendar/canvas/CanvasScale.h"
#include "core/LocalizedText.h"

#include <algorithm>

namespace talvor::CreateDrag {

CreateSpan span(double pressY, double currentY, Date dayStart)
{
    // Each end is snapped before the two are ordered, so an upward drag gives the same span as a
    // downward one.
    const Date a = CanvasScale::snappedInstantAt(pressY, dayStart);
    const Date b = CanvasScale::snappedInstantAt(currentY, dayStart);
    return {std::min(a, b), std::max(a, b)};
}

CreateSpan created(const CreateSpan &span)
{
    if (span.start < span.end)
        return span;
    // A drag with both ends at 10:15 becomes 10:15 to 11:15.
    return {span.start, span.start.addingSeconds(defaultLength)};
}

CreateSpan doubleClicked(double y, Date dayStart)
{
    const Date start = CanvasScale::snappedInstantAt(y, dayStart);
    return {start, start.addingSeconds(defaultLength)};
}

QRectF rect(const CreateSpan &span, Date dayStart, double columnWidth)
{
    const double top = CanvasScale::y(span.start, dayStart);
    const double height = std::max(CanvasScale::y(span.end, dayStart) - top, minimumHeight);
    return QRectF(inset, top, std::max(columnWidth - 2 * inset, 0.0), height);
}

std::optional<QRectF> previewRect(const PreviewInput &event, Date dayStart, Date dayEnd, double columnWidth)
{
    // Both comparisons are strict: an event ending exactly at dayStart has no rectangle here.
    if (!(event.start < dayEnd && dayStart < event.end))
        return std::nullopt;
    const Date visibleStart = std::max(dayStart, event.start);
    // The minute is granted before the cut at dayEnd, so an event starting 30 seconds before
    // midnight still stops at midnight.
    const Date visibleEnd = std::min(dayEnd, std::max(event.start.addingSeconds(60), event.end));
    const double top = CanvasScale::y(visibleStart, dayStart);
    const double height = std::max(CanvasScale::y(visibleEnd, dayStart) - top, minimumHeight);
    return QRectF(inset, top, std::max(columnWidth - 2 * inset, 0.0), height);
}

QString previewTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? localized(u"Новое событие", u"New event") : trimmed;
}

} // namespace talvor::CreateDrag
