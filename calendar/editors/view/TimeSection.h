#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;

namespace talvor {

class InspectorForm;
class RepeatSection;

// The time column of the inspector's copy: all-day, start and end, availability, alert,
// travel time and, for an event, the repeat rule (RepeatSection); a reminder says where its
// end is kept instead. Fields are found by their names ("inspector.start", ...).
class TimeSection : public QWidget {
    Q_OBJECT

public:
    TimeSection(InspectorForm &form, QWidget *parent = nullptr);

    // Shows the copy's values again without reporting them back; a field is set only where it
    // shows something else, and `editing` (the field the user types in) never.
    void refresh(const QWidget *editing = nullptr);

Q_SIGNALS:
    // The copy was edited in `editing` (none: by a choice).
    void edited(const QWidget *editing);

private:
    InspectorForm &m_form;
    QCheckBox *m_allDay = nullptr;
    QDateTimeEdit *m_start = nullptr;
    QDateTimeEdit *m_end = nullptr;
    QComboBox *m_availability = nullptr;
    QComboBox *m_alert = nullptr;
    QComboBox *m_travel = nullptr;
    RepeatSection *m_repeat = nullptr;
};

} // namespace talvor
