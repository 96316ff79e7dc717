/*
 * Builds the regular expression text and the word lists that the capture rules share. Small
 * vocabulary pieces are joined into a number token, the number token into duration patterns, and
 * those into the pattern for an offset from now. The joined patterns are made once, on first call,
 * while the pieces and the word lists are constants set up at program start. The word lists serve
 * as cheap tests that decide whether a costly pattern needs to run.
 */
#include "capture/rules/PhrasePatterns.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor::phrase_patterns {
namespace {

// The pieces in this block use non-capturing groups, so joining them does not shift the group
// numbers that callers read.
const QString onesEn = u"(?:one|two|three|four|five|six|seven|eight|nine)"_s;
const QString onesRu =
    u"(?:один|одна|одно|одну|два|две|двух|три|трёх|трех|четыре|четырёх|четырех|пять|пяти|шесть|шести|семь|семи|восемь|восьми|девять|девяти)"_s;
const QString onesEs = u"(?:uno|una|un|dos|tres|cuatro|cinco|seis|siete|ocho|nueve)"_s;
const QString tensDe = u"(?:zwanzig|dreissig|dreißig|vierzig|fuenfzig|fünfzig|sechzig|siebzig|achtzig|neunzig)"_s;
const QString onesDe = u"(?:eins|einen|einem|einer|eine|ein|zwei|drei|vier|fuenf|fünf|sechs|sieben|acht|neun)"_s;

const QString hours = u"(?:час\\w*|ч\\.?|hours?|hrs?|hr\\.?|horas?|stunden?|stunde|小时|小時|時間)"_s;
const QString minutes = u"(?:минут\\w*|мин\\.?|minutes?|mins?|min\\.?|minutos?|minuten?|分钟|分鐘|分(?:間)?)"_s;
// Opens a group that it does not close. Whoever joins it must add the minutes and then ")?", as
// durationPattern does, or the expression is not valid.
const QString conjunction = u"(?:\\s*(?:и|and|y|und)?\\s*"_s;
// CaptureParser::durationSeconds knows these wordings as literal text. A wording added here needs
// its length there as well, or it is found but gets no length of its own.
const QString halves =
    u"(?:полтора\\s+час\\w*|one\\s+and\\s+a\\s+half\\s+hours?|una\\s+hora\\s+y\\s+media|eineinhalb\\s+stunden?|anderthalb\\s+stunden?|一个半小时|一個半小時|1時間半|полчаса|half\\s+an?\\s+hour|media\\s+hora|(?:eine\\s+)?halbe\\s+stunde|半个小时|半個小時|半小时|半小時|半時間)"_s;

} // namespace

// Some short words come before longer ones that begin with them ("a" before "an", "un" before
// "una"), so the pattern around this piece has to demand something after it that forces the longer
// word to be tried.
const QString relativeCount =
    u"(\\d+|одну|один|два|две|три|четыре|пять|шесть|семь|восемь|девять|десять|a|an|one|two|three|four|five|six|seven|eight|nine|ten|ein|eine|einen|zwei|drei|vier|fünf|fuenf|sechs|sieben|acht|neun|zehn|un|una|uno|dos|tres|cuatro|cinco|seis|siete|ocho|nueve|diez)"_s;

// Two digits let through 0 to 99, so a match alone does not prove a valid hour.
const QString clockHour =
    u"(\\d{1,2}|двенадцать|одиннадцать|десять|девять|восемь|семь|шесть|пять|четыре|три|две|два|одну|один|twelve|eleven|ten|nine|eight|seven|six|five|four|three|two|one|zwölf|zwoelf|elf|zehn|neun|acht|sieben|sechs|fünf|fuenf|vier|drei|zwei|eins|ein|doce|once|diez|nueve|ocho|siete|seis|cinco|cuatro|tres|dos|una|uno)"_s;

const QString meridiem = u"(a\\.?m\\.?|p\\.?m\\.?|утра|ночи|вечера|дня)"_s;

const QString rangeHour =
    u"(\\d{1,2}|двенадцат\\w*|одиннадцат\\w*|десят\\w*|девят\\w*|восьм\\w*|восем\\w*|сем\\w*|шест\\w*|пят\\w*|четыр\\w*|трёх|трех|три|двух|две|два|одн\\w*)"_s;

// The first group of words needs a space after it; the Chinese and Japanese ones do not, since
// those scripts are written without spaces.
const QString durationLeadIn =
    u"(?:\\b(?:на|длительностью|продолжительностью|for|durante|por|de|für|fuer)\\s+|(?:持续|持續|时长|時長|所要時間)\\s*)"_s;

// Number words are fenced by tests for neighbouring letters and digits, so the "an" in "plan" is
// no number. Chinese numerals stand outside the fence because their neighbours are normally
// letters too, as in "开三十分钟". Their run is matched loosely: "三五" passes here, though
// CaptureParser::numberValue finds no value for it.
const QString &numberToken()
{
    static const QString token = [] {
        const QString en = u"(?:a|an|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|(?:twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety)(?:[- ]"_s +
                           onesEn + u")?|"_s + onesEn + u")"_s;
        const QString ru =
            u"(?:десять|десяти|одиннадцать|одиннадцати|двенадцать|двенадцати|тринадцать|тринадцати|четырнадцать|четырнадцати|пятнадцать|пятнадцати|шестнадцать|шестнадцати|семнадцать|семнадцати|восемнадцать|восемнадцати|девятнадцать|девятнадцати|(?:двадцать|тридцать|сорок|пятьдесят|шестьдесят|семьдесят|восемьдесят|девяносто)(?:\\s+"_s +
            onesRu + u")?|"_s + onesRu + u")"_s;
        const QString es =
            u"(?:diez|once|doce|trece|catorce|quince|diecis[eé]is|diecisiete|dieciocho|diecinueve|veinte|veinti(?:uno|una|d[oó]s|tr[eé]s|cuatro|cinco|s[eé]is|siete|ocho|nueve)|(?:treinta|cuarenta|cincuenta|sesenta|setenta|ochenta|noventa)(?:\\s+y\\s+"_s +
            onesEs + u")?|"_s + onesEs + u")"_s;
        const QString de = u"(?:zehn|elf|zwoelf|zwölf|dreizehn|vierzehn|fuenfzehn|fünfzehn|sechzehn|siebzehn|achtzehn|neunzehn|"_s +
                           tensDe + u"|"_s + onesDe + u"und"_s + tensDe + u"|"_s + onesDe + u")"_s;
        return u"(?:\\d+(?:[.,]\\d+)?|(?<![\\p{L}\\p{N}])(?:"_s + en + u"|"_s + ru + u"|"_s + es + u"|"_s + de +
               u")(?![\\p{L}\\p{N}])|[十二九八七六五四三二一两兩]+)"_s;
    }();
    return token;
}

