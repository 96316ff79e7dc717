#include "platform/eventstore/internal/FileScan.h"

#include "core/Date.h"

#include <QDate>

#include <algorithm>
#include <optional>

namespace talvor {
namespace {

constexpr double day = 86400;
// A local time (floating, of a zone, or a date) lies within this of the same time read as UTC:
// no offset from UTC reaches a day.
constexpr double localSlack = 2 * day;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Whether `text` is `upper` (upper-case ASCII) in any case.
bool is(QByteArrayView text, QByteArrayView upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != upper[i])
            return false;
    }
    return true;
}

// Whether `text` holds `upper` (upper-case ASCII) in any case.
bool holds(QByteArrayView text, QByteArrayView upper)
{
    for (qsizetype at = 0; at + upper.size() <= text.size(); ++at) {
        if (is(text.sliced(at, upper.size()), upper))
            return true;
    }
    return false;
}

// One content line of the text, unfolded; the views point into the text or the unfolded line.
struct Line {
    QByteArrayView name;
    QByteArrayView parameters;
    QByteArrayView value;
};

// Splits an unfolded line at the name's end and the first colon outside quoted parameter values.
std::optional<Line> split(QByteArrayView line)
{
    qsizetype nameEnd = 0;
    while (nameEnd < line.size() && line[nameEnd] != ';' && line[nameEnd] != ':')
        ++nameEnd;
    if (nameEnd == line.size())
        return std::nullopt;
    bool quoted = false;
    qsizetype colon = nameEnd;
    for (; colon < line.size(); ++colon) {
        if (line[colon] == '"')
            quoted = !quoted;
        else if (line[colon] == ':' && !quoted)
            break;
    }
    if (colon == line.size())
        return std::nullopt;
    return Line{trimmed(line.first(nameEnd)), line.sliced(nameEnd, colon - nameEnd), trimmed(line.sliced(colon + 1))};
}

// A DATE or DATE-TIME value as an instant read in UTC, and whether it is local (a date, a
// floating time or one of a zone); none when the text is not one.
struct Instant {
    double seconds = 0;
    bool local = false;
    bool date = false;
};

std::optional<Instant> instant(const Line &line)
{
    const QByteArrayView value = line.value;
    const auto digits = [&value](qsizetype from, qsizetype count) -> std::optional<int> {
        int result = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (value[i] < '0' || value[i] > '9')
                return std::nullopt;
            result = result * 10 + (value[i] - '0');
        }
        return result;
    };
    if (value.size() < 8)
        return std::nullopt;
    const auto year = digits(0, 4), month = digits(4, 2), dayOfMonth = digits(6, 2);
    if (!year || !month || !dayOfMonth)
        return std::nullopt;
    const QDate date(*year, *month, *dayOfMonth);
    if (!date.isValid())
        return std::nullopt;
    const double midnight = Date::fromUnixSeconds(double(date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * day).secondsSinceReference();
    if (value.size() == 8)
        return Instant{midnight, true, true};
    if ((value.size() != 15 && value.size() != 16) || value[8] != 'T' || (value.size() == 16 && value[15] != 'Z'))
        return std::nullopt;
    const auto hour = digits(9, 2), minute = digits(11, 2), second = digits(13, 2);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    return Instant{midnight + *hour * 3600.0 + *minute * 60.0 + *second, value.size() == 15 || holds(line.parameters, "TZID"), false};
}

// Whether a zone's UTC offset (TZOFFSETFROM, TZOFFSETTO) is one the slack of a local time covers.
bool isPlainOffset(QByteArrayView value)
{
    if ((value.size() != 5 && value.size() != 7) || (value[0] != '+' && value[0] != '-'))
        return false;
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9')
            return false;
    }
    return (value[1] - '0') * 10 + (value[2] - '0') < 24;
}

// A DURATION value in seconds; none when it is not one or is negative.
std::optional<double> duration(QByteArrayView value)
{
    qsizetype at = 0;
    if (at < value.size() && value[at] == '+')
        ++at;
    if (at >= value.size() || value[at] != 'P')
        return std::nullopt;
    ++at;
    double result = 0;
    bool time = false;
    bool any = false;
    while (at < value.size()) {
        if (value[at] == 'T' && !time) {
            time = true;
            ++at;
            continue;
        }
        qint64 number = 0;
        const qsizetype start = at;
        while (at < value.size() && value[at] >= '0' && value[at] <= '9' && at - start < 12)
            number = number * 10 + (value[at++] - '0');
        if (at == start || at >= value.size())
            return std::nullopt;
        const char unit = value[at++];
        if (!time && unit == 'W')
            result += number * 7 * day;
        else if (!time && unit == 'D')
            result += number * day;
        else if (time && unit == 'H')
            result += number * 3600.0;
        else if (time && unit == 'M')
            result += number * 60.0;
        else if (time && unit == 'S')
            result += double(number);
        else
            return std::nullopt;
        any = true;
    }
    return any ? std::optional<double>(result) : std::nullopt;
}

