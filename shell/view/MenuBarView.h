#pragma once

#include "planning/item/PlannedItem.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class MenuBarModel;
class ShellLabel;

// One listed item's mark: a reminder's completion circle (a clock while it completes, a
// filled check when done), or an event's coloured dot.
class MenuBarItemMark : public QAbstractButton {
    Q_OBJECT

public:
    MenuBarItemMark(bool reminder, QColor color, QWidget *parent = nullptr);
    void setState(bool completing, bool completed);
    QString symbol() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_reminder;
    QColor m_color;
    bool m_completing = false;
    bool m_completed = false;
};

// The panel of the tray entry, 340 px wide: a running recording with its time and stop
// button, the day's title, a month grid to choose the day, the day's events and tasks (a task completes from its circle, any
// item opens in the main window), a quick task field and the bar that opens the main window,
// goes to today and reloads. It loads when it comes on screen.
class MenuBarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 340;

    // `model` outlives the view.
    explicit MenuBarView(MenuBarModel &model, QWidget *parent = nullptr);

    // Shows the recording bar with `elapsedSeconds`; none hides it.
    void setRecording(std::optional<double> elapsedSeconds);

    // The month grid under the day's title, choosing the day (given by the program, which
    // binds it to the model's chosen day); the view takes it. Null removes it.
    void setMonthGrid(QWidget *grid);
    QWidget *monthGrid() const { return m_monthGrid; }
    // The quick task field above the bottom bar (given by the program); the view takes it.
    // Null removes it.
    void setQuickTask(QWidget *entry);
    QWidget *quickTask() const { return m_quickTask; }

    QScrollArea *list() const { return m_list; }
    QLabel *emptyNote() const;
    // The row of a listed item by its id, null when it is not listed.
    QWidget *row(const QString &itemID) const { return m_rows.value(itemID); }

Q_SIGNALS:
    void openMainWindowRequested();
    // Open the item in the main window's editor (and the main window).
    void openItemRequested(const talvor::PlannedItem &item);
    void showTranscriptionRequested();
    void stopRecordingRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeRow(const PlannedItem &item);
    void rebuildRows();
    void followCompletions();
    void followDay();
    void followError();

    MenuBarModel &m_model;
    QWidget *m_recordingBar;
    QLabel *m_elapsed;
    ShellLabel *m_dayTitle;
    QWidget *m_monthSlot;
    QPointer<QWidget> m_monthGrid;
    ShellLabel *m_error;
    ShellLabel *m_listTitle;
    ShellLabel *m_count;
    QScrollArea *m_list;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rowsLayout;
    ShellLabel *m_emptyNote;
    QWidget *m_quickTaskSlot;
    QPointer<QWidget> m_quickTask;
    QHash<QString, QPointer<QWidget>> m_rows;
    QHash<QString, QPointer<MenuBarItemMark>> m_marks;
};

} // namespace talvor
