#pragma once

#include "core/Date.h"

#include <optional>

class QMimeData;
class QObject;

namespace talvor {

// A reminder dragged from a list over the hours of a day column: the preview sits on the
// quarter hour under the pointer, and a drop places the reminder there.
namespace ReminderDrop {

// Whether the drag offers a reminder at all (decoding waits for the drop).
bool offersReminder(const QMimeData &data);
// The preview's top for a pointer at `y` in the column's hours: on a quarter-hour line.
double previewTop(double y, Date dayStart);
// The preview's height for the default reminder length: at least 13 px.
double previewHeight(qint64 defaultMinutes);
// The time a drop at `y` places the reminder at.
Date dropTime(double y, Date dayStart);
// The dropped reminder's external identifier: only from a drag that began in this program and
// whose payload decodes strictly; none otherwise, and for an empty identifier.
std::optional<QString> droppedReminder(const QMimeData &data, const QObject *source);

} // namespace ReminderDrop

} // namespace talvor
