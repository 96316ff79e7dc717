/*
 * Turns the text of a task into a reminder or an event by way of the capture parser, and passes a
 * note analysis on to the sheet. The two sends use only local values after their first wait, so
 * they do not read the struct again once suspended.
 */
#include "app/operations/NoteTaskSends.h"

#include "ai/analysis/NoteAnalysis.h"
#include "capture/pipeline/CapturePipeline.h"
#include "core/Clock.h"
#include "core/SpacesAndTabs.h"
#include "reminders/model/RemindersViewModel.h"

namespace talvor {

QCoro::Task<bool> NoteTaskSends::toReminders(QString task) const
{
    RemindersViewModel &model = reminders;
    QCoro::Task<QList<CaptureDraft>> parsing = parser.parse(task, clock.now());
    const QList<CaptureDraft> drafts = co_await parsing;
    RemindersViewModel::NewReminder reminder;
    reminder.title = task;
    // Without a draft the reminder keeps the whole task as its title and gets no list, due time or
    // repetition.
    if (!drafts.isEmpty()) {
        const CaptureDraft &draft = drafts.first();
        reminder.title = draft.title;
        reminder.listID = draft.calendarID;
        reminder.due = draft.start;
        reminder.rule = draft.recurrence.recurrenceRule();
    }
    QCoro::Task<bool> adding = model.addReminder(std::move(reminder));
    co_return co_await adding;
}

QCoro::Task<bool> NoteTaskSends::toCalendar(QString task) const
{
    // The writer is copied into the coroutine before the first wait, as it is needed after it.
    const CaptureItemWriter writer = events;
    QCoro::Task<QList<CaptureDraft>> parsing = parser.parse(task, clock.now());
    const QList<CaptureDraft> drafts = co_await parsing;
    CaptureDraft draft;
    if (drafts.isEmpty())
        draft.title = task;
    else
        draft = drafts.first();
    // Overrides the parser's kind, so a task read as a reminder still becomes an event.
    draft.kind = DraftKind::Event;
    // A task of one space and one tab without a draft trims to an empty title, and nothing is
    // created. The trimmed title goes to the writer beside the draft, whose own title stays
    // untrimmed.
    const QString title = trimmedOfSpacesAndTabs(draft.title);
    if (title.isEmpty())
        co_return false;
    QCoro::Task<bool> adding = writer.create(std::move(draft), title);
    co_return co_await adding;
}

// A null analysis is allowed: no signal is connected, the getters answer empty or false, and the
// actions do nothing. The same holds once the analysis is destroyed, since the guarded pointer
// turns null.
SheetNoteAnalysis::SheetNoteAnalysis(NoteAnalysis *analysis, QObject *parent)
    : NoteAISheetAnalysis(parent), m_analysis(analysis)
{
    if (analysis)
        connect(analysis, &NoteAnalysis::changed, this, &NoteAISheetAnalysis::changed);
}

std::optional<QString> SheetNoteAnalysis::summary() const
{
    return m_analysis ? m_analysis->summary() : std::nullopt;
}

QStringList SheetNoteAnalysis::tasks() const
{
    return m_analysis ? m_analysis->tasks() : QStringList();
}

QSet<QString> SheetNoteAnalysis::addedTasks() const
{
    return m_analysis ? m_analysis->addedTasks() : QSet<QString>();
}

bool SheetNoteAnalysis::summarizing() const
{
    return m_analysis && m_analysis->summarizing();
}

bool SheetNoteAnalysis::findingTasks() const
{
    return m_analysis && m_analysis->findingTasks();
}

void SheetNoteAnalysis::startSummary()
{
    if (m_analysis)
        m_analysis->startSummary();
}

void SheetNoteAnalysis::startFindingTasks()
{
    if (m_analysis)
        m_analysis->startFindingTasks();
}

void SheetNoteAnalysis::markTaskAdded(const QString &task)
{
    if (m_analysis)
        m_analysis->markTaskAdded(task);
}

} // namespace talvor
