#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class NoteAISheetModel;
class ShellLabel;

// The panel that asks the note's analysis for a summary or its tasks and sends found tasks
// to the reminders or the calendar. Thin over its model; every text from the note or the
// analysis is shown as plain text. `close` runs from the close button.
class NoteAISheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;

    // `model` outlives the sheet.
    NoteAISheet(NoteAISheetModel &model, std::function<void()> close, QWidget *parent = nullptr);

private:
    void refresh();
    void refreshTasks();
    QWidget *taskRow(const QString &task);

    NoteAISheetModel &m_model;
    ShellLabel *m_shortText;
    ShellLabel *m_engine;
    QPushButton *m_summary;
    QPushButton *m_tasks;
    QScrollArea *m_summaryBox;
    ShellLabel *m_summaryText;
    QWidget *m_taskSection;
    QScrollArea *m_rowsBox;
    QVBoxLayout *m_taskRows;
};

} // namespace talvor
