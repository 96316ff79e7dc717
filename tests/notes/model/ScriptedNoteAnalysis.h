/*
 * Answers each query straight from a public field and only counts start requests, so no analysis
 * ever runs. Setting a field by hand emits nothing; only markTaskAdded both changes state and
 * signals it.
 */
#pragma once

#include "notes/model/NoteAISheetModel.h"

namespace talvor::test {

// A note analysis whose values the test sets, counting the starts it is asked for.
class ScriptedNoteAnalysis : public NoteAISheetAnalysis {
public:
    std::optional<QString> summary() const override { return summaryText; }
    QStringList tasks() const override { return found; }
    QSet<QString> addedTasks() const override { return added; }
    bool summarizing() const override { return busySummary; }
    bool findingTasks() const override { return busyTasks; }
    void startSummary() override { ++summaries; }
    void startFindingTasks() override { ++taskSearches; }
    // Stores the task before signalling, so a directly connected slot already finds it in `added`.
    void markTaskAdded(const QString &task) override
    {
        added.insert(task);
        Q_EMIT changed();
    }

    std::optional<QString> summaryText;
    QStringList found;
    QSet<QString> added;
    bool busySummary = false;
    bool busyTasks = false;
    int summaries = 0;
    int taskSearches = 0;
};

} // namespace talvor::test
