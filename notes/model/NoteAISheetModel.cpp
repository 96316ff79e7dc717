/*
 * Holds what the note AI sheet shows and starts. The analysis queries read through to the
 * analysis, whose change signal is passed on as the model's own; without an analysis they give
 * false, none or an empty list, and the commands do nothing. A send runs as a detached coroutine
 * that shares a set of task texts with the model: `send` puts the task in, and the coroutine takes
 * it out when the sender answers.
 */
#include "notes/model/NoteAISheetModel.h"

#include "text/CaptureText.h"
#include "core/LocalizedText.h"

namespace talvor {

NoteAISheetModel::NoteAISheetModel(QString title, QString text, NoteAISheetAnalysis *analysis,
                                   NoteAISheetServices services, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_text(std::move(text)), m_analysis(analysis),
      m_services(std::move(services))
{
    if (m_analysis)
        connect(m_analysis, &NoteAISheetAnalysis::changed, this, &NoteAISheetModel::changed);
}

QString NoteAISheetModel::heading() const
{
    return m_title.isEmpty() ? localized(u"Заметка", u"Note") : m_title;
}

int NoteAISheetModel::trimmedCharacterCount(const QString &text)
{
    return characterCount(QStringView(text).trimmed());
}

bool NoteAISheetModel::tooLittleText() const
{
    return trimmedCharacterCount(m_text) < minimumCharacters;
}

std::optional<QString> NoteAISheetModel::engineLabel() const
{
    if (m_text.isEmpty() || !m_services.engineLabel)
        return std::nullopt;
    return m_services.engineLabel(m_text);
}

bool NoteAISheetModel::canSummarize() const
{
    return m_analysis && !tooLittleText() && !m_analysis->summarizing();
}

bool NoteAISheetModel::canFindTasks() const
{
    return m_analysis && !tooLittleText() && !m_analysis->findingTasks();
}

bool NoteAISheetModel::summarizing() const
{
    return m_analysis && m_analysis->summarizing();
}

bool NoteAISheetModel::findingTasks() const
{
    return m_analysis && m_analysis->findingTasks();
}

std::optional<QString> NoteAISheetModel::summary() const
{
    return m_analysis ? m_analysis->summary() : std::nullopt;
}

QStringList NoteAISheetModel::tasks() const
{
    return m_analysis ? m_analysis->tasks() : QStringList();
}

bool NoteAISheetModel::isSent(const QString &task) const
{
    return m_analysis && m_analysis->addedTasks().contains(task);
}

bool NoteAISheetModel::isSending(const QString &task) const
{
    return m_sending->tasks.contains(task);
}

void NoteAISheetModel::summarize()
{
    if (canSummarize())
        m_analysis->startSummary();
}

void NoteAISheetModel::findTasks()
{
    if (canFindTasks())
        m_analysis->startFindingTasks();
}

void NoteAISheetModel::send(const QString &task, Destination destination)
{
    const auto &sender = destination == Destination::Reminders ? m_services.sendToReminders
                                                                : m_services.sendToCalendar;
    // The set holds task texts without their destination, so a task on its way to Reminders is
    // also refused for the calendar until that send ends.
    if (!m_analysis || !sender || m_sending->tasks.contains(task))
        return;
    // Marked before the coroutine starts, so a second click, or a slot run by `changed`, already
    // finds the task here.
    m_sending->tasks.insert(task);
    Q_EMIT changed();
    runSend(task, m_analysis, sender, m_sending, this);
}

void NoteAISheetModel::sendAll(Destination destination)
{
    const QStringList listed = tasks();
    for (const QString &task : listed) {
        // This check belongs here because `send` itself refuses only tasks whose send is under
        // way.
        if (!isSent(task))
            send(task, destination);
    }
}

QCoro::Task<> NoteAISheetModel::runSend(QString task, QPointer<NoteAISheetAnalysis> analysis,
                                        std::function<QCoro::Task<bool>(QString)> sender,
                                        std::shared_ptr<Sending> sending, QPointer<NoteAISheetModel> sheet)
{
    // `sender` and `task` are held by value in the coroutine's frame, so they last until the send
    // ends even when the sheet and its services are gone.
    QCoro::Task<bool> sendingTask = sender(task);
    const bool sent = co_await sendingTask;
    // Taken out on failure too, so a task that was not sent can be tried again.
    sending->tasks.remove(task);
    if (sent && analysis)
        analysis->markTaskAdded(task);
    if (sheet)
        Q_EMIT sheet->changed();
}

} // namespace talvor
