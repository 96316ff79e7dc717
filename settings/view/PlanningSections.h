#pragma once

#include <QWidget>

class QComboBox;
class QSlider;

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

} // namespace talvor
