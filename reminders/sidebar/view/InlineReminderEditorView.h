#pragma once

#include <QColor>
#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace talvor {

class CapsuleButton;
class InlineReminderEditor;
class RemindersViewModel;
class SymbolButton;

// The inline editor's form: the banner of a blocked draft, the title, the notes, the list,
// the due date (a date only, or with its time), the planned duration and delete. It shows and edits the editor's state; every
// rule is the editor's.
class InlineReminderEditorView : public QWidget {
    Q_OBJECT

public:
    // Where the form sits. In a reminder row it has a close button, a framed box and the
    // warning of a missing title; on a popover card of its own (a board card's editor) it is
    // 280 px wide, closes with the card and says nothing of its own.
    enum class Frame { Row, Card };

    static constexpr int cardWidth = 280;

    InlineReminderEditorView(InlineReminderEditor &editor, RemindersViewModel &reminders, QColor listColor,
                             QWidget *parent = nullptr, Frame frame = Frame::Row);

    QPlainTextEdit *titleField() const { return m_title; }
    QPlainTextEdit *notesField() const { return m_notes; }
    QLabel *titleWarning() const { return m_titleWarning; }
    QWidget *banner() const { return m_banner; }
    QPushButton *keepButton() const { return m_keep; }
    QPushButton *applyButton() const { return m_apply; }
    QCheckBox *dueSwitch() const { return m_hasDue; }
    QDateTimeEdit *dueField() const { return m_due; }
    // Gives the due a time of day; off, the due is a date only.
    QCheckBox *dueTimeSwitch() const { return m_dueHasTime; }
    CapsuleButton *durationButton() const { return m_duration; }
    CapsuleButton *listButton() const { return m_list; }

Q_SIGNALS:
    // The close button, Return in the title or Escape.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showFields();
    void showDue();
    void showDuration();
    void showBanner();
    void showListMenu();
    void showDurationMenu();

    InlineReminderEditor &m_editor;
    RemindersViewModel &m_reminders;
    QColor m_listColor;
    Frame m_frame;
    QWidget *m_banner;
    QLabel *m_bannerMessage;
    QBoxLayout *m_bannerButtons;
    QPushButton *m_keep;
    QPushButton *m_apply;
    QLabel *m_resolving;
    QPlainTextEdit *m_title;
    QLabel *m_titleWarning;
    QPlainTextEdit *m_notes;
    CapsuleButton *m_list;
    QCheckBox *m_hasDue;
    QDateTimeEdit *m_due;
    QCheckBox *m_dueHasTime;
    CapsuleButton *m_duration;
    bool m_showing = false;
};

} // namespace talvor
