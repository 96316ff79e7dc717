/*
 * Picks likely tasks out of plain text by matching multilingual regular expressions. Each call
 * compiles the patterns, cuts the text into lines and then sentences, and tests a sentence for
 * length, for wanted words and for words that rule it out. What passes is listed unless its
 * lowercase form was taken before. ICU failures end quietly: a pattern or matcher that fails
 * counts as no match, and a missing sentence iterator gives an empty list.
 */
#include "ai/analysis/ActionItems.h"

#include "text/CaptureText.h"
#include "core/IcuBridge.h"

#include <QRegularExpression>
#include <QSet>

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace talvor {

namespace {

// Japanese and Chinese words stand outside the \b group, here and in the patterns below. They are
// written without spaces, so no word boundary would be found between two of their letters.
const char16_t meetingPattern[] =
    u"(?i)\\b(?:meeting|appointment|встреч[ауы]|созвон|besprechung|teambesprechung|termin|reunión|cita)\\b"
    u"|打ち合わせ|会議|开会|会议";
const char16_t datePattern[] =
    u"(?i)\\b(?:tomorrow|monday|tuesday|wednesday|thursday|friday|saturday|sunday|завтра|понедельник|вторник|"
    u"среду|четверг|пятниц\\p{L}*|суббот\\p{L}*|воскресенье|morgen|montag|dienstag|mittwoch|donnerstag|freitag|"
    u"samstag|sonntag|mañana|lunes|martes|miércoles|jueves|viernes|sábado|domingo)\\b|\\d{1,2}[:.]\\d{2}|明日|曜日|"
    u"時|明天|周[一二三四五六日天]|点";
// \p{L}* after a stem takes in its endings, so the one entry подготов matches both подготовить and
// подготовьте.
const char16_t actionPattern[] =
    u"\\b(?:надо|нужно|необходимо|следует|давай|сделать|подготов\\p{L}*|отправ\\p{L}*|свести|собрать|проверить|"
    u"проверит|созвон\\p{L}*|напис\\p{L}*|согласовать|согласует|согласуем|купить|исправит\\p{L}*|need to|must|"
    u"should|prepare|fix|submit|send|follow up|let's|muss|müssen|soll|sollen|erstellt|repariert|vorbereiten|"
    u"schicken|tenemos que|tengo que|necesita\\p{L}*|preparar\\p{L}*|arreglar\\p{L}*|enviar\\p{L}*)\\b|(?:必要があり|"
    u"作成します|修正します|送ります|してください|需要|会在|准备|修复|发给|提醒)";
// One match drops the whole sentence, whatever else it holds. "We should not send the report" has
// the action words should and send, yet "should not" rules it out.
const char16_t negationPattern[] =
    u"\\b(?:не\\s+(?:надо|нужно|требуется|будем)|уже|нет\\s+(?:новых\\s+)?задач|отмен\\p{L}*|выполнен\\p{L}*|"
    u"состоял\\p{L}*|обсудили|not\\s+(?:needed|required|approved)|should not|must not|no need|yesterday|last week|"
    u"завчера|вчера|do not|don't|already|cancelled|canceled|completed|sent|discussed|no new tasks|nothing needs|"
    u"nicht|keine\\p{L}*|bereits|abgesagt|abgeschlossen|besprochen|ya|cancel\\p{L}*|no hay|no está|no debemos|ayer|"
    u"gestern|letzte Woche|terminado|hablamos)\\b|(?:すでに|完了|取りやめ|中止|ありません|話し合いました|已经|已經|取消|完成|"
    u"不需要|没有|沒有|讨论了|不要|昨天|昨日)";

std::unique_ptr<icu::RegexPattern> compile(const char16_t *pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), flags, parseError, status));
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
}

bool finds(const icu::RegexPattern *pattern, const icu::UnicodeString &text)
{
    if (!pattern)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to the pattern and the text without copying them, so both must outlive
    // it.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

} // namespace

QStringList fallbackActionItems(const QString &text, const CancelToken &cancel)
{
    const auto meeting = compile(meetingPattern, 0);
    const auto date = compile(datePattern, 0);
    // The action and negation patterns have no inline (?i), unlike the two above, so they ignore
    // letter case only through this flag.
    const auto action = compile(actionPattern, UREGEX_CASE_INSENSITIVE);
    const auto negation = compile(negationPattern, UREGEX_CASE_INSENSITIVE);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> sentences(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return {};

    static const QRegularExpression newlines(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    QSet<QString> taken;
    QStringList items;
    for (const QString &line : text.split(newlines, Qt::SkipEmptyParts)) {
        const icu::UnicodeString lineText = icu_bridge::toIcu(line);
        // The iterator keeps a reference to lineText, which therefore has to live until the
        // sentence loop ends.
        sentences->setText(lineText);
        int32_t start = sentences->first();
        for (int32_t end = sentences->next(); end != icu::BreakIterator::DONE; start = end, end = sentences->next()) {
            // ICU offsets count UTF-16 units, as QString does, so they can cut the line directly.
            const QString sentence = line.mid(start, end - start).trimmed();
            const bool stop = cancel && cancel->isCancelled();
            if (characterCount(sentence) >= 4) {
                const icu::UnicodeString candidate = icu_bridge::toIcu(sentence);
                // An action word is enough alone. Without one, "Termin am Montag" passes through
                // termin and montag, while "Termin" alone finds no date and is left out.
                const bool wanted = finds(action.get(), candidate)
                    || (finds(meeting.get(), candidate) && finds(date.get(), candidate));
                if (wanted && !finds(negation.get(), candidate)) {
                    const QString key = sentence.toLower();
                    if (!taken.contains(key)) {
                        taken.insert(key);
                        items.append(sentence);
                    }
                }
            }
            if (stop)
                break;
        }
    }
    return items;
}

} // namespace talvor
