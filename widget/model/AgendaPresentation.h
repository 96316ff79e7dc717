#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "store/widgetcontract/WidgetCompletion.h"
#include "store/widgetcontract/WidgetTask.h"
#include "widget/model/AgendaEntry.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The widget's sizes: small and medium list two rows, large six.
enum class WidgetFamily { Small, Medium, Large };

// Where a reminder's completion stands, from the commands lying in the shared folder.
enum class CompletionState { None, Pending, Failed };

// One listed task as the view draws it.
struct AgendaRow {
    WidgetTask task;
    // None: the accent colour.
    std::optional<QColor> color;
    // Always None for an event.
    CompletionState completion = CompletionState::None;
    // The task's time in the widget's language; empty for an all-day task or one without time.
    QString timeText;
    // What the completion button says: the retry text after a failure, else the task's title.
    QString actionLabel;
    int titleLines = 1;
};

// Everything the agenda view shows for one entry, decided without a window: the header, the
// rows up to the family's limit, the count of the rows left out, or the message in place of
// an empty list. The texts follow the snapshot's language, else `systemLanguage`.
class AgendaPresentation {
public:
    static constexpr double pendingSeconds = 120;

    AgendaPresentation(const AgendaEntry &entry, bool remindersOnly, WidgetFamily family,
                       const QString &systemLanguage, const CivilCalendar &calendar = CivilCalendar());

    const QString &language() const { return m_language; }
    const QString &title() const { return m_title; }
    // The entry's date: abbreviated weekday, day and abbreviated month.
    const QString &dateText() const { return m_dateText; }
    const QString &addLabel() const { return m_addLabel; }
    const QString &pendingLabel() const { return m_pendingLabel; }
    const QList<AgendaRow> &rows() const { return m_rows; }
    // How many listed tasks did not fit; 0 when all did.
    int moreCount() const { return m_moreCount; }
    // "+<moreCount>".
    QString moreText() const;
    const QString &openLabel() const { return m_openLabel; }
    // In place of the rows when no task is listed.
    const std::optional<QString> &message() const { return m_message; }

    static int rowLimit(WidgetFamily family);
    // The family a window of that size shows.
    static WidgetFamily familyFor(int width, int height);
    // Whether the snapshot is of the entry's day.
    static bool isCurrent(const AgendaEntry &entry, const CivilCalendar &calendar);
    // The open tasks of a current snapshot in its order: the reminders in the tasks widget,
    // the tasks with a time in the agenda widget.
    static QList<WidgetTask> visibleTasks(const AgendaEntry &entry, bool remindersOnly, const CivilCalendar &calendar);
    static CompletionState completionState(const WidgetTask &task, const QList<WidgetCompletion> &pending, Date entryDate);
    // The colour of "#RRGGBB" (any number of "#", a signed hexadecimal number whose low 24 bits
    // count); none for no colour or one that does not read.
    static std::optional<QColor> taskColor(const WidgetTask &task);

private:
    QString m_language;
    QString m_title;
    QString m_dateText;
    QString m_addLabel;
    QString m_pendingLabel;
    QString m_openLabel;
    QList<AgendaRow> m_rows;
    int m_moreCount = 0;
    std::optional<QString> m_message;
};

} // namespace talvor
