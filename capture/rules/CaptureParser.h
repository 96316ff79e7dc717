#pragma once

#include "capture/rules/CaptureDraft.h"
#include "text/DateDetector.h"
#include "core/CivilCalendar.h"
#include "core/Clock.h"
#include "core/Date.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace talvor {

// The date of a segment, whether it carries a named time of day (a day alone is 09:00) and
// whether it names its day (a day word, a written date, an offset from now).
struct DateAndTime {
    std::optional<Date> date;
    bool hasTime = false;
    bool dayNamed = false;
    friend bool operator==(const DateAndTime &, const DateAndTime &) = default;
};

// A span of time; the end is after the start.
struct TimeRange {
    Date start;
    Date end;
    friend bool operator==(const TimeRange &, const TimeRange &) = default;
};

// When an item the user schedules happens: the start a phrase names, whether it names a time
// of day, and the time range it names.
struct ScheduledTime {
    std::optional<Date> date;
    bool hasTime = false;
    std::optional<TimeRange> range;
};

// A day or a week the user asks about; the end is exclusive.
struct Period {
    Date start;
    Date end;
    friend bool operator==(const Period &, const Period &) = default;
};

// How well a segment matches a draft's title.
struct SegmentScore {
    int segment = 0;
    int score = 0;
};

// The capture rules: Russian, English, German, Spanish, Chinese and Japanese phrases turned
// into event and reminder drafts without a language model, and the day and week questions of
// the quick panel. Callers hand in lower-cased text where an operation says so. Every
// operation depends only on its arguments, the calendar (its zone decides where days begin),
// the date detector and, for the kind of a refined draft, the clock; none keeps state.
class CaptureParser {
public:
    explicit CaptureParser(CivilCalendar calendar = CivilCalendar(), const Clock &clock = Clock::system());

    const CivilCalendar &calendar() const { return m_calendar; }

    // --- Numbers in digits or words ------------------------------------------------------
    // "1,5" 1.5; "twenty-five", "двадцать пять", "treinta y cinco", "einundzwanzig", "二十五";
    // none for anything else.
    static std::optional<double> numberValue(QStringView text);
    // The whole number of a count or an hour: 1 when the text is no number; none when its
    // value does not fit a 64-bit integer.
    static std::optional<qint64> hourNumber(QStringView text);
    static std::optional<double> smallNumberValue(QStringView word);
    static std::optional<double> tensValue(QStringView word);

    // --- Days -------------------------------------------------------------------------------
    // The start of the day a (lower-cased) text names: a relative day, "сейчас" or "tonight",
    // a count of days, weeks or months ahead, a date with its day, a weekday, the next or this
    // week, a month alone. None when it names no day.
    std::optional<Date> parseDay(QStringView text, Date now) const;
    // 0, 1 or 2 for a today, tomorrow or day-after-tomorrow word; lower-cases itself.
    static std::optional<int> relativeDayOffset(QStringView text);
    // 1 (Sunday) ... 7 (Saturday) of the first weekday stem the text holds.
    static std::optional<int> weekdayNumber(QStringView text);
    // The start of the first day from today on with that weekday.
    Date nextWeekday(int weekday, Date now) const;
    // Monday 00:00 of the next week, or the start of today for this week.
    std::optional<Date> weekPhraseDay(QStringView text, Date now) const;
    // Now moved by the days, weeks or months of "через 3 дня", "in 2 weeks", "3日後".
    std::optional<Date> parseRelativeOffset(QStringView text, Date now) const;
    // 00:00 of a written date ("5 марта", "May 3rd", "3月5日"); a date without its year that
    // lies before today is in the next year. Impossible dates (31 February) are no date.
    std::optional<Date> parseExplicitDate(QStringView text, Date now, bool requireDay) const;

