/*
 * Corrects finished drafts against the text they came from. sourceSegments pairs each draft with
 * its piece of the text; applyDayPhrase, applyTimeRange and applyKind then let the day, the hours
 * and the cue words of one piece override the draft, and normalizeDrafts settles the end times.
 * The apply methods take a list but change it only when it holds exactly one draft, because a
 * segment describes a single entry.
 */
#include "capture/rules/CaptureParser.h"

#include "text/CaptureText.h"
#include "text/TextWords.h"
#include "core/TextFolding.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// For the title "call mom", the segment "call mom at 5" scores 8 + 100 for holding it and 10 for
// each of two words, 128 in all; a segment sharing only "call" scores 10.
constexpr int containedTitleBonus = 100;
constexpr int sharedWordScore = 10;

QSet<QString> wordSet(const QString &folded, int shortest)
{
    QSet<QString> words;
    for (const TextWord &word : splitIntoWords(folded)) {
        if (word.characters >= shortest)
            words.insert(word.text);
    }
    return words;
}

// An event with a start ends an hour after it when its end is missing or not after it.
void withEndAfterStart(CaptureDraft &draft)
{
    if (draft.start && (!draft.end || *draft.end <= *draft.start))
        draft.end = draft.start->addingSeconds(CaptureDraft::defaultEventSeconds);
}

} // namespace

QList<SegmentScore> CaptureParser::scoreSegments(const QSet<int> &free, const QStringList &segments,
                                                 const QString &title, const QSet<QString> &titleWords)
{
    QList<SegmentScore> scores;
    const int titleLength = characterCount(title);
    for (int index : free) {
        const QString segment = foldedText(segments[index]);
        // The title must come in already folded, as the segment is folded here. Titles of one or
        // two characters earn no bonus, since they turn up inside unrelated words.
        int score = titleLength > 2 && segment.contains(title) ? titleLength + containedTitleBonus : 0;
        const QSet<QString> segmentWords = wordSet(segment, 1);
        for (const QString &word : titleWords) {
            if (segmentWords.contains(word))
                score += sharedWordScore;
        }
        scores.append({index, score});
    }
    return scores;
}

std::optional<QStringList> CaptureParser::sourceSegments(const QList<CaptureDraft> &drafts, QStringView text)
{
    if (drafts.isEmpty())
        return std::nullopt;
    QStringList segments;
    for (QStringView line : lineFeedPieces(text)) {
        if (!trimmedWhitespace(line).isEmpty())
            segments += splitIntoTasks(line, true);
    }
    // Drafts and segments can be paired one to one only when their counts agree.
    if (segments.size() != drafts.size())
        return std::nullopt;
    if (drafts.size() == 1)
        return segments;

    QSet<int> free;
    for (int i = 0; i < segments.size(); ++i)
        free.insert(i);
    QStringList chosen(drafts.size());
    // Drafts choose in turn, and a segment once taken is gone for those after.
    for (qsizetype i = 0; i < drafts.size(); ++i) {
        const QString title = foldedText(drafts[i].title);
        QList<SegmentScore> scores = scoreSegments(free, segments, title, wordSet(title, 2));
        // The free set has no order of its own: rank from the lowest index for a stable result.
        std::sort(scores.begin(), scores.end(), [](const SegmentScore &a, const SegmentScore &b) {
            return a.score != b.score ? a.score > b.score : a.segment < b.segment;
        });
        // One draft without a clear winner voids the whole pairing. Two drafts titled "call"
        // against "call mom" and "call dad" tie at 4 + 100 + 10 = 114, so nothing is returned.
        if (scores.isEmpty() || scores[0].score < 1 || (scores.size() > 1 && scores[1].score == scores[0].score))
            return std::nullopt;
        chosen[i] = segments[scores[0].segment];
        free.remove(scores[0].segment);
    }
    return chosen;
}

QList<CaptureDraft> CaptureParser::applyDayPhrase(QList<CaptureDraft> drafts, QStringView segment, Date now) const
{
    if (drafts.size() != 1)
        return drafts;
    const QString lower = lowercased(segment);
    const std::optional<Date> day = parseDay(lower, now);
    if (!day)
        return drafts;
    CaptureDraft &draft = drafts.first();
    if (!draft.start) {
        draft.start = parseDateTime(lower, now).date;
        return drafts;
    }
    // Only the day moves; the clock time and length stay. A draft from 15:00 to 16:30 with
    // "tomorrow" becomes tomorrow 15:00 plus 5400 seconds. An end before the start counts as
    // length 0.
    const CivilComponents clock = m_calendar.components(*draft.start);
    const double length = draft.end ? std::max(0.0, draft.end->secondsSince(*draft.start)) : 0;
    const Date start = atTime(*day, clock.hour, clock.minute).value_or(*day);
    draft.start = start;
    if (draft.end)
        draft.end = start.addingSeconds(length);
    return drafts;
}

QList<CaptureDraft> CaptureParser::applyTimeRange(QList<CaptureDraft> drafts, QStringView segment, Date now) const
{
    if (drafts.size() != 1)
        return drafts;
    const QString lower = lowercased(segment);
    CaptureDraft &draft = drafts.first();
    // The draft's own day wins over the one in the segment, which is read only when there is no
    // start.
    const Date day = draft.start ? m_calendar.startOfDay(*draft.start)
                                 : parseDay(lower, now).value_or(m_calendar.startOfDay(now));
    if (const std::optional<TimeRange> range = parseTimeRange(lower, day)) {
        draft.start = range->start;
        draft.end = range->end;
        draft.kind = DraftKind::Event;
    }
    return drafts;
}

QList<CaptureDraft> CaptureParser::applyKind(QList<CaptureDraft> drafts, QStringView segment) const
{
    if (drafts.size() != 1)
        return drafts;
    const QString lower = lowercased(segment);
    const Date now = m_clock->now();
    CaptureDraft &draft = drafts.first();
    const bool hasTime = parseDateTime(lower, now).hasTime;
    const bool hasRange = parseTimeRange(lower, m_calendar.startOfDay(draft.start.value_or(now))).has_value();
    // The reminder cue is judged before the range, so a segment with both can still become a
    // reminder, which keeps no end. With neither, the kind stays as it was.
    if (hasReminderCue(lower, hasTime, hasRange)) {
        draft.kind = DraftKind::Reminder;
        draft.end.reset();
    } else if (hasRange) {
        draft.kind = DraftKind::Event;
        withEndAfterStart(draft);
    }
    return drafts;
}

QList<CaptureDraft> CaptureParser::normalizeDrafts(QList<CaptureDraft> drafts)
{
    for (CaptureDraft &draft : drafts) {
        // Leaves reminders without an end and gives other drafts that have a start an end after
        // it.
        if (draft.kind == DraftKind::Reminder)
            draft.end.reset();
        else
            withEndAfterStart(draft);
    }
    return drafts;
}

} // namespace talvor
