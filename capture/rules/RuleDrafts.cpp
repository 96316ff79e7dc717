/*
 * Turns free text or the lines of a list into drafts of events and reminders by rules alone. A
 * text is cut into segments, each segment is read for its time, kind and repetition, and its title
 * is what remains once the words for those are taken out. The title clean-up runs an ordered list
 * of patterns, each behind a cheap test, and sets aside numbers that count things so that they are
 * not removed as times. List lines first lose their numbering and bullets, and a line that gives
 * no draft is kept as an undated reminder.
 */
#include "capture/rules/CaptureParser.h"

#include "capture/rules/CountRanges.h"
#include "capture/rules/PhrasePatterns.h"
#include "text/CaptureText.h"
#include "core/SpacesAndTabs.h"
#include "text/Patterns.h"
#include "core/QuarterHour.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

namespace patterns = phrase_patterns;

// What a text must hold for a clean-up pattern to match at all: nothing, a digit, a Chinese
// or Japanese character, or one of some words (without regard to case).
struct Needs {
    // Nothing is the default, so an entry written without needs has its pattern run on each title.
    enum class Kind { Nothing, Digit, Cjk, Words } kind = Kind::Nothing;
    QStringList words;

    static Needs digits() { return {Kind::Digit, {}}; }
    static Needs cjk() { return {Kind::Cjk, {}}; }
    // A ready-made list such as durationUnitMarks picks this overload, because C++ prefers a plain
    // function to an equally good template; loose words go to the template below.
    static Needs anyOf(QStringList words) { return {Kind::Words, std::move(words)}; }
    template<typename... Words>
    static Needs anyOf(Words... words) { return {Kind::Words, QStringList{words...}}; }

    // The answer may be yes too often but must not be no for a text the pattern would match, as
    // the pattern is then skipped and its words stay in the title.
    bool metBy(QStringView text) const
    {
        switch (kind) {
        case Kind::Nothing:
            return true;
        case Kind::Digit:
            return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        case Kind::Cjk:
            return patterns::holdsCjk(text);
        case Kind::Words:
            return patterns::holdsAny(text, words);
        }
        return true;
    }
};

// One pattern of the clean-up, and what a text must hold for it to match.
struct CleanUp {
    QString pattern;
    Needs needs;
    // Not explicit, so that an entry of the list can be a bare pattern without needs.
    CleanUp(QString p, Needs n = {}) : pattern(std::move(p)), needs(std::move(n)) {}
};

