#pragma once

#include "core/Date.h"
#include "platform/eventstore/Reminder.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace talvor {

// The revision of one reminder, as an optional value that digests the reminder only when it
// is first read. Copies share what was worked out; assigning replaces the value.
class ReminderRevision {
public:
    ReminderRevision() = default;
    ReminderRevision(std::optional<ExternalEditRevision> revision);
    ReminderRevision(ExternalEditRevision revision) : ReminderRevision(std::optional(std::move(revision))) {}
    // The revision `reminder` (not null) has, digested when first read.
    static ReminderRevision of(ReminderPtr reminder);

    const std::optional<ExternalEditRevision> &value() const;
    operator const std::optional<ExternalEditRevision> &() const { return value(); }
    explicit operator bool() const { return value().has_value(); }
    const ExternalEditRevision &operator*() const { return *value(); }
    const ExternalEditRevision *operator->() const { return &*value(); }
    void reset() { *this = ReminderRevision(); }

    bool operator==(const ReminderRevision &other) const { return value() == other.value(); }
    bool operator==(const std::optional<ExternalEditRevision> &other) const { return value() == other; }

private:
    struct State {
        ReminderPtr reminder;
        std::optional<std::optional<ExternalEditRevision>> value;
    };
    std::shared_ptr<State> m_state;
};

// The display row of one reminder, as the reminder screens draw it.
struct ReminderRowData {
    ReminderPtr reminder;
    // The fields a pass over every row reads come first, next to the row's reference count.
    std::optional<Date> due;
    // Whether the due has a time of day; a date-only due shows none.
    bool dueHasTime = true;
    // The identifier of the reminder's list; empty without one.
    QString listID;
    // The reminder's calendar item identifier, the row's identity.
    QString id;
    // The store's title; the localised "Untitled" only when the reminder has none at all.
    QString title;
    QString notes;
    // Planned duration in seconds; only when the stored one is above 0.
    std::optional<double> duration;
    // The reminder's revision, worked out when first read: its digest costs more than the
    // rest of the row, and a list of thousands of rows reads it for a few.
    ReminderRevision revision;

    // The row of `reminder` (not null): `due` when given, else the date its due components
    // name in `zone` (floating components are read there).
    static ReminderRowData make(const ReminderPtr &reminder, std::optional<Date> due, std::optional<double> duration,
                                const QTimeZone &zone = QTimeZone::systemTimeZone());

    // The placeholder title of a reminder without one, in the interface language.
    static QString untitled();

    // Every field but the reminder object and its list: texts up to canonical equivalence,
    // dates as instants, durations by value.
    bool operator==(const ReminderRowData &other) const;
    // The same but for the revision: whether the two rows draw the same. It digests neither
    // reminder, which costs more than the rest of the row.
    bool showsSameAs(const ReminderRowData &other) const;
};

// A row held by every list that shows it: a copy touches one reference count, not the row's.
using ReminderRow = std::shared_ptr<const ReminderRowData>;

} // namespace talvor
