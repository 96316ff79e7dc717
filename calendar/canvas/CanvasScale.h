#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QLocale>
#include <QString>

namespace talvor {

// The vertical scale of the day and week grids: 56 px for every hour of elapsed time from the
// start of a column's day, 1344 px for 24 hours, beside an hour-label gutter 50 px wide. Both
// directions run past the column: instants before the day lie above it, later ones below.
namespace CanvasScale {

inline constexpr double hourHeight = 56;
inline constexpr double dayHeight = 24 * hourHeight;
inline constexpr double gutterWidth = 50;
inline constexpr double headerRowHeight = 24;
// The hour the hour scroller opens at.
inline constexpr int openingHour = 8;
// Where the hours open: a little above the opening hour's line, so that its label, centred on
// the line, shows whole.
inline constexpr int openingScroll = int(openingHour * hourHeight) - 12;

double y(Date instant, Date dayStart);
Date instantAt(double y, Date dayStart);
// The instant at `y`, on the quarter-hour grid.
Date snappedInstantAt(double y, Date dayStart);
// The start of the next day: 23 or 25 hours later on the days the clocks change.
Date dayEnd(Date dayStart, const CivilCalendar &calendar);

// The time of day in `calendar`'s zone as every time the user reads is written: "09:00" in
// British English, "9:00 AM" in American English.
QString clockLabel(Date instant, const CivilCalendar &calendar);
// "09:00 – 10:30": both times as clockLabel writes them.
QString timeRangeLabel(Date start, Date end, const CivilCalendar &calendar);

// While one lives, the labels its thread writes are in the interface's locale as it was when
// the batch was made: a batch of labels (the blocks of a paint) asks for the locale once
// rather than once a label. A locale changed after it shows in the labels of the next batch.
class LabelBatch {
public:
    LabelBatch();
    ~LabelBatch();
    LabelBatch(const LabelBatch &) = delete;
    LabelBatch &operator=(const LabelBatch &) = delete;

private:
    QLocale m_locale;
    const QLocale *m_outer;
};

} // namespace CanvasScale

} // namespace talvor