// Date, time, duration, repetition, cue and filler words, removed from titles in this order.
const QList<CleanUp> &cleanUpPatterns()
{
    // Built on first call and not at program start, because it joins constants from another source
    // file and C++ does not fix the order in which two files set up theirs. The order of entries
    // matters: "by " is removed only while "friday" still follows it, so that entry has to run
    // before the one that removes the weekday. When a pattern gains a wording, its needs must gain
    // a piece of that wording too.
    static const QList<CleanUp> list{
        // The hour after at, um or a las, with the am or pm that may follow it.
        {u"\\b(?:at|um|a\\s+las?)\\s*"_s + patterns::clockHour +
            u"(?![:.\\d])(?:\\s*(?:uhr|o'clock|[ap]\\.?m\\b\\.?))?(?:\\s*(?:in the morning|in the afternoon|in the evening|morgens|vormittags|nachmittags|abends|de la mañana|de la tarde|de la noche))?\\b"_s,
         Needs::anyOf(u"at"_s, u"um"_s, u"la"_s)},
        {u"\\b(?:by|for|until|bis|für|antes del?|para el?|para)\\s+(?=tomorrow|today|monday|tuesday|wednesday|thursday|friday|saturday|sunday|morgen|heute|montag|dienstag|mittwoch|donnerstag|freitag|samstag|sonntag|mañana|hoy|lunes|martes|miércoles|jueves|viernes|sábado|domingo)"_s,
         Needs::anyOf(u"by"_s, u"for"_s, u"until"_s, u"bis"_s, u"für"_s, u"antes"_s, u"para"_s)},
        {u"(?:明後日|明日|今日|(?:月|火|水|木|金|土|日)曜日)(?:までに|まで|の|に)?"_s,
         Needs::cjk()},
        {u"(?:在)?(?:后天|後天|明天|今天)(?:的)?"_s,
         Needs::cjk()},
        {u"(?:在)?(?:星期|周|週)[一二三四五六日天](?:之前|前)?"_s,
         Needs::cjk()},
        {u"(?:午前|午後|上午|下午|早上|晚上)?[0-9一二两兩三四五六七八九十]{1,3}(?:時(?!間)|时(?!间)|点|點)(?:[0-9一二三四五六七八九十]{1,3}分|半)?(?:から|に)?"_s,
         Needs::cjk()},
        {u"^\\s*(?:(?:add|create)\\s+(?:a\\s+)?task(?:\\s+to)?|füge\\s+eine\\s+aufgabe\\s+hinzu|añade\\s+una\\s+tarea|添加一个任务)\\s*[:：]?\\s*"_s,
         Needs::anyOf(u"add"_s, u"create"_s, u"füge"_s, u"añade"_s, u"添加"_s)},
        {u"(?:ように)?リマインドして|をタスクに追加して"_s,
         Needs::cjk()},
        {u"\\b(?:поставь|добавь|создай)\\s+задачу\\s*"_s,
         Needs::anyOf(u"задачу"_s)},
        {u"\\bна\\s+час\\b"_s,
         Needs::anyOf(u"час"_s)},
        {u"\\b(?:с|со)\\s+(\\d{1,2}|двенадцат\\w*|одиннадцат\\w*|десят\\w*|девят\\w*|восьм\\w*|восем\\w*|сем\\w*|шест\\w*|пят\\w*|четыр\\w*|трёх|трех|три|двух|две|два|одн\\w*)\\s+до\\s+(\\d{1,2}|двенадцат\\w*|одиннадцат\\w*|десят\\w*|девят\\w*|восьм\\w*|восем\\w*|сем\\w*|шест\\w*|пят\\w*|четыр\\w*|трёх|трех|три|двух|две|два|одн\\w*)\\b(?![:.]\\d)"_s,
         Needs::anyOf(u"до"_s)},
        u"\\b(?:в|во|к)\\s+"_s + patterns::rangeHour + u"(?![:.\\d])\\s*(?:утра|вечера|дня|ночи)?\\b"_s,
        {u"\\b(?:во?|до|к|на)\\s+(?:следующ\\w+\\s+)?(?=понедельник|вторник|сред\\w+|четверг|пятниц\\w+|суббот\\w+|воскресень\\w+|завтра|сегодня|послезавтра)"_s,
         Needs::anyOf(u"понедельник"_s, u"вторник"_s, u"сред"_s, u"четверг"_s, u"пятниц"_s, u"суббот"_s, u"воскресень"_s, u"завтра"_s, u"сегодня"_s)},
        {u"\\b(привет|здравствуй\\w*|слушай|окей|ок|оке|хорошо|ладно|hey|hi|hello|ok|okay)\\b[,!\\.]*"_s,
         Needs::anyOf(u"привет"_s, u"здравствуй"_s, u"слушай"_s, u"ок"_s, u"хорошо"_s, u"ладно"_s, u"hey"_s, u"hi"_s, u"hello"_s, u"ok"_s)},
        {u"\\b(а\\s+(?:ещё|еще)|и\\s+(?:ещё|еще)|а\\s+также|также|а\\s+потом|потом|затем|а\\s+после)\\b"_s,
         Needs::anyOf(u"ещё"_s, u"еще"_s, u"также"_s, u"потом"_s, u"затем"_s, u"после"_s)},
        {u"\\b(and\\s+then|after\\s+that|also|und\\s+dann|und\\s+danach|y\\s+luego|y\\s+después|y\\s+despues)\\b"_s,
         Needs::anyOf(u"then"_s, u"after"_s, u"also"_s, u"dann"_s, u"danach"_s, u"luego"_s, u"despu"_s)},
        {u"\\b(напомни\\w*( мне)?|не забыть|не забудь|remind me to|remind me|don'?t forget to|don'?t forget|todo|erinnere mich(?: daran)?|nicht vergessen|recu[eé]rdame|no olvidar)\\b|リマインド(?:して)?|忘れ(?:ない|ず)|提醒我?|别忘|別忘|不要忘"_s,
         Needs::anyOf(u"напомни"_s, u"забыть"_s, u"забудь"_s, u"remind"_s, u"forget"_s, u"todo"_s, u"erinnere"_s, u"vergessen"_s, u"recu"_s, u"olvidar"_s, u"リマインド"_s, u"忘れ"_s, u"提醒"_s, u"别忘"_s, u"別忘"_s, u"不要忘"_s)},
        {u"\\b(ежедневн\\w*|еженедельн\\w*|ежемесячн\\w*|daily|weekly|monthly)\\b"_s,
         Needs::anyOf(u"ежедневн"_s, u"еженедельн"_s, u"ежемесячн"_s, u"daily"_s, u"weekly"_s, u"monthly"_s)},
        {u"\\bкажд\\w+\\s+(?:\\d+\\s+)?(?:день|дня|дней|недел\\w+|месяц\\w*|понедельник\\w*|вторник\\w*|сред\\w+|четверг\\w*|пятниц\\w+|суббот\\w+|воскресень\\w+)\\b"_s,
         Needs::anyOf(u"кажд"_s)},
        {u"\\bevery\\s+(?:\\d+\\s+)?(?:day|days|week|weeks|month|months|monday|tuesday|wednesday|thursday|friday|saturday|sunday)\\b"_s,
         Needs::anyOf(u"every"_s)},
        {u"\\b(?:jeden|jede|alle)\\s+(?:\\d+\\s+)?(?:tag|tage|tagen|woche|wochen|monat|monate|montag|dienstag|mittwoch|donnerstag|freitag|samstag|sonntag)\\b"_s,
         Needs::anyOf(u"jede"_s, u"alle"_s)},
        {u"\\b(?:cada)\\s+(?:\\d+\\s+)?(?:día|dia|días|dias|semana|semanas|mes|meses|lunes|martes|miércoles|miercoles|jueves|viernes|sábado|sabado|domingo)\\b"_s,
         Needs::anyOf(u"cada"_s)},
        {u"\\b(?:täglich|taeglich|wöchentlich|woechentlich|monatlich|diariamente|semanalmente|mensualmente)\\b"_s,
         Needs::anyOf(u"täglich"_s, u"taeglich"_s, u"wöchentlich"_s, u"woechentlich"_s, u"monatlich"_s, u"diariamente"_s, u"semanalmente"_s, u"mensualmente"_s)},
        {u"(?:毎日|毎週|毎月|每天|每日|每周|每週|每月|\\d+\\s*(?:日|週間|週)\\s*ごと|每\\s*\\d+\\s*(?:天|周|週))"_s,
         Needs::cjk()},
        {u"\\bпо\\s+(?:понедельник\\w*|вторник\\w*|сред\\w+|четверг\\w*|пятниц\\w+|суббот\\w+|воскресень\\w+)\\b"_s,
         Needs::anyOf(u"по"_s)},
        {u"\\b(послезавтра|послезавтр|послезавтар|завтра|завтар|сегодня|tomorrow|tomorow|tommorow|tommorrow|tomorrw|tmrw|today|tonight|сейчас|day after tomorrow|übermorgen|uebermorgen|heute|morgen|pasado mañana|hoy|mañana)\\b|明後日|明日|今日|后天|後天|明天|今天"_s,
         Needs::anyOf(u"завтр"_s, u"завтар"_s, u"сегодня"_s, u"tomorrow"_s, u"tomorow"_s, u"tommor"_s, u"tomorrw"_s, u"tmrw"_s, u"today"_s, u"tonight"_s, u"сейчас"_s, u"übermorgen"_s, u"uebermorgen"_s, u"heute"_s, u"morgen"_s, u"mañana"_s, u"hoy"_s, u"明"_s, u"今"_s, u"后天"_s, u"後天"_s)},
        {patterns::offsetFromNow(), Needs::anyOf(patterns::durationUnitMarks)},
        {u"\\b(?:через|in)\\s+(?:\\d+|a|an|one|two|three|four|five|six|seven|eight|nine|ten|одну|один|два|две|три|четыре|пять|шесть|семь|восемь|девять|десять)\\s*(?:дн\\w*|days?|недел\\w*|weeks?|месяц\\w*|months?)\\b"_s,
         Needs::anyOf(patterns::offsetMarks)},
        {u"\\b(?:on\\s+)?(?:next|this)\\s+(?:week|month)\\b"_s,
         Needs::anyOf(u"next"_s, u"this"_s)},
        {u"\\b(?:на\\s+)?(?:следующ\\w+|этой)\\s+недел\\w+\\b"_s,
         Needs::anyOf(u"следующ"_s, u"этой"_s)},
        {u"\\b(?:on\\s+)?(?:next|this)\\s+(?=monday|tuesday|wednesday|thursday|friday|saturday|sunday)"_s,
         Needs::anyOf(u"next"_s, u"this"_s)},
        {u"\\b(?:во?|к|on|at|am|el)?\\s*(понедельник\\w*|вторник\\w*|сред\\w+|четверг\\w*|пятниц\\w+|суббот\\w+|воскресень\\w+|(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday)s?|montag|dienstag|mittwoch|donnerstag|freitag|samstag|sonntag|lunes|martes|miércoles|miercoles|jueves|viernes|sábado|sabado|domingo)\\b|(?:月|火|水|木|金|土|日)曜日|(?:星期|周|週)[一二三四五六日天]"_s, Needs::anyOf(patterns::weekdayMarks)},
        {patterns::durationLeadIn + patterns::durationPattern(),
         Needs::anyOf(patterns::durationUnitMarks)},
        {u"(?:开|開)?"_s + patterns::cjkDurationPattern() + u"(?:の)?"_s, Needs::anyOf(patterns::cjkDurationMarks)},
        // Numeric dates, whole, before their parts could be read as clock times.
        {u"(?<![\\d./\\-])(?:\\d{4}-\\d{1,2}-\\d{1,2}|\\d{1,2}[./]\\d{1,2}[./](?:\\d{4}|\\d{2}))(?!\\d|[./\\-]\\d)"_s,
         Needs::digits()},
        {u"\\b\\d{1,2}\\s*(?:-?\\s*(?:е|го|ое))?\\s*числ\\w*\\b"_s,
         Needs::anyOf(u"числ"_s)},
        // A month name with its day before or after it ("on 5-го марта", "March 20th") and a
        // written year, whole: the year's digits are not taken for a day.
        {u"\\b(?:(?:on|in)\\s+)?(?:the\\s+)?(?:\\d{1,2}(?:st|nd|rd|th|\\s*-?\\s*(?:е|го|ое))?\\s+(?:of|de|del)?\\s*)?(?:во?|den)?\\s*(январ\\w*|феврал\\w*|март\\w*|апрел\\w*|мая|мае|май|июн\\w*|июл\\w*|август\\w*|сентябр\\w*|октябр\\w*|ноябр\\w*|декабр\\w*|january|february|march|april|may|june|july|august|september|october|november|december|januar|februar|märz|maerz|mai|juni|juli|oktober|dezember|enero|febrero|marzo|abril|mayo|junio|julio|septiembre|setiembre|octubre|noviembre|diciembre)\\b(?:\\s+(?:the\\s+)?\\d{1,2}(?:st|nd|rd|th)?(?!\\d))?(?:,?\\s+20\\d{2}\\b)?"_s, Needs::anyOf(patterns::monthMarks)},
        {u"(?:\\d{4}年)?\\d{1,2}月\\d{1,2}日"_s,
         Needs::cjk()},
        {u"\\b(?:с|со|from|von|de|desde)\\s*\\d{1,2}(?:[:.]\\d{2})?\\s*(?:час\\w*|uhr)?\\s*(?:am|pm)?\\s*(?:до|по|to|till|until|bis|a|hasta)\\s*\\d{1,2}(?:[:.]\\d{2})?\\s*(?:час\\w*|uhr|am|pm)?\\b"_s,
         Needs::digits()},
        {u"\\d{1,2}(?:時|时|点|點)(?:\\d{1,2}分?)?\\s*(?:から|到|至)\\s*\\d{1,2}(?:時|时|点|點)(?:\\d{1,2}分?)?(?:まで)?"_s,
         Needs::cjk()},
        // A range of digits joined by a dash ("10:00–11:30", "9-11"), as the range reader takes it.
        {u"(?<!\\d[./\\-])\\b\\d{1,2}(?:[:.]\\d{2})?\\s*(?:am|pm)?\\s*[-–—]\\s*\\d{1,2}(?:[:.]\\d{2})?\\s*(?:am|pm)?\\b(?![./\\-]\\d)"_s,
         Needs::digits()},
        {u"\\b(?:в|во|к|at|um|a\\s+las?)?\\s*\\d{1,2}[:.：]\\d{2}\\s*(?:a\\.?m\\.?|p\\.?m\\.?|утра|вечера|дня|ночи)?"_s,
         Needs::digits()},
        {u"\\d{1,2}(?:時|时|点|點)(?:\\d{1,2}分?)?"_s,
         Needs::cjk()},
        {u"\\b(?:в|во|к|at)?\\s*\\d{1,2}\\s*(час\\w*|утра|вечера|дня|ночи|am|pm|a\\.m|p\\.m|o'?clock)\\b\\.?(?:\\s+(?:утра|вечера|дня|ночи)\\b)?"_s,
         Needs::digits()},
        {u"\\b(?:в|во|к|at)\\s*\\d{1,2}\\b"_s,
         Needs::digits()},
        {u"\\b(?:в|во|к)?\\s*час(?:у|ов|а)?\\s*(?:дня|ночи|вечера|утра)\\b"_s,
         Needs::anyOf(u"час"_s)},
        {u"\\b(?:(?:в|во|к)\\s+)?час\\w*\\b"_s,
         Needs::anyOf(u"час"_s)},
        {u"\\b(?:in|at)\\s+the\\s+(?:morning|evening|afternoon)\\b"_s,
         Needs::anyOf(u"the"_s)},
        // A part of the day with the word before it ("в полдень", "at noon", "this afternoon").
        {u"\\b(?:(?:в|во|at|this)\\s+)?(полдень|полночь|утром|вечером|днём|днем|noon|midnight|morning|evening|afternoon)\\b"_s,
         Needs::anyOf(u"полдень"_s, u"полночь"_s, u"утром"_s, u"вечером"_s, u"днём"_s, u"днем"_s, u"noon"_s, u"midnight"_s, u"morning"_s, u"evening"_s, u"afternoon"_s)},
    };
    return list;
}