// The fixed phrases come first so that "1時間半" is one phrase, not "1時間" and "半".
const QString &durationPattern()
{
    // It must stay free of capture groups: offsetFromNow and CaptureParser::duration wrap it in a
    // group of their own and read that one by number.
    static const QString pattern = u"(?:"_s + halves + u"|"_s + numberToken() + u"\\s*"_s + hours + conjunction +
                                   numberToken() + u"\\s*"_s + minutes + u")?|"_s + numberToken() + u"\\s*"_s + minutes +
                                   u")"_s;
    return pattern;
}

// A bare "分" is accepted only after hours; minutes alone need "分钟", "分鐘" or "分間". This keeps the
// "30分" of the clock time "10時30分" from being read as a length.
const QString &cjkDurationPattern()
{
    static const QString pattern =
        u"(?:一个半小时|一個半小時|1時間半|半个小时|半個小時|半小时|半小時|半時間|"_s + numberToken() +
        u"\\s*(?:小时|小時|時間)(?:\\s*"_s + numberToken() + u"\\s*(?:分钟|分鐘|分(?:間)?))?|"_s + numberToken() +
        u"\\s*(?:分钟|分鐘|分間))"_s;
    return pattern;
}

const QString &offsetFromNow()
{
    // Group 1 is tried first and its number token includes "a" and "an", so "in an hour" lands
    // there, while "через час" has no number and falls to group 2. The test for a following letter
    // keeps "через часть" out of group 2.
    static const QString pattern = u"\\b(?:через|in)\\s+(?:("_s + durationPattern() +
                                   u")|(час|an?\\s+hour|минуту|a\\s+minute)(?![\\p{L}]))"_s;
    return pattern;
}

bool holdsAny(QStringView text, const QStringList &words)
{
    for (const QString &word : words) {
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool holdsCjk(QStringView text)
{
    // The limit is broad: Korean, the surrogate halves of emoji and private-use characters pass as
    // well. For a test made before a pattern that is harmless, since a needless yes costs one
    // pattern run.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
}

bool holdsDash(QStringView text)
{
    return text.contains(u'-') || text.contains(u'–') || text.contains(u'—');
}

// Stems are enough, but each wording of the patterns guarded by this list must contain at least
// one of them. A unit added to the patterns alone would be skipped without notice. The same holds
// for the other lists.
const QStringList durationUnitMarks{u"час"_s,  u"ч"_s,    u"hour"_s,  u"hr"_s,    u"hora"_s, u"stund"_s, u"小时"_s,
                                    u"小時"_s, u"時間"_s, u"мин"_s,   u"min"_s,   u"分"_s,   u"полчас"_s, u"half"_s,
                                    u"media"_s, u"halb"_s};

const QStringList cjkDurationMarks{u"时"_s, u"時"_s, u"分"_s, u"半"_s};

const QStringList meridiemMarks{u"am"_s, u"a.m"_s, u"pm"_s, u"p.m"_s, u"утра"_s, u"ночи"_s, u"вечера"_s, u"дня"_s};

// "setiembre" has its own entry because "sep" does not cover that spelling.
const QStringList monthMarks{u"январ"_s, u"феврал"_s, u"март"_s, u"апрел"_s, u"мая"_s,  u"мае"_s,  u"май"_s,  u"июн"_s,
                             u"июл"_s,   u"август"_s, u"сентябр"_s, u"октябр"_s, u"ноябр"_s, u"декабр"_s, u"jan"_s, u"feb"_s,
                             u"mar"_s,   u"mär"_s,  u"maerz"_s,  u"apr"_s,   u"may"_s,  u"mai"_s,  u"jun"_s,  u"jul"_s,
                             u"aug"_s,   u"sep"_s,  u"setiembre"_s, u"oct"_s, u"okt"_s, u"nov"_s, u"dec"_s,  u"dez"_s,
                             u"ene"_s,   u"abr"_s,  u"ago"_s,    u"dic"_s};

// "day" covers the English names and "tag" the German ones except "mittwoch", which is why that
// one is listed.
const QStringList weekdayMarks{u"понедельник"_s, u"вторник"_s, u"сред"_s,    u"четверг"_s, u"пятниц"_s, u"суббот"_s,
                               u"воскресень"_s,  u"day"_s,     u"tag"_s,     u"mittwoch"_s, u"lunes"_s, u"martes"_s,
                               u"miércoles"_s,   u"miercoles"_s, u"jueves"_s, u"viernes"_s, u"sábado"_s, u"sabado"_s,
                               u"domingo"_s,     u"曜日"_s,    u"星期"_s,    u"周"_s,      u"週"_s};

const QStringList offsetMarks{u"через"_s, u"in"_s};

} // namespace talvor::phrase_patterns
