#pragma once

#include "reminders/model/ReminderRowData.h"
#include "reminders/sidebar/model/RowFocus.h"
#include "reminders/sidebar/view/InlineReminderEditorView.h"

#include <QColor>
#include <QFontMetrics>
#include <QPoint>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;

namespace talvor {

class ReminderCalendar;
class InlineReminderEditor;
class ReminderRowActions;
class RemindersSidebarModel;
class RowFrameRegistry;
class SymbolButton;

// One reminder in a list section: the checkbox, the text (title, a passing notice, the notes,
// the due and duration chips) and the button that finds a free window; a click on the text
// opens the inline editor in its place. It can be dragged out as a reminder, takes notes and
// contacts dropped on it, and stands out or fades while the event editor shows an event with
// linked reminders. Found by tests as "reminder.row.<id>".
class ReminderRowView : public QWidget {
    Q_OBJECT

public:
    struct Context {
        RemindersSidebarModel &sidebar;
        RowFrameRegistry &rowFrames;
        QUuid windowID;
    };

    ReminderRowView(Context context, ReminderRowData row, QColor listColor, QWidget *parent = nullptr);
    ~ReminderRowView() override;

    // About the heights of rows at one width in one font, without making them: titles and
    // notes wrapped by their average letter width, one line of chips.
    class HeightEstimate {
    public:
        HeightEstimate(int width, const QFont &font);
        int operator()(const ReminderRowData &row) const;

    private:
        int m_textWidth;
        QFontMetrics m_title;
        QFontMetrics m_notes;
        int m_chipLine;
    };

    const ReminderRowData &row() const { return m_row; }
    // A reload's fresh row of the same reminder.
    void setRow(const ReminderRowData &row, const QColor &listColor);
    void setFocusState(ReminderRowFocus focus);
    ReminderRowFocus focusState() const { return m_focus; }
    // Shows the editor while the row is the sidebar's selection.
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    // While the editor closes; the row must not end then.
    bool isClosingEditor() const { return m_closingEditor; }

    InlineReminderEditor *editor() const { return m_editor; }
    InlineReminderEditorView *editorView() const { return m_editorView; }
    ReminderRowActions &actions() const { return *m_actions; }
    QLabel *titleLabel() const { return m_title; }
    QString dueText() const { return m_dueText; }
    bool dueIsOverdue() const { return m_overdue; }
    QString durationText() const { return m_durationText; }
    // Registers the row's frame in the window for drags tracked by hand.
    void reportFrame();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showRow();
    void showActionsState();
    void openEditor();
    void startDrag();
    QColor brightColor() const;

    Context m_context;
    ReminderRowData m_row;
    QColor m_color;
    ReminderRowFocus m_focus = ReminderRowFocus::Normal;
    bool m_editing = false;
    bool m_closingEditor = false;
    bool m_hovering = false;
    bool m_dropTargeted = false;
    std::optional<QPoint> m_pressAt;

    ReminderRowActions *m_actions;
    InlineReminderEditor *m_editor;
    SymbolButton *m_check;
    QWidget *m_text;
    QLabel *m_title;
    QLabel *m_notice;
    QLabel *m_notes;
    QWidget *m_chips;
    SymbolButton *m_schedule;
    QPointer<InlineReminderEditorView> m_editorView;
    QWidget *m_dimmer;
    QString m_dueText;
    bool m_overdue = false;
    QString m_durationText;
};

} // namespace talvor