// The first private-use character, which holds a kept piece of a title during the clean-up.
constexpr char16_t heldBase = 0xE000;

// Takes one filler word at the very start together with the punctuation after it. The loop in
// cleanTitle applies it again and again, so "ну вот так" goes in three passes.
const QString leadingFiller =
    u"^\\s*(?:а|и|но|ну|вот|так|же|окей|ок|to|and|on|und|y|am|el|den|de)\\b[\\s,\\.—-]*"_s;

// The lines of a text that hold more than spaces, untrimmed.
QStringList nonBlankLines(QStringView text)
{
    QStringList lines;
    for (QStringView line : lineFeedPieces(text)) {
        if (!trimmedOfSpacesAndTabs(line).isEmpty())
            lines.append(line.toString());
    }
    return lines;
}

} // namespace

// Gives the text without its time, repetition, cue and filler words, and an empty string when
// nothing else was in it. For example, "read pages 10-20 tomorrow at 5" becomes "Read pages
// 10-20": the range is held while "at 5" and "tomorrow" are removed, then put back.
QString CaptureParser::cleanTitle(QStringView text)
{
    QString title = visibleText(text);
    // Numbers that count things ("1-2 главы", "pages 10-20") stay in the title: each is held by
    // a private-use character while the clean-up runs.
    const QList<MatchSpan> counts = count_ranges::countRanges(title);
    QStringList held;
    // Goes from the last span to the first, because each replacement shortens the title and would
    // shift the positions of spans after it. This relies on the spans being in text order.
    for (auto span = counts.rbegin(); span != counts.rend(); ++span) {
        held.prepend(title.sliced(span->start, span->end - span->start));
        // The character's offset from heldBase is the final index of the piece in held. With two
        // counts, the last one is stored first and gets offset 2 - 1 = 1, then the first one gets
        // 2 - 2 = 0 and is put in front of it.
        title.replace(span->start, span->end - span->start, QChar(char16_t(heldBase + counts.size() - held.size())));
    }
    // The test looks at the title as the earlier entries left it, not at the original text. A
    // match becomes a space and not nothing, so that the words on both sides do not run together.
    for (const CleanUp &entry : cleanUpPatterns()) {
        if (entry.needs.metBy(title))
            title = replacingMatches(entry.pattern, title, u" ");
    }
    title = replacingMatches(u"\\s+", title, u" ");
    // Removed words can leave their commas behind: "milk , , bread" becomes "milk, bread".
    title = replacingMatches(u"\\s*,(?:\\s*,)*\\s*", title, u", ");
    for (;;) {
        const std::optional<QStringList> filler = firstMatch(leadingFiller, title);
        // The match is cut off by its length, which is right only if it stands at the very start.
        // The test for an empty match makes sure that each pass shortens the title, so the loop
        // ends.
        if (!filler || filler->first().isEmpty() || !title.startsWith(filler->first()))
            break;
        title.remove(0, filler->first().size());
    }
    // Runs backwards because a restored piece is usually longer than its one character and moves
    // what follows it, which has been handled by then.
    for (qsizetype i = title.size() - 1; i >= 0; --i) {
        const qsizetype index = title[i].unicode() - heldBase;
        // An ordinary character below heldBase gives a negative index and is left alone. A held
        // character that a pattern removed is simply not met here, and its piece is dropped.
        if (index >= 0 && index < held.size())
            title.replace(i, 1, held[index]);
    }
    // Trimming waits until the counts are back, so that a title which begins with one keeps it as
    // its first text.
    title = trimmedWhitespaceAnd(title, u" ,.—-!");
    return uppercasingFirstCharacter(title);
}

