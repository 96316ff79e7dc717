#pragma once

#include "capture/model/QuickAddManualForm.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace talvor {

class PillButton;
class ShellLabel;

// The quick-add palette's manual form: reminder or event, the title, the list with its due
// date, or the calendar with all-day, "find a time", start, end and availability; Cancel and
// Add (the default button, so Return adds).
class ManualFormView : public QWidget {
    Q_OBJECT

public:
    // `form` outlives the view.
    explicit ManualFormView(QuickAddManualForm &form, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QPushButton *addButton() const { return m_add; }

private:
    void refresh();
    void fillCalendars(QComboBox *box, DraftKind kind, const std::optional<QString> &chosen);

    QuickAddManualForm &m_form;
    bool m_refreshing = false;
    PillButton *m_reminder;
    PillButton *m_event;
    QLineEdit *m_title;
    QWidget *m_reminderRows;
    QComboBox *m_list;
    QCheckBox *m_hasDue;
    QDateTimeEdit *m_due;
    QWidget *m_eventRows;
    QComboBox *m_calendar;
    QCheckBox *m_allDay;
    QWidget *m_findRow;
    QComboBox *m_minutes;
    QComboBox *m_earliest;
    QPushButton *m_find;
    ShellLabel *m_noSlot;
    QDateTimeEdit *m_start;
    QDateTimeEdit *m_end;
    QComboBox *m_availability;
    QPushButton *m_cancel;
    QPushButton *m_add;
};

} // namespace talvor