// What one VEVENT's own properties (not those of its alarms) say of its time.
class EventSpan {
public:
    // Takes in one property; answers false when the event cannot be placed from its text.
    bool take(const Line &line)
    {
        if (is(line.name, "RDATE") || is(line.name, "RECURRENCE-ID") || is(line.name, "EXRULE") || line.name.contains('.'))
            return false;
        // No occurrence of a rule begins before the event's own start (excluded dates only
        // take some away).
        if (is(line.name, "RRULE")) {
            m_repeats = true;
            return true;
        }
        if (is(line.name, "DTSTART"))
            return set(m_start, line);
        if (is(line.name, "DTEND"))
            return set(m_end, line);
        if (is(line.name, "DURATION")) {
            m_duration = duration(line.value);
            return m_duration.has_value();
        }
        return true;
    }

    // The span the event lies in; none when it cannot be placed.
    std::optional<ScanSpan> span() const
    {
        if (!m_start || (m_end && m_duration))
            return std::nullopt;
        double end = m_start->seconds + (m_start->date ? day : 0);
        if (m_end)
            end = m_end->seconds;
        else if (m_duration)
            end = m_start->seconds + *m_duration;
        const bool local = m_start->local || (m_end && m_end->local);
        const double slack = local ? localSlack : 0;
        const double last = m_repeats ? std::numeric_limits<double>::infinity() : std::max(m_start->seconds, end) + slack;
        return ScanSpan{std::min(m_start->seconds, end) - slack, last, EntityTypeBit::Event};
    }

private:
    static bool set(std::optional<Instant> &field, const Line &line)
    {
        if (field)
            return false;
        field = instant(line);
        return field.has_value();
    }

    std::optional<Instant> m_start;
    std::optional<Instant> m_end;
    std::optional<double> m_duration;
    bool m_repeats = false;
};

// The whole time line, of the entity types whose components the text begins anywhere.
ScanSpan unsure(const QByteArray &text)
{
    QByteArray unfolded = text.toUpper();
    for (const char *fold : {"\r\n ", "\r\n\t", "\n ", "\n\t"})
        unfolded.replace(fold, "");
    ScanSpan result = ScanSpan::everything();
    result.types = {};
    if (unfolded.contains("BEGIN:VEVENT"))
        result.types |= EntityTypeBit::Event;
    if (unfolded.contains("BEGIN:VTODO"))
        result.types |= EntityTypeBit::Reminder;
    return result;
}

} // namespace

ScanSpan ScanSpan::ofText(const QByteArray &text)
{
    ScanSpan result;
    // The components open around the line, counted from the VEVENT's own level (1); 0 outside one.
    int depth = 0;
    std::optional<EventSpan> event;
    // Takes in one unfolded line; answers false when the file cannot be placed from its text.
    const auto take = [&](QByteArrayView unfolded) {
        if (trimmed(unfolded).isEmpty())
            return true;
        const std::optional<Line> line = split(unfolded);
        if (!line)
            return depth == 0;
        const bool begin = is(line->name, "BEGIN");
        const bool end = is(line->name, "END");
        const QByteArrayView component = line->value;
        if (depth == 0) {
            if ((is(line->name, "TZOFFSETFROM") || is(line->name, "TZOFFSETTO")) && !isPlainOffset(line->value))
                return false;
            if (begin && is(component, "VTODO"))
                result.types |= EntityTypeBit::Reminder;
            if (begin && is(component, "VEVENT")) {
                result.types |= EntityTypeBit::Event;
                depth = 1;
                event.emplace();
            }
            return true;
        }
        if (begin) {
            ++depth;
            return depth > 2 || !is(component, "VEVENT");
        }
        if (end) {
            if (--depth > 0)
                return true;
            if (!is(component, "VEVENT"))
                return false;
            const std::optional<ScanSpan> span = event->span();
            if (!span)
                return false;
            result.first = std::min(result.first, span->first);
            result.last = std::max(result.last, span->last);
            return true;
        }
        return depth > 1 || event->take(*line);
    };
    // The line taken in next: a view into the text, or of `folded` once a line continues it.
    QByteArrayView unfolded;
    QByteArray folded;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype lineEnd = text.indexOf('\n', at);
        if (lineEnd < 0)
            lineEnd = text.size();
        qsizetype contentEnd = lineEnd;
        if (contentEnd > at && text[contentEnd - 1] == '\r')
            --contentEnd;
        const bool continued = at < contentEnd && (text[at] == ' ' || text[at] == '\t');
        if (continued) {
            if (unfolded.data() != folded.constData())
                folded = unfolded.toByteArray();
            folded.append(text.constData() + at + 1, contentEnd - at - 1);
            unfolded = folded;
        } else {
            if (!take(unfolded))
                return unsure(text);
            unfolded = QByteArrayView(text.constData() + at, contentEnd - at);
        }
        at = lineEnd + 1;
    }
    if (!take(unfolded) || depth != 0)
        return unsure(text);
    return result;
}

} // namespace talvor
