/*
 * Breaks chips into lines in one greedy pass; the line count comes from the last chip placed.
 */
#include "reminders/sidebar/view/ReminderChipLayout.h"

namespace talvor {

QList<ChipPlace> placeChips(const QList<int> &widths, int available, int gap)
{
    QList<ChipPlace> places;
    places.reserve(widths.size());
    int x = 0;
    int line = 0;
    for (const int width : widths) {
        if (x > 0 && x + width > available) {
            x = 0;
            ++line;
        }
        places.append({x, line});
        x += width + gap;
    }
    return places;
}

int chipLineCount(const QList<int> &widths, int available, int gap)
{
    const QList<ChipPlace> places = placeChips(widths, available, gap);
    return places.isEmpty() ? 0 : places.constLast().line + 1;
}

} // namespace talvor
