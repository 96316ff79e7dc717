/*
 * Cuts a captured text into separate tasks and judges whether a text reads as a reminder. The text
 * is first cut at every separator, then the pieces are joined again until each segment has a date
 * or time cue of its own, so a full stop alone does not start a new task. The reminder test works
 * on lowercased text: explicit reminder wording wins, and the event words count only when none is
 * found. Word lists and patterns are function-local statics, built on first use and shared by
 * later calls.
 */
#include "capture/rules/CaptureParser.h"

#include "capture/rules/PhrasePatterns.h"
#include "text/CaptureText.h"
#include "text/Patterns.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Stems are looked for anywhere in a lowercased text, so "напомн" also finds "напомнить". The
// comparison is case-sensitive, so an entry with a capital letter would never match.
const QStringList &reminderCueWords()
{
    static const QStringList words{
        u"напомн"_s,   u"не забыть"_s, u"не забудь"_s,      u"поставь задачу"_s, u"добавь задачу"_s, u"создай задачу"_s,
        u"remind"_s,   u"todo"_s,      u"don’t forget"_s,   u"don't forget"_s,   u"buy"_s,           u"купить"_s,
        u"erinner"_s,  u"nicht vergessen"_s, u"kaufen"_s,   u"recuérd"_s,        u"recuerd"_s,       u"no olvidar"_s,
        u"comprar"_s,  u"リマインド"_s, u"忘れない"_s,      u"忘れず"_s,         u"提醒"_s,          u"别忘"_s,
        u"別忘"_s,     u"不要忘"_s};
    return words;
}

// A hit here makes isReminder answer false, but only after hasReminderCue has found nothing:
// "remind me about lunch" stays a reminder although "lunch" is listed.
const QStringList &eventWords()
{
    static const QStringList words{
        u"встреч"_s,   u"созвон"_s,   u"звонок"_s,   u"обед"_s,        u"ужин"_s,       u"обсуд"_s,     u"совещан"_s,
        u"приём у"_s,  u"прием у"_s,  u"тренировк"_s, u"meeting"_s,    u"appointment"_s, u"lunch"_s,    u"dinner"_s,
        u"call"_s,     u"discuss"_s,  u"besprech"_s, u"termin"_s,      u"treffen"_s,    u"anruf"_s,     u"mittagessen"_s,
        u"abendessen"_s, u"reunión"_s, u"reunion"_s, u"cita"_s,        u"llamada"_s,    u"almuerzo"_s,  u"cena"_s,
        u"discut"_s,   u"歯医者の予約"_s, u"预约看牙医"_s, u"会議"_s,   u"ミーティング"_s, u"面談"_s,   u"電話"_s,
        u"打ち合わせ"_s, u"讨论"_s,   u"討論"_s,     u"会议"_s,        u"會議"_s,       u"开会"_s,      u"開會"_s,
        u"通话"_s,     u"通話"_s};
    return words;
}

bool containsAnyOf(QStringView text, const QStringList &words)
{
    return std::any_of(words.begin(), words.end(), [text](const QString &word) { return text.contains(word); });
}

// A cheap test ahead of the large pattern. It may answer true without a real separator, as for
// "tomorrow yoga", where "y" follows a space. A false is final, because splitIntoTasks then
// returns the text whole, so a connective added to the pattern needs its opening letters here too.
bool mayHoldSeparator(QStringView text)
{
    if (text.contains(u'.') || text.contains(u'!') || text.contains(u'?') || phrase_patterns::holdsCjk(text))
        return true;
    static const QStringList connectives{u"а"_s,     u"и"_s,     u"y"_s,      u"and"_s,   u"und"_s,
                                         u"потом"_s, u"затем"_s, u"после"_s,  u"then"_s,  u"after"_s,
                                         u"dann"_s,  u"danach"_s, u"luego"_s, u"despu"_s};
    for (const QString &word : connectives) {
        for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
            if (at > 0 && text[at - 1].isSpace())
                return true;
        }
    }
    return false;
}

