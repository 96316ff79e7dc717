#pragma once

#include "core/Date.h"
#include "platform/eventstore/RecurrenceRule.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace talvor {

// What a capture draft will become.
enum class DraftKind { Event, Reminder };

// "event" or "reminder".
QString rawValue(DraftKind kind);
// Exactly "event" or "reminder", case-sensitive.
std::optional<DraftKind> draftKind(QStringView raw);
QList<DraftKind> allDraftKinds();

// One event or reminder proposed from typed or dictated text, before the user accepts it.
// Drafts live only in the memory of the view that shows them.
struct CaptureDraft {
    // How the item repeats: not, daily, weekly, monthly or every N days.
    class Recurrence {
    public:
        enum class Kind { None, Daily, Weekly, Monthly, EveryNDays };

        constexpr Recurrence() = default;
        static constexpr Recurrence none() { return Recurrence(Kind::None, 0); }
        static constexpr Recurrence daily() { return Recurrence(Kind::Daily, 0); }
        static constexpr Recurrence weekly() { return Recurrence(Kind::Weekly, 0); }
        static constexpr Recurrence monthly() { return Recurrence(Kind::Monthly, 0); }
        static constexpr Recurrence everyNDays(qint64 days) { return Recurrence(Kind::EveryNDays, days); }

        constexpr Kind kind() const { return m_kind; }
        // N of every N days; 0 otherwise.
        constexpr qint64 days() const { return m_days; }

        // The text on the draft card ("Every day", "Every %d days" with N as stored).
        QString label() const;
        // The store's rule: none for `none`; daily, weekly or monthly with interval 1; every N
        // days as daily with interval N (at least 1, so "every 1 day" is every day). None when
        // N does not fit a rule's interval.
        std::optional<RecurrenceRule> recurrenceRule() const;

        friend constexpr bool operator==(const Recurrence &, const Recurrence &) = default;

    private:
        constexpr Recurrence(Kind kind, qint64 days) : m_kind(kind), m_days(days) {}
        Kind m_kind = Kind::None;
        qint64 m_days = 0;
    };

    QUuid id = QUuid::createUuid();
    DraftKind kind = DraftKind::Reminder;
    // Cleaned of date, time, duration, repetition and filler words.
    QString title;
    // An event's start; a reminder's due date and time.
    std::optional<Date> start;
    // An event's end; none for reminders.
    std::optional<Date> end;
    // How long an event lasts when its text names no end or duration.
    static constexpr double defaultEventSeconds = 3600;
    QString notes;
    // The target calendar or list; none until the application chooses one.
    std::optional<QString> calendarID;
    Recurrence recurrence;

    friend bool operator==(const CaptureDraft &, const CaptureDraft &) = default;
};

} // namespace talvor
