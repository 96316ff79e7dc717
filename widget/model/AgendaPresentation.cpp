/*
 * Turns one agenda entry into the texts, rows, overflow count and message that the widget draws.
 * The constructor does all the work: it picks the language, filters the tasks, cuts them to the
 * family's limit and works out each row's colour, time and completion state. Time comparisons use
 * the entry's own date and not the clock, so the same entry and arguments give the same completion
 * states whenever they are evaluated. The static helpers hold the separate decisions and can be
 * called without an instance.
 */
#include "widget/model/AgendaPresentation.h"

#include "core/DateFormat.h"
#include "widget/model/WidgetText.h"

#include <QLocale>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

std::optional<int> hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return std::nullopt;
}

// A signed 64-bit number in base 16 with one optional leading sign; none on any other
// character or on overflow.
std::optional<qint64> readSignedHex(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // The negative range reaches one further than the positive one: 8000000000000000 reads only
    // with a minus sign, while 7fffffffffffffff reads with either.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (QChar c : text) {
        const std::optional<int> digit = hexDigit(c);
        // Tests the bound before multiplying, so the unsigned value cannot wrap. The rounded-down
        // division allows exactly those values for which value * 16 + digit stays within the
        // limit.
        if (!digit || value > (limit - quint64(*digit)) / 16)
            return std::nullopt;
        value = value * 16 + quint64(*digit);
    }
    // The negation is done unsigned because the largest negative magnitude has no positive qint64
    // counterpart.
    return negative ? qint64(0 - value) : qint64(value);
}

} // namespace

AgendaPresentation::AgendaPresentation(const AgendaEntry &entry, bool remindersOnly, WidgetFamily family,
                                       const QString &systemLanguage, const CivilCalendar &calendar)
    : m_language(entry.snapshot ? entry.snapshot->language : systemLanguage)
{
    using Key = WidgetText::Key;
    // The snapshot's language applies even when the snapshot is of another day and its tasks are
    // not listed.
    const QLocale locale(m_language);
    m_title = WidgetText::text(remindersOnly ? Key::Tasks : Key::Today, m_language);
    m_dateText = DateTexts::weekdayDayMonth(entry.date, locale, calendar);
    m_addLabel = WidgetText::text(Key::Add, m_language);
    m_pendingLabel = WidgetText::text(Key::Pending, m_language);
    m_openLabel = WidgetText::text(Key::Open, m_language);

    const QList<WidgetTask> tasks = visibleTasks(entry, remindersOnly, calendar);
    const int limit = rowLimit(family);
    const QString retry = WidgetText::text(Key::Retry, m_language);
    for (const WidgetTask &task : tasks.first(std::min<qsizetype>(tasks.size(), limit))) {
        AgendaRow row;
        row.task = task;
        row.color = taskColor(task);
        if (task.isReminder)
            row.completion = completionState(task, entry.pending, entry.date);
        if (!task.isAllDay && task.time)
            row.timeText = DateTexts::time(*task.time, locale, calendar);
        // A pending row keeps the task's title here; only a failure changes the label.
        row.actionLabel = row.completion == CompletionState::Failed ? retry : task.title;
        row.titleLines = family == WidgetFamily::Large ? 2 : 1;
        m_rows.append(row);
    }
    // Nine tasks in the large family give six rows and a count of 3. One task against a limit of
    // two gives 0 and not -1.
    m_moreCount = int(std::max<qsizetype>(0, tasks.size() - limit));

    // The order of the tests matters. Missing access is reported before the day is compared, so an
    // old snapshot without access asks for access and not for a refresh. Only a snapshot of the
    // entry's day may say that there is nothing to do.
    if (tasks.isEmpty()) {
        if (!entry.snapshot)
            m_message = WidgetText::text(Key::Stale, m_language);
        else if (!entry.snapshot->hasAccess)
            m_message = WidgetText::text(Key::Access, m_language);
        else if (isCurrent(entry, calendar))
            m_message = WidgetText::text(Key::Empty, m_language);
        else
            m_message = WidgetText::text(Key::Stale, m_language);
    }
}

QString AgendaPresentation::moreText() const
{
    return u"+"_s + QString::number(m_moreCount);
}

int AgendaPresentation::rowLimit(WidgetFamily family)
{
    return family == WidgetFamily::Large ? 6 : 2;
}

WidgetFamily AgendaPresentation::familyFor(int width, int height)
{
    // Height decides first: 200 by 300 is large, 300 by 299 medium and 299 by 299 small.
    if (height >= 300)
        return WidgetFamily::Large;
    return width >= 300 ? WidgetFamily::Medium : WidgetFamily::Small;
}

bool AgendaPresentation::isCurrent(const AgendaEntry &entry, const CivilCalendar &calendar)
{
    return entry.snapshot && calendar.isSameDay(entry.snapshot->generatedAt, entry.date);
}

QList<WidgetTask> AgendaPresentation::visibleTasks(const AgendaEntry &entry, bool remindersOnly,
                                                   const CivilCalendar &calendar)
{
    if (!isCurrent(entry, calendar))
        return {};
    QList<WidgetTask> tasks;
    for (const WidgetTask &task : entry.snapshot->tasks) {
        // The tasks widget lists reminders even without a time. The agenda widget asks only for a
        // time, so a reminder that has one appears there too.
        if (!task.done && (remindersOnly ? task.isReminder : task.time.has_value()))
            tasks.append(task);
    }
    return tasks;
}

// Scans the commands for the task's id and due signature together, so a command for the same id
// with another signature is ignored. A recent command that has not failed wins at once, even after
// older failed ones, which lets a retry show as pending.
CompletionState AgendaPresentation::completionState(const WidgetTask &task, const QList<WidgetCompletion> &pending,
                                                    Date entryDate)
{
    bool matched = false;
    for (const WidgetCompletion &command : pending) {
        if (command.task.id != task.id || command.task.dueSignature != task.dueSignature)
            continue;
        // The limit is exclusive: a command requested 119 seconds before the entry is pending, one
        // of 120 seconds is not.
        if (!command.failed && entryDate.secondsSince(command.requestedAt) < pendingSeconds)
            return CompletionState::Pending;
        // Reached by commands marked failed and by those left unanswered too long; both offer a
        // retry.
        matched = true;
    }
    return matched ? CompletionState::Failed : CompletionState::None;
}

std::optional<QColor> AgendaPresentation::taskColor(const WidgetTask &task)
{
    if (!task.colorHex)
        return std::nullopt;
    QString digits = *task.colorHex;
    digits.remove(u'#');
    const std::optional<qint64> value = readSignedHex(digits);
    if (!value)
        return std::nullopt;
    // Keeps the two's complement bits of a negative number. "#FF8000" gives 255, 128, 0, and "-1"
    // has all low bits set and gives white.
    const quint64 bits = quint64(*value);
    return QColor(int((bits >> 16) & 0xff), int((bits >> 8) & 0xff), int(bits & 0xff));
}

} // namespace talvor
