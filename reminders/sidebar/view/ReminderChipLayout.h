#pragma once

#include <QList>

namespace talvor {

// Where a chip under a reminder row's text goes: its left edge and its line (0 the first).
struct ChipPlace {
    int x = 0;
    int line = 0;

    bool operator==(const ChipPlace &) const = default;
};

// Lays chips of `widths` out left to right `gap` apart in `available` width: a chip that does
// not fit after another starts the next line; the first of a line stays on it however wide.
QList<ChipPlace> placeChips(const QList<int> &widths, int available, int gap);

// The number of lines the chips take (none for no chips).
int chipLineCount(const QList<int> &widths, int available, int gap);

} // namespace talvor