// Tells whether a text holds nothing but date and time words, such as "tomorrow at 5", by checking
// that the clean-up leaves no title.
bool CaptureParser::isDateOnlyText(QStringView text)
{
    const QString lower = lowercased(text);
    const QStringList &cues = captureCueWords();
    // Cue words have to be checked separately: the clean-up removes phrases like "remind me" as
    // well, so an empty title alone would not tell a cue from a date. The cues are compared with
    // lower-case text and must be lower case themselves.
    if (std::any_of(cues.begin(), cues.end(), [&lower](const QString &cue) { return lower.contains(cue); }))
        return false;
    return cleanTitle(text).isEmpty();
}

// Builds one draft from one segment. It gives none only when the segment is blank or has no
// visible text; a segment without any time still becomes a draft.
std::optional<CaptureDraft> CaptureParser::ruleDraft(QStringView segment, Date now) const
{
    const QString trimmed = trimmedWhitespace(segment);
    if (trimmed.isEmpty())
        return std::nullopt;
    // The readers of time, kind and repetition get lower-case text, while the title is made from
    // the trimmed original so that its capitals survive.
    const QString working = lowercased(trimmed);
    const ScheduledTime when = schedule(working, now);

    CaptureDraft draft;
    const QString title = cleanTitle(trimmed);
    // When the segment consists of time words alone, the clean-up leaves nothing and the whole
    // text becomes the title, so "tomorrow at 5" keeps its own words.
    draft.title = title.isEmpty() ? visibleText(trimmed) : title;
    if (draft.title.isEmpty())
        return std::nullopt;
    // The kind is settled before the times, because it decides which of them the draft gets.
    draft.kind = isReminder(working, when.hasTime, when.range.has_value()) ? DraftKind::Reminder : DraftKind::Event;
    draft.recurrence = recurrence(working);
    if (draft.kind == DraftKind::Reminder) {
        // A reminder has a start but no end, and its start stays empty when the text names no
        // date.
        draft.start = when.date;
    } else if (when.range) {
        // A range in the text sets both ends, so a duration named beside it is not looked at.
        draft.start = when.range->start;
        draft.end = when.range->end;
    } else {
        // An event needs a start, so one without a date begins at the quarter hour that now is
        // snapped to.
        draft.start = when.date.value_or(snappedToQuarterHour(now));
        // "Lunch for 2 hours" ends 7200 seconds after its start; without a duration in the text
        // the default length is used. The start was set on the line before, so it can be
        // dereferenced here.
        draft.end = draft.start->addingSeconds(duration(working).value_or(CaptureDraft::defaultEventSeconds));
    }
    return draft;
}

