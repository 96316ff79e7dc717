#pragma once

#include "platform/eventstore/internal/EditableFile.h"

namespace talvor::SeriesEdits {

// The recurrence identifier of `instant` in the form of the series' DTSTART (a date for
// all-day series, else the same zone).
CivilTime recurrenceIdAt(Date instant, const std::optional<QDate> &day, const CivilTime &seriesStart);

// A new override for the occurrence `recurrenceId`, made from `master` (the series, or an
// override that governs the occurrence): a copy without the series properties, with its own
// RECURRENCE-ID. Not yet added to the file.
ical::Component makeOverride(EditableFile &file, icalcomponent *master, const CivilTime &recurrenceId);

// Adds an EXDATE for `recurrenceId` and drops the override of that occurrence.
void excludeOccurrence(EditableFile &file, const QString &uid, icalcomponent *master, const CivilTime &recurrenceId);

// Ends the series before `from`: UNTIL on every rule (COUNT dropped), RDATEs, EXDATEs and
// overrides from `from` on removed.
void endBefore(EditableFile &file, const QString &uid, icalcomponent *master, const ComponentData &series,
               const CivilTime &from);

// Keeps only the parts of a series copy (`master`, a new file's) that lie at or after `from`:
// RDATEs and EXDATEs before it go, COUNT is lowered by the occurrences before it.
void startAt(EditableFile &file, icalcomponent *master, const ComponentData &series, const CivilTime &from);

// After a series copy (`master`, a new file's) was made to start at `from`, an occurrence that
// only an RDATE gives: the copy starts at the next instance of the rules instead, so that they
// keep their weekday, day and hour, and the occurrence stays an RDATE at its new start. Rules
// that end before `from` go.
void anchorOnRules(EditableFile &file, icalcomponent *master, const ComponentData &series, const CivilTime &from);

// Moves the RECURRENCE-IDs of the overrides of `uid` and the EXDATEs of `master` along with a
// series start that moved from `before` to `after`.
void shiftRecurrenceIds(EditableFile &file, const QString &uid, icalcomponent *master, const CivilTime &before,
                        const CivilTime &after);

// Sets the UID of a component.
void setUid(icalcomponent *component, const QString &uid);

} // namespace talvor::SeriesEdits
