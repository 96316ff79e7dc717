#include "capture/rules/CountRanges.h"

#include "capture/rules/CaptureParser.h"
#include "capture/rules/PhrasePatterns.h"
#include "text/CaptureText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor::count_ranges {
namespace {

// The letters of the word that starts at `from`, after spaces; empty when no letter comes next.
QStringView wordAfter(QStringView text, qsizetype from)
{
    while (from < text.size() && text[from].isSpace())
        ++from;
    qsizetype end = from;
    while (end < text.size() && text[end].isLetter())
        ++end;
    return text.sliced(from, end - from);
}

// The letters of the word that ends at `to`, before spaces.
QStringView wordBefore(QStringView text, qsizetype to)
{
    while (to > 0 && text[to - 1].isSpace())
        --to;
    qsizetype start = to;
    while (start > 0 && text[start - 1].isLetter())
        --start;
    return text.sliced(start, to - start);
}

} // namespace

const QString dashRange =
    u"(?<!\\d[./\\-])\\b(\\d{1,2})(?:[:.](\\d{2}))?\\s*(am|pm)?\\s*[-–—]\\s*(\\d{1,2})(?:[:.](\\d{2}))?\\s*(am|pm)?\\b(?![./\\-]\\d)"_s;

bool countsThings(QStringView text, MatchSpan span)
{
    const QStringView range = text.sliced(span.start, span.end - span.start);
    for (const QChar c : range) {
        if (c == u':' || c == u'.' || c.isLetter())
            return false;
    }
    // Words that may stand after the hours of an event ("встреча 10-12 с Олегом", "9-11 and
    // lunch", "10-12 утра"); day words and the cue words of events and reminders do too.
    static const QStringList timeWords{
        u"and"_s,  u"with"_s, u"at"_s,    u"on"_s,     u"in"_s,     u"for"_s,   u"to"_s,   u"the"_s,  u"or"_s,
        u"by"_s,   u"then"_s, u"till"_s,  u"am"_s,     u"pm"_s,     u"h"_s,     u"hours"_s, u"o"_s,   u"и"_s,
        u"с"_s,    u"со"_s,   u"в"_s,     u"во"_s,     u"на"_s,     u"а"_s,     u"к"_s,    u"по"_s,   u"до"_s,
        u"у"_s,    u"за"_s,   u"или"_s,   u"потом"_s,  u"затем"_s,  u"ч"_s,     u"утра"_s, u"дня"_s,  u"вечера"_s,
        u"ночи"_s};
    const QString after = lowercased(wordAfter(text, span.end));
    const QStringList &cues = CaptureParser::captureCueWords();
    const bool cue = std::any_of(cues.begin(), cues.end(), [&after](const QString &word) { return after.contains(word); });
    if (!after.isEmpty() && !cue && !timeWords.contains(after) && !after.startsWith(u"час") &&
        !CaptureParser::hasDateOrTimeCue(after) && !CaptureParser::weekdayNumber(after) &&
        !CaptureParser::relativeDayOffset(after))
        return true;
    static const QString countedWords =
        u"^(?:pages?|pp|chapters?|ages?|sizes?|steps?|items?|lessons?|exercises?|questions?|rows?|стр|страниц\\w*|глав\\w*|упражнени\\w*|задани\\w*|задач\\w*|урок\\w*|вопрос\\w*|пункт\\w*|параграф\\w*)$"_s;
    return patternMatches(countedWords, wordBefore(text, span.start));
}

QList<MatchSpan> countRanges(QStringView text)
{
    QList<MatchSpan> counts;
    if (!phrase_patterns::holdsDash(text))
        return counts;
    for (const MatchSpan &span : matchSpans(dashRange, text).value_or(QList<MatchSpan>())) {
        if (countsThings(text, span))
            counts.append(span);
    }
    return counts;
}

} // namespace talvor::count_ranges