const QString &separatorPattern(bool splitOnDatedConjunctions)
{
    // The lookbehinds keep a stop after a digit or within "a.m." and "p.m." from cutting: in "5
    // p.m. call" the first dot follows "p" and the second "p.m". Longer connectives come before
    // shorter ones, so " а потом " is removed whole instead of leaving "потом" in the next piece.
    // The lookaheads consume nothing, so "monday remind" stays with the task it opens.
    static const QString base =
        u"(?<!\\d)(?<!\\b[ap])(?<!\\b[ap]\\.m)\\.+\\s*|[!?。！？]+\\s*|,?\\s+(?:а потом|а затем|а после|после чего|потом|затем|а|and then|after that|then|und dann|und danach|y luego|y después|y despues)\\s+|,?\\s+and\\s+(?=(?:on\\s+)?(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday)\\s+remind)|,?\\s+y\\s+(?=el\\s+(?:lunes|martes|miércoles|jueves|viernes|sábado|domingo)\\s+recu[eé]rdame)|,?\\s+und\\s+(?=erinnere\\w*)|,?\\s+y\\s+(?=recu[eé]rdame)|[，、]\\s*"_s;
    // Lets a plain conjunction cut when a date word or clock time follows: "gym monday and friday"
    // becomes two pieces, while "milk and bread" stays together.
    static const QString dated =
        base +
        u"|,?\\s+(?:и|and|und|y)\\s+(?=(?:(?:в|во|on|at|am|um|el|a\\s+las?)\\s+)?(?:сегодня|завтра|послезавтра|today|tomorrow|tonight|heute|morgen|übermorgen|hoy|mañana|понедельник|вторник|сред\\w*|четверг|пятниц\\w*|суббот\\w*|воскрес\\w*|monday|tuesday|wednesday|thursday|friday|saturday|sunday|montag|dienstag|mittwoch|donnerstag|freitag|samstag|sonntag|lunes|martes|miércoles|miercoles|jueves|viernes|sábado|sabado|domingo|(?:january|february|march|april|may|june|july|august|september|october|november|december|januar|februar|märz|maerz|mai|juni|juli|oktober|dezember|enero|febrero|marzo|abril|mayo|junio|julio|septiembre|setiembre|octubre|noviembre|diciembre)\\s+\\d{1,2}|\\d{1,2}\\.?\\s+(?:de\\s+)?(?:january|february|march|april|may|june|july|august|september|october|november|december|januar|februar|märz|maerz|mai|juni|juli|oktober|dezember|enero|febrero|marzo|abril|mayo|junio|julio|septiembre|setiembre|octubre|noviembre|diciembre)|今日|明日|明後日|今天|明天|后天|後天|\\d{1,2}[:.：]\\d{2}|\\d{1,2}月\\d{1,2}日))"_s;
    return splitOnDatedConjunctions ? dated : base;
}

} // namespace

const QStringList &CaptureParser::captureCueWords()
{
    static const QStringList words = reminderCueWords() + eventWords();
    return words;
}

// One matching cue is enough. Chinese and Japanese words stand outside the \b groups because those
// scripts write words without spaces, so there may be no word boundary beside them.
bool CaptureParser::hasDateOrTimeCue(QStringView text)
{
    static const QStringList cues{
        u"\\b(сегодня|завтра|послезавтра|завтар|послезавтр|послезавтар|today|tomorrow|tomorow|tommorow|tommorrow|tomorrw|tmrw|tonight|сейчас|heute|morgen|übermorgen|hoy|mañana)\\b|今日|明日|明後日|今天|明天|后天|後天"_s,
        u"\\b(понедельник|вторник|сред\\w*|четверг|пятниц\\w*|суббот\\w*|воскрес\\w*|(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday)s?|montag|dienstag|mittwoch|donnerstag|freitag|samstag|sonntag|lunes|martes|miércoles|miercoles|jueves|viernes|sábado|sabado|domingo)\\b|(?:月|火|水|木|金|土|日)曜日|(?:星期|周|週)[一二三四五六日天]"_s,
        u"\\d{1,2}[:.：]\\d{2}|\\d{1,2}(?:時|时|点|點)(?:\\d{1,2}分?)?"_s,
        u"\\d{1,2}月\\d{1,2}日"_s,
        u"\\b\\d{1,2}\\s*(час\\w*|утра|вечера|дня|ночи|am|pm)\\b"_s,
        u"\\b(?:в|во|к|at)\\s*\\d{1,2}\\b"_s,
        u"\\b(полдень|полночь|утром|вечером|днём|днем|noon|midnight|morning|evening|afternoon)\\b"_s,
        u"\\b(?:next|this)\\s+(?:week|month)\\b"_s,
        u"\\b(?:через|in)\\s+"_s + phrase_patterns::relativeCount + u"\\s*(?:дн|day|недел|week|месяц|month)"_s,
    };
    const QString lower = lowercased(text);
    return std::any_of(cues.begin(), cues.end(), [&lower](const QString &cue) { return patternMatches(cue, lower); });
}

