#pragma once

#include "core/Date.h"

#include <QRectF>
#include <QString>

#include <optional>

namespace talvor {

// The span of a new event drawn on a day column: the two ends of a vertical drag snapped to
// the quarter hour, the earlier first. Neither end is held to the column: above its top is
// the day before, below its bottom the day after.
struct CreateSpan {
    Date start;
    Date end;
    friend bool operator==(const CreateSpan &, const CreateSpan &) = default;
};

namespace CreateDrag {

// The pointer must move this far before a press becomes a drag.
inline constexpr double minimumDistance = 6;
inline constexpr double defaultLength = 3600;
// The least drawn height of the drag rectangle and the preview, and their inset on each side.
inline constexpr double minimumHeight = 3;
inline constexpr double inset = 2;

CreateSpan span(double pressY, double currentY, Date dayStart);
// The span an ended drag creates: one hour from the start when both ends met.
CreateSpan created(const CreateSpan &span);
// The hour a double click creates, from the quarter hour under the click.
CreateSpan doubleClicked(double y, Date dayStart);
// The drag rectangle in a column `columnWidth` wide.
QRectF rect(const CreateSpan &span, Date dayStart, double columnWidth);

// The unsaved new timed event the editor holds, as the columns preview it.
struct PreviewInput {
    Date start;
    Date end;
};
// Its rectangle in the column of the day from `dayStart` to `dayEnd`: the part inside the day,
// at least a minute and 3 px long; none when it does not touch the day.
std::optional<QRectF> previewRect(const PreviewInput &event, Date dayStart, Date dayEnd, double columnWidth);
// The trimmed title, or "New event" when nothing is left.
QString previewTitle(const QString &title);

} // namespace CreateDrag

} // namespace talvor
