/*
 * Converts a pointer height into a snapped time and preview geometry, and reads the reminder's
 * identifier from the drag data.
 */
#include "calendar/blocks/model/ReminderDrop.h"

#include "calendar/canvas/CanvasScale.h"
#include "links/drag/DragPayloads.h"

#include <QMimeData>

#include <algorithm>

namespace talvor::ReminderDrop {

bool offersReminder(const QMimeData &data)
{
    return data.hasFormat(ReminderDragPayload::contentType);
}

double previewTop(double y, Date dayStart)
{
    // Goes through dropTime, so the preview's line and the drop share one rounding.
    return CanvasScale::y(dropTime(y, dayStart), dayStart);
}

double previewHeight(qint64 defaultMinutes)
{
    // The 2 px come off after the floor of 15, so 0 minutes gives 13.
    return std::max(defaultMinutes * 60.0 / 3600.0 * CanvasScale::hourHeight, 15.0) - 2;
}

Date dropTime(double y, Date dayStart)
{
    return CanvasScale::snappedInstantAt(y, dayStart);
}

std::optional<QString> droppedReminder(const QMimeData &data, const QObject *source)
{
    const auto payload = DragPayload::read<ReminderDragPayload>(data, source);
    if (!payload || payload->externalID.isEmpty())
        return std::nullopt;
    return payload->externalID;
}

} // namespace talvor::ReminderDrop
