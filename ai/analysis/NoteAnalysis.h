#pragma once

#include "ai/analysis/AnalysisServices.h"
#include "ai/engine/LocalModel.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvor {

// A short bullet summary of a note or transcript by the effective engine, piece by piece; the
// model-free summary of the whole text when a piece gets no usable answer. None when the
// caller cancelled, or for an empty text under a model engine.
QCoro::Task<std::optional<QString>> summarizeNoteText(QString text, AnalysisServices services, CancelToken cancel = {});
// The future tasks and scheduled meetings of a text, de-duplicated ignoring case; the
// model-free action items of the whole text when a piece gets no readable list. Empty when
// the caller cancelled.
QCoro::Task<QStringList> extractNoteTasks(QString text, AnalysisServices services, CancelToken cancel = {});

// The analysis of one note for the notes AI sheet: its summary, its tasks, those already
// sent on, and whether a summary or a task search runs. Main thread.
class NoteAnalysis : public QObject {
    Q_OBJECT

public:
    using Summarize = std::function<QCoro::Task<std::optional<QString>>(QString)>;
    using ExtractTasks = std::function<QCoro::Task<QStringList>(QString)>;

    NoteAnalysis(QString text, Summarize summarize, ExtractTasks extractTasks, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    const std::optional<QString> &summary() const { return m_summary; }
    const QStringList &tasks() const { return m_tasks; }
    const QSet<QString> &addedTasks() const { return m_addedTasks; }
    bool summarizing() const { return m_summarizing; }
    bool findingTasks() const { return m_findingTasks; }
    bool isBusy() const { return m_summarizing || m_findingTasks; }

    // Called by the sheet once a task became a reminder or an event.
    void markTaskAdded(const QString &task);
    // Start a summary or a task search unless one runs; return at once.
    void startSummary();
    void startFindingTasks();

    // What the summary shows when there is none: the note is empty, or the summary stopped.
    static QString failureText(const QString &text);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runSummary();
    QCoro::Task<> runTaskSearch();

    QString m_text;
    std::optional<QString> m_summary;
    QStringList m_tasks;
    QSet<QString> m_addedTasks;
    bool m_summarizing = false;
    bool m_findingTasks = false;
    Summarize m_summarize;
    ExtractTasks m_extractTasks;
};

// The analyses of the notes looked at last, by note id: at most 8 unless more are busy, the
// oldest idle one dropped first. Main thread.
class NoteAnalysisStore : public QObject {
    Q_OBJECT

public:
    NoteAnalysisStore(NoteAnalysis::Summarize summarize, NoteAnalysis::ExtractTasks extractTasks,
                      QObject *parent = nullptr);

    // The analysis of the note with this text: the kept one when its text is the same
    // (canonically equivalent), else a new idle one.
    NoteAnalysis *analysis(const QString &noteID, const QString &text);
    qsizetype count() const { return m_entries.size(); }
    static constexpr qsizetype capacity = 8;

private:
    QHash<QString, NoteAnalysis *> m_entries;
    QStringList m_order;
    NoteAnalysis::Summarize m_summarize;
    NoteAnalysis::ExtractTasks m_extractTasks;
};

} // namespace talvor