// Works in two passes. "buy milk. call the bank tomorrow. lunch friday" gives three pieces; the
// first has no cue and joins the second, and "friday" meets a segment that already has "tomorrow",
// so the result is "buy milk call the bank tomorrow" and "lunch friday".
QStringList CaptureParser::splitIntoTasks(QStringView text, bool splitOnDatedConjunctions)
{
    // Every separator holds a stop, a CJK comma or a connective word after white space.
    if (!mayHoldSeparator(text))
        return {text.toString()};
    const std::optional<QList<MatchSpan>> separators = matchSpans(separatorPattern(splitOnDatedConjunctions), text);
    if (!separators || separators->isEmpty())
        return {text.toString()};
    // The pieces are views into the caller's text; they are copied only when trimmed below.
    QList<QStringView> pieces;
    qsizetype from = 0;
    for (const MatchSpan &separator : *separators) {
        pieces.append(text.sliced(from, separator.start - from));
        from = separator.end;
    }
    pieces.append(text.sliced(from));

    QStringList segments;
    QString current;
    bool currentHasCue = false;
    for (QStringView piece : pieces) {
        const QString trimmed = trimmedWhitespace(piece);
        if (trimmed.isEmpty())
            continue;
        const bool cue = hasDateOrTimeCue(trimmed);
        // Only a second cue closes a segment. The flag stays true, as the piece that opens the new
        // segment has a cue itself. A later piece without a cue is added to the segment before it.
        if (currentHasCue && cue) {
            segments.append(current);
            current = trimmed;
            continue;
        }
        current = current.isEmpty() ? trimmed : current + u' ' + trimmed;
        if (!currentHasCue)
            currentHasCue = cue;
    }
    if (!current.isEmpty())
        segments.append(current);
    // The caller's text is returned rather than the single joined segment, which has lost its
    // separators.
    if (segments.size() < 2)
        return {text.toString()};
    return segments;
}

bool CaptureParser::hasReminderCue(QStringView text, bool hasTime, bool hasTimeRange)
{
    const QString lower = lowercased(text);
    if (containsAnyOf(lower, reminderCueWords()))
        return true;
    // The words each pattern needs are looked for first.
    if ((containsAny(lower, {u"подготовить", u"организовать", u"записаться", u"запланировать", u"prepare", u"book",
                             u"vorbereiten", u"organisieren", u"preparar", u"reservar"}) ||
         phrase_patterns::holdsCjk(lower)) &&
        patternMatches(
            u"\\b(?:подготовить|организовать|записаться|запланировать|prepare|book|vorbereiten|organisieren|preparar|reservar)\\b|(?:会議|打ち合わせ).*(?:準備|予約する)|准备.*会议|預約|预约.*(?:会议|開會)",
            lower))
        return true;
    // The list must cover each alternative of the pattern: a wording added to the pattern alone
    // would not get past this filter.
    if (containsAny(lower, {u"task", u"aufgabe", u"tarea", u"タスクに追加", u"添加"}) &&
        patternMatches(u"\\b(?:add|create)\\s+(?:a\\s+)?task\\b|aufgabe\\s+hinzu|añade\\s+una\\s+tarea|タスクに追加|添加.*任务",
                       lower))
        return true;
    // Words of need count only without a time. "need to call the bank" is a reminder, but with "at
    // 15:00" this method answers false and isReminder goes on to find the event word "call".
    if (hasTime || hasTimeRange)
        return false;
    return patternMatches(u"\\b(?:нужно|надо|необходимо|need to|must|muss|müssen|tengo que|necesito)\\b|必要がある|需要",
                          lower);
}

bool CaptureParser::isReminder(QStringView text, bool hasTime, bool hasTimeRange)
{
    if (hasReminderCue(text, hasTime, hasTimeRange))
        return true;
    // A time range without reminder wording is never a reminder. Otherwise a text without event
    // words counts as one, even if it names a time.
    if (hasTimeRange)
        return false;
    return !containsAnyOf(lowercased(text), eventWords());
}

} // namespace talvor
