#pragma once

#include "capture/model/CaptureItemWriter.h"
#include "notes/model/NoteAISheetModel.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

namespace talvor {

class CapturePipeline;
class Clock;
class NoteAnalysis;
class RemindersViewModel;

// A task found in a note becomes a reminder or an event after the capture parser read it, so
// that a date or a repetition written in the task is kept. Only the first draft counts; true
// when the model saved the item (a failure was told by the model).
struct NoteTaskSends {
    CapturePipeline &parser;
    RemindersViewModel &reminders;
    CaptureItemWriter events;
    const Clock &clock;

    // A reminder titled as the draft (or the task), in the draft's list, due at its start,
    // repeating as it does; whether the parser read an event does not matter.
    QCoro::Task<bool> toReminders(QString task) const;
    // An event of the draft (or of the task's text alone), whatever kind the parser chose,
    // written as quick capture writes one; a task blank but for spaces and tabs makes none.
    QCoro::Task<bool> toCalendar(QString task) const;
};

// The note AI sheet's view of one note analysis, which outlives it.
class SheetNoteAnalysis : public NoteAISheetAnalysis {
    Q_OBJECT

public:
    explicit SheetNoteAnalysis(NoteAnalysis *analysis, QObject *parent = nullptr);

    std::optional<QString> summary() const override;
    QStringList tasks() const override;
    QSet<QString> addedTasks() const override;
    bool summarizing() const override;
    bool findingTasks() const override;
    void startSummary() override;
    void startFindingTasks() override;
    void markTaskAdded(const QString &task) override;

private:
    QPointer<NoteAnalysis> m_analysis;
};

} // namespace talvor
