#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "reminders/model/ReminderEditDraft.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The durable copy of one unsaved inline reminder edit, kept under its row key.
struct RecoveredReminderDraft {
    QString key;
    // The calendar item identifier of the row the draft was typed into.
    std::optional<QString> rowID;
    QString title;
    QString notes;
    std::optional<Date> due;
    // The title of the stored reminder that the draft edits.
    QString recordTitle;
    // When the draft was last written; drafts are ordered by it, newest first.
    Date updatedAt;
    // False for a date-only due.
    bool dueHasTime = true;

    ReminderEditDraft draft() const { return ReminderEditDraft{title, notes, due, dueHasTime}; }

    // Dates as seconds since 2001 with fraction; "rowID" and "due" only when present,
    // "dueHasTime" only for a date-only due (a copy written before it was kept has a time).
    QJsonObject toJson() const;
    // A missing required key or a value of the wrong type fails.
    static Result<RecoveredReminderDraft, JsonDecodeError> fromJson(const QJsonValue &value, const QString &path = {});

    // All fields: texts up to canonical equivalence, dates exactly.
    bool operator==(const RecoveredReminderDraft &other) const;
};

// One reminder currently loaded, as the rows know it: its calendar item identifier and its
// external identifier (empty without one).
struct ReminderDraftRowIdentity {
    QString rowID;
    QString externalID;

    bool operator==(const ReminderDraftRowIdentity &) const = default;
};

// The row a draft read back at start-up belongs to now: its own row when that is still
// loaded, else the first row whose external identifier or row identifier is the draft's key.
std::optional<QString> resolveDraftRowID(const RecoveredReminderDraft &draft,
                                         const QList<ReminderDraftRowIdentity> &rows);

} // namespace talvor
