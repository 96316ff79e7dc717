#pragma once

#include "core/Date.h"
#include "platform/eventstore/StoreCalendar.h"
#include "store/widgetcontract/WidgetSnapshot.h"
#include "store/widgetcontract/WidgetTask.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvor {

class PlannedItem;

// The widget's row of an item of the calendar screens. A reminder is named "reminder-" with
// its local identifier and carries its due date, completion and due signature; an event keeps
// the item's own id, its start and all-day flag, and its event identifier.
WidgetTask widgetTask(const PlannedItem &item);

// "#RRGGBB" of the calendar's colour in sRGB; none without a calendar or without a colour.
std::optional<QString> widgetColorHex(const std::optional<StoreCalendar> &calendar);

// What the widget is shown of today: the rows of the first WidgetSnapshot::maximumTasks items.
WidgetSnapshot widgetSnapshot(const QList<PlannedItem> &items, Date now, const QString &language, bool hasAccess);

} // namespace talvor
