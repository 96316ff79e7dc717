#pragma once

#include "core/Date.h"

#include <QString>

#include <optional>

namespace talvor {

// What an inline reminder editor can change: the title as typed (untrimmed), the notes (empty
// for none) and the due date, with or without a time of day.
struct ReminderEditDraft {
    QString title;
    QString notes;
    std::optional<Date> due;
    // Whether the due date has a time of day; a date-only due is the start of its day. Only
    // counts while there is a due date.
    bool dueHasTime = true;

    // The looser comparison of drafts read back after a crash: titles trimmed of white space
    // and line breaks at both ends, notes and due dates exact.
    bool hasSameContent(const ReminderEditDraft &other) const;

    // Texts compared up to canonical equivalence, due dates exactly (a date-only due differs
    // from a due at midnight).
    bool operator==(const ReminderEditDraft &other) const;
};

} // namespace talvor
