#pragma once

#include "capture/model/DraftCardRules.h"

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace talvor {

class PillButton;
class ShellLabel;
class SymbolButton;
class SymbolView;

// The editable card of one proposed draft: its kind, title, time, repeat rule, notes and
// calendar or list. Every edit goes through the card's rules into the draft and out through
// `edited`; the card writes nothing itself, Add and Dismiss go back to the host.
class DraftCardView : public QWidget {
    Q_OBJECT

public:
    // `rules` outlives the card.
    DraftCardView(CaptureDraft draft, const DraftCardRules &rules, QWidget *parent = nullptr);

    const CaptureDraft &draft() const { return m_draft; }

Q_SIGNALS:
    void edited(const talvor::CaptureDraft &draft);
    void addRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void change(const std::function<void(CaptureDraft &)> &edit);
    // Shows the draft as it now is; the fields' own signals are held back meanwhile.
    void refresh();
    void fillRepeatMenu();
    void fillCalendarMenu();

    CaptureDraft m_draft;
    const DraftCardRules &m_rules;
    bool m_refreshing = false;
    PillButton *m_event;
    PillButton *m_reminder;
    QLineEdit *m_title;
    SymbolView *m_clock;
    QDateTimeEdit *m_start;
    ShellLabel *m_dash;
    QDateTimeEdit *m_end;
    QCheckBox *m_due;
    QDateTimeEdit *m_dueDate;
    QToolButton *m_repeat;
    QLineEdit *m_notes;
    QToolButton *m_calendar;
    SymbolButton *m_dismiss;
    QPushButton *m_add;
};

} // namespace talvor
