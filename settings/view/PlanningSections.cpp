#include "settings/view/PlanningSections.h"

#include "core/LocalizedText.h"
#include "settings/AppSettings.h"
#include "settings/model/WorkingHoursRules.h"
#include "settings/view/SettingsForm.h"
#include "shell/toolkit/ShellLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace Rules = WorkingHoursRules;

namespace {

QString minutes(qint64 value)
{
    return localizedFormat(u"%d мин", u"%d min", {value});
}

QComboBox *menu(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// Marks the choice tagged `value`; none when no choice has it.
void select(QComboBox *box, qint64 value)
{
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findData(value));
}

} // namespace

ReminderDurationSection::ReminderDurationSection(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_value(new ShellLabel(QString(), 13, QFont::Medium, 1.0, this)),
      m_slider(new QSlider(Qt::Horizontal, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_value->setObjectName(u"settings.planning.durationValue"_s);
    column->addWidget(m_value);
    // The slider counts minutes; a move stores the nearest whole step.
    m_slider->setObjectName(u"settings.planning.duration"_s);
    m_slider->setRange(Rules::shortestDuration, Rules::longestDuration);
    m_slider->setSingleStep(Rules::durationStep);
    m_slider->setPageStep(Rules::durationStep);
    column->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int value) { m_settings.setReminderDurationMinutes(Rules::steppedDuration(value)); });
    connect(&m_settings, &AppSettings::reminderDurationMinutesChanged, this, &ReminderDurationSection::refresh);
    refresh();
}

void ReminderDurationSection::refresh()
{
    const qint64 value = m_settings.reminderDurationMinutes();
    m_value->setText(minutes(value));
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(int(value));
}

WorkingHoursSection::WorkingHoursSection(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_start(menu(u"settings.planning.start"_s, this)),
      m_end(menu(u"settings.planning.end"_s, this)), m_buffer(menu(u"settings.planning.buffer"_s, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(settingsNote(localized(u"ИИ раскидывает задачи только в этом интервале — чтобы «сделать в рабочее "
                                             u"время» не уехало на ночь.",
                                             u"AI schedules tasks only within this range — so a “do it during work "
                                             u"hours” task won’t land at 2 AM."),
                                   this));
    for (qint64 hour = 0; hour < 24; ++hour)
        m_start->addItem(Rules::hourLabel(hour), hour);
    for (qint64 hour = 1; hour <= 24; ++hour)
        m_end->addItem(Rules::hourLabel(hour), hour);
    for (qint64 choice : Rules::bufferChoices())
        m_buffer->addItem(minutes(choice), choice);
    auto *hours = new QHBoxLayout();
    hours->addWidget(new ShellLabel(localized(u"С", u"From"), 13, QFont::Normal, 1.0, this));
    hours->addWidget(m_start);
    hours->addStretch(1);
    hours->addWidget(new ShellLabel(localized(u"До", u"To"), 13, QFont::Normal, 1.0, this));
    hours->addWidget(m_end);
    column->addLayout(hours);
    auto *buffer = new QHBoxLayout();
    buffer->addWidget(new ShellLabel(localized(u"Буфер между задачами", u"Buffer between tasks"), 13, QFont::Normal, 1.0, this));
    buffer->addStretch(1);
    buffer->addWidget(m_buffer);
    column->addLayout(buffer);
    column->addWidget(settingsNote(localized(u"Отступ вокруг авто-задач и от существующих событий — чтобы ничего не "
                                             u"вставало впритык.",
                                             u"Gap around auto-placed tasks and existing events — so nothing is "
                                             u"back-to-back."),
                                   this));

    connect(m_start, &QComboBox::activated, this, [this](int index) {
        m_settings.setWorkdayStartHour(Rules::startHour(m_start->itemData(index).toLongLong(), m_settings.workdayEndHour()));
        refresh();
    });
    connect(m_end, &QComboBox::activated, this, [this](int index) {
        m_settings.setWorkdayEndHour(Rules::endHour(m_end->itemData(index).toLongLong(), m_settings.workdayStartHour()));
        refresh();
    });
    connect(m_buffer, &QComboBox::activated, this,
            [this](int index) { m_settings.setAutoScheduleBufferMinutes(m_buffer->itemData(index).toLongLong()); });
    for (auto signal : {&AppSettings::workdayStartHourChanged, &AppSettings::workdayEndHourChanged,
                        &AppSettings::autoScheduleBufferMinutesChanged})
        connect(&m_settings, signal, this, &WorkingHoursSection::refresh);
    refresh();
}

void WorkingHoursSection::refresh()
{
    select(m_start, m_settings.workdayStartHour());
    select(m_end, m_settings.workdayEndHour());
    select(m_buffer, m_settings.autoScheduleBufferMinutes());
}

} // namespace talvor
