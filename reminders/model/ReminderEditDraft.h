#pragma once

#include "core/Date.h"

#include <QString>

#include <optional>

namespace talvor {

// What an inline reminder editor can change: the title as typed (untrimmed), the notes (empty
// for none) and the due date.
struct ReminderEditDraft {
    QString title;
    QString notes;
    std::optional<Date> due;

    // The looser comparison of drafts read back after a crash: titles trimmed of white space
    // and line breaks at both ends, notes and due dates exact.
    bool hasSameContent(const ReminderEditDraft &other) const;

    // Texts compared up to canonical equivalence, due dates exactly.
    bool operator==(const ReminderEditDraft &other) const;
};

} // namespace talvor