// Drafts come out in the order of their segments, and segments that give no draft are left out, so
// the list can be empty.
QList<CaptureDraft> CaptureParser::ruleDrafts(QStringView text, Date now) const
{
    QStringList segments = nonBlankLines(text);
    // Two or more lines with content are taken as one task per line and are not divided further. A
    // single line may hold several tasks in a row, so it goes to the splitter instead, which gets
    // the whole text.
    if (segments.size() < 2)
        segments = splitIntoTasks(text, false);
    QList<CaptureDraft> drafts;
    for (const QString &segment : segments) {
        if (std::optional<CaptureDraft> draft = ruleDraft(segment, now))
            drafts.append(std::move(*draft));
    }
    return drafts;
}

// Reads lines that are already known to form a list. One line can add several drafts, as it goes
// through ruleDrafts and may be split there.
QList<CaptureDraft> CaptureParser::draftsFromListLines(const QStringList &lines, Date now) const
{
    QList<CaptureDraft> drafts;
    for (const QString &line : lines) {
        // Removes the number of a list item with the mark after it: "2) купить молоко" becomes
        // "купить молоко". The pattern is tied to the start of the line, so numbers further in
        // stay.
        QString cleaned = replacingMatches(u"^\\s*\\d{1,2}\\s*[.)\\-–—]\\s*", trimmedWhitespace(line), u"");
        // Runs after the number is gone, so that a bullet or checkbox standing behind it is
        // removed too.
        cleaned = trimmedOfSpacesAndTabs(trimmedCharacters(cleaned, u"-•*–—□☐○●◦▪✓✔☑·.)( "));
        // Counted after the cleaning, so "3. ab" is left with two characters and is passed over.
        if (characterCount(cleaned) < 3)
            continue;
        const QList<CaptureDraft> found = ruleDrafts(cleaned, now);
        if (!found.isEmpty()) {
            drafts.append(found);
            continue;
        }
        // A line that the rules made nothing of is kept as a reminder with a title and no date, so
        // an entry of the list is not lost.
        CaptureDraft bare;
        bare.kind = DraftKind::Reminder;
        bare.title = visibleText(cleaned);
        // Without this test a line of invisible characters would give a reminder with no title.
        if (bare.title.isEmpty())
            continue;
        drafts.append(bare);
    }
    return drafts;
}

} // namespace talvor
