/*
 * Converts an unsaved edit to JSON and back, compares drafts, and finds the loaded row a draft
 * belongs to. fromJson() fills in what toJson() leaves out, so the two must change together.
 */
#include "reminders/model/RecoveredReminderDraft.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"

namespace talvor {

using namespace Qt::StringLiterals;

QJsonObject RecoveredReminderDraft::toJson() const
{
    QJsonObject object{
        {"key"_L1, key},
        {"title"_L1, title},
        {"notes"_L1, notes},
        {"recordTitle"_L1, recordTitle},
        {"updatedAt"_L1, updatedAt.secondsSinceReference()},
    };
    insertOptional(object, "rowID"_L1, rowID);
    insertOptional(object, "due"_L1, due);
    // Without a due date the flag is not written and reads back as true.
    if (due && !dueHasTime)
        object.insert("dueHasTime"_L1, false);
    return object;
}

Result<RecoveredReminderDraft, JsonDecodeError> RecoveredReminderDraft::fromJson(const QJsonValue &value,
                                                                                 const QString &path)
{
    JsonObjectReader reader(value, path);
    RecoveredReminderDraft draft;
    draft.key = reader.string("key"_L1);
    draft.rowID = reader.optionalString("rowID"_L1);
    draft.title = reader.string("title"_L1);
    draft.notes = reader.string("notes"_L1);
    draft.due = reader.optionalDate("due"_L1);
    draft.dueHasTime = reader.optionalBoolean("dueHasTime"_L1).value_or(true);
    draft.recordTitle = reader.string("recordTitle"_L1);
    draft.updatedAt = reader.date("updatedAt"_L1);
    // The draft may hold placeholder values after a failed read; it leaves only through result(),
    // which returns the error instead.
    return reader.result(draft);
}

bool RecoveredReminderDraft::operator==(const RecoveredReminderDraft &other) const
{
    const auto sameOptional = [](const std::optional<QString> &a, const std::optional<QString> &b) {
        // A missing identifier differs from an empty one. Comparing presence first also means both
        // hold a value when they are dereferenced.
        return a.has_value() == b.has_value() && (!a || canonicallyEqual(*a, *b));
    };
    return canonicallyEqual(key, other.key) && sameOptional(rowID, other.rowID) && canonicallyEqual(title, other.title)
        && canonicallyEqual(notes, other.notes) && due == other.due && dueHasTime == other.dueHasTime
        && canonicallyEqual(recordTitle, other.recordTitle)
        && updatedAt == other.updatedAt;
}

std::optional<QString> resolveDraftRowID(const RecoveredReminderDraft &draft, const QList<ReminderDraftRowIdentity> &rows)
{
    // The own row is searched through all rows before the key is tried. For a draft with row B and
    // key X, and rows A (external identifier X) and B, the answer is B although A comes first.
    if (draft.rowID) {
        for (const ReminderDraftRowIdentity &row : rows) {
            if (row.rowID == *draft.rowID)
                return draft.rowID;
        }
    }
    for (const ReminderDraftRowIdentity &row : rows) {
        if (row.externalID == draft.key || row.rowID == draft.key)
            return row.rowID;
    }
    return std::nullopt;
}

} // namespace talvor