    // --- Times ------------------------------------------------------------------------------
    // The start date and time a lower-cased segment names.
    DateAndTime parseDateTime(QStringView text, Date now) const;
    // The time range a lower-cased segment names, on the day of `day`.
    std::optional<TimeRange> parseTimeRange(QStringView text, Date day) const;
    // The start and range of an item the user schedules with a (lower-cased) phrase: as
    // parseDateTime and parseTimeRange read them, except that a time of day already past with
    // no day named is the next day's ("call Bob at 9" typed at 14:10 is tomorrow 09:00).
    ScheduledTime schedule(QStringView text, Date now) const;
    // The range of the six groups of a word or dash range.
    std::optional<TimeRange> timeRange(const QStringList &groups, Date day) const;
    static int rangeHour(int hour, bool hasMinutes, QStringView meridiem);
    static std::optional<int> rangeHourValue(QStringView text);

    // --- Durations and repetition -----------------------------------------------------------
    // Seconds of a duration introduced by a lead-in ("на 45 минут", "for 1.5 hours") or a
    // Chinese or Japanese duration ("30分钟").
    static std::optional<double> duration(QStringView text);
    // Seconds of an isolated duration phrase ("45 минут", "half an hour").
    static std::optional<double> durationSeconds(QStringView phrase);
    static CaptureDraft::Recurrence recurrence(QStringView text);

    // --- Tasks and kinds --------------------------------------------------------------------
    static bool hasDateOrTimeCue(QStringView text);
    // The segments of one line, one per task; never empty ([text] when it stays whole).
    static QStringList splitIntoTasks(QStringView text, bool splitOnDatedConjunctions);
    static bool hasReminderCue(QStringView text, bool hasTime, bool hasTimeRange);
    // The kind of a rule draft: true for a reminder.
    static bool isReminder(QStringView text, bool hasTime, bool hasTimeRange);
    // The 26 reminder cue words followed by the 44 event words.
    static const QStringList &captureCueWords();

    // --- Rule drafts ------------------------------------------------------------------------
    QList<CaptureDraft> ruleDrafts(QStringView text, Date now) const;
    std::optional<CaptureDraft> ruleDraft(QStringView segment, Date now) const;
    // The title without date, time, duration, repetition, cue and filler words; may be empty.
    static QString cleanTitle(QStringView text);
    static bool isDateOnlyText(QStringView text);
    // The drafts of the lines of a photographed list.
    QList<CaptureDraft> draftsFromListLines(const QStringList &lines, Date now) const;

    // --- Refinement against segments --------------------------------------------------------
    // The segment each draft came from, index for index; none without an unambiguous pairing.
    static std::optional<QStringList> sourceSegments(const QList<CaptureDraft> &drafts, QStringView text);
    static QList<SegmentScore> scoreSegments(const QSet<int> &free, const QStringList &segments,
                                             const QString &title, const QSet<QString> &titleWords);
    // Each step takes the one draft being refined; a list of another length comes back as it is.
    QList<CaptureDraft> applyDayPhrase(QList<CaptureDraft> drafts, QStringView segment, Date now) const;
    QList<CaptureDraft> applyTimeRange(QList<CaptureDraft> drafts, QStringView segment, Date now) const;
    QList<CaptureDraft> applyKind(QList<CaptureDraft> drafts, QStringView segment) const;
    // Reminders lose their end; an event with a start whose end is missing or not after the
    // start ends an hour after it.
    static QList<CaptureDraft> normalizeDrafts(QList<CaptureDraft> drafts);

    // --- Day and week questions -------------------------------------------------------------
    bool containsDate(QStringView text, Date now) const;
    // The day a query names; `now` when it names none.
    Date queryDate(QStringView text, Date now) const;
    // The day or week an agenda question ("что завтра", "my week") or a bare date asks about.
    std::optional<Period> summaryPeriod(QStringView query, Date now) const;
    // The day or week of a text that names a date and asks for nothing to be created.
    std::optional<Period> dateOnlyPeriod(QStringView query, Date now) const;

private:
    // The day at hour:minute (a time skipped by a clock change moves to the next that exists).
    std::optional<Date> atTime(Date day, int hour, int minute) const;
    std::optional<Date> addingDays(Date date, qint64 days) const;
    // Monday 00:00 of the week that holds `date`.
    Date mondayOfWeek(Date date) const;
    std::optional<Period> weekOrDayPeriod(const QString &query, Date now) const;

    CivilCalendar m_calendar;
    DateDetector m_detector;
    const Clock *m_clock;
};

} // namespace talvor
