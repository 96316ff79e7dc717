#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QSlider;
class QVBoxLayout;

namespace talvor {

class AppSettings;
class ShellLabel;

// "REMINDER DURATION IN CALENDAR": the length a reminder gets on the calendar, on a slider of
// 15-minute steps, written at once.
class ReminderDurationSection : public QWidget {
    Q_OBJECT

public:
    // `settings` outlives the section.
    explicit ReminderDurationSection(AppSettings &settings, QWidget *parent = nullptr);

private:
    void refresh();

    AppSettings &m_settings;
    ShellLabel *m_value;
    QSlider *m_slider;
};

// "WORKING HOURS": the hours within which tasks are placed and the buffer around them; a
// change of either hour keeps the start before the end.
class WorkingHoursSection : public QWidget {
    Q_OBJECT

public:
    // `settings` outlives the section.
    explicit WorkingHoursSection(AppSettings &settings, QWidget *parent = nullptr);

private:
    void refresh();

    AppSettings &m_settings;
    QComboBox *m_start;
    QComboBox *m_end;
    QComboBox *m_buffer;
};

// "WEEKENDS & HOLIDAYS": whether tasks are kept off weekends, and the user's own days off,
// listed by date with a remove button each, and added from a date field.
class WeekendsSection : public QWidget {
    Q_OBJECT

public:
    // `settings` outlives the section.
    explicit WeekendsSection(AppSettings &settings, QWidget *parent = nullptr);

    // The text of a day off: its weekday, day, month and year in the interface language; the
    // key itself when it names no day.
    static QString dayTitle(const QString &key);

private:
    void refresh();

    AppSettings &m_settings;
    QCheckBox *m_weekends;
    QVBoxLayout *m_rows;
    QWidget *m_days = nullptr;
    QDateEdit *m_date;
};

} // namespace talvor
