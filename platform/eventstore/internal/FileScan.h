#pragma once

#include "platform/eventstore/StoreTypes.h"

#include <QByteArray>

#include <limits>

namespace talvor {

// A quick look at an item file's text, without parsing it: the span its events can fall in,
// for a range read that comes before the file is parsed. Only what the look is sure of narrows
// the span; a series, an override, a time it cannot read or a text it does not follow makes it
// the whole time line.
struct ScanSpan {
    // Seconds since the reference date; `first` > `last` when the text holds no event.
    double first = std::numeric_limits<double>::infinity();
    double last = -std::numeric_limits<double>::infinity();
    // The entity types of the components the text holds.
    EntityTypes types;

    // Whether an event of the file may overlap [from, to), as the index tells of a file's span.
    bool mayOverlap(double from, double to) const { return first < to && last >= from; }

    // Of both entity types, for a text not read.
    static ScanSpan everything()
    {
        return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                EntityTypes(EntityTypeBit::Event) | EntityTypeBit::Reminder};
    }
    // The span of the events of the iCalendar text `text`.
    static ScanSpan ofText(const QByteArray &text);
};

} // namespace talvor
