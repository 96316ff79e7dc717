/*
 * Provides three groups of planning settings: the length of a reminder, the working hours with the
 * buffer between tasks, and the days on which nothing is planned. In each of them a control writes
 * the user's input straight to AppSettings, and the settings' change signals call refresh, which
 * sets the controls from the stored values. The settings are thus the only lasting state, and a
 * change made elsewhere shows up here too. While refresh sets a control it blocks that control's
 * signals, so that showing a value doesn't store it again.
 */
#include "settings/view/PlanningSections.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "preferences/AppSettings.h"
#include "settings/model/WorkingHoursRules.h"
#include "settings/view/SettingsForm.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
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
    // An unknown value gives index -1, which leaves the menu blank. An end hour of 0 would do
    // that, as the end menu starts at 1.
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
    // The range is set before valueChanged is connected: a new slider stands at 0, and moving it
    // into the range emits the signal, which could otherwise replace the stored duration.
    m_slider->setRange(Rules::shortestDuration, Rules::longestDuration);
    // The steps govern the keyboard and the wheel only. Dragging the handle can stop at any
    // minute, which is why the handler rounds the value before storing it.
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
    // The label shows the stored duration, not the slider's position, so during a drag it moves in
    // whole steps.
    const qint64 value = m_settings.reminderDurationMinutes();
    m_value->setText(minutes(value));
    // Without the blocker, setValue would run the valueChanged handler, and a stored duration that
    // is not a whole step would be rounded and saved merely by being shown.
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
    // Starts run from 0 to 23 and ends from 1 to 24, so every start has a later end to go with it:
    // 23 can still be paired with 24, and 0 to 24 covers the whole day.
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

    // activated is emitted for a choice by the user, not for the index set by refresh.
    // Rules::startHour is given the chosen hour together with the current end and may return a
    // different hour. The explicit refresh then puts the menu on the stored hour, even if the
    // setter signals no change.
    connect(m_start, &QComboBox::activated, this, [this](int index) {
        m_settings.setWorkdayStartHour(Rules::startHour(m_start->itemData(index).toLongLong(), m_settings.workdayEndHour()));
        refresh();
    });
    // The same in the other direction: the chosen end is checked against the stored start, and the
    // start itself is left alone.
    connect(m_end, &QComboBox::activated, this, [this](int index) {
        m_settings.setWorkdayEndHour(Rules::endHour(m_end->itemData(index).toLongLong(), m_settings.workdayStartHour()));
        refresh();
    });
    // Needs no rule, since the menu offers nothing but Rules::bufferChoices().
    connect(m_buffer, &QComboBox::activated, this,
            [this](int index) { m_settings.setAutoScheduleBufferMinutes(m_buffer->itemData(index).toLongLong()); });
    // The list compiles only while all the signals have the same type; one with other parameters
    // needs its own connect.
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

// The date field starts at today and is not touched by refresh, so a date being chosen survives
// changes to the settings. m_rows is created without a parent and gets one when it is added to the
// column.
WeekendsSection::WeekendsSection(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings),
      m_weekends(new QCheckBox(localized(u"Не планировать на выходные (СБ/ВС)", u"Don’t schedule on weekends (Sat/Sun)"), this)),
      m_rows(new QVBoxLayout()), m_date(new QDateEdit(QDate::currentDate(), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_weekends->setObjectName(u"settings.planning.weekends"_s);
    // toggled is also emitted when the box is set from code, so refresh has to block it.
    connect(m_weekends, &QCheckBox::toggled, this, [this](bool skip) { m_settings.setSkipWeekends(skip); });
    column->addWidget(m_weekends);
    column->addWidget(settingsNote(localized(u"Эта сборка не загружает государственные праздники из сети. Используйте "
                                             u"выходные и свои даты-исключения ниже.",
                                             u"This build doesn't download public holidays. Use weekends and custom days "
                                             u"off below."),
                                   this));
    column->addWidget(new ShellLabel(localized(u"Свои даты-исключения", u"Custom days off"), 12, QFont::Medium, 1.0, this));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    column->addLayout(m_rows);
    auto *add = new QHBoxLayout();
    m_date->setObjectName(u"settings.planning.dayOffDate"_s);
    m_date->setCalendarPopup(true);
    add->addWidget(m_date);
    auto *adding = new QPushButton(localized(u"Добавить дату", u"Add date"), this);
    adding->setObjectName(u"settings.planning.addDayOff"_s);
    connect(adding, &QPushButton::clicked, this, [this] {
        // The day of the chosen date, keyed as the scheduler compares days.
        const Date day = Date::fromDateTime(m_date->date().startOfDay());
        // The set is read, changed and stored as a whole. Adding a day that is already there
        // leaves it as it was, and the new row appears through customHolidaysChanged rather than
        // being added here.
        QSet<QString> days = m_settings.customHolidays();
        days.insert(AppSettings::dayKey(day));
        m_settings.setCustomHolidays(days);
    });
    add->addWidget(adding);
    add->addStretch(1);
    column->addLayout(add);
    connect(&m_settings, &AppSettings::skipWeekendsChanged, this, &WeekendsSection::refresh);
    connect(&m_settings, &AppSettings::customHolidaysChanged, this, &WeekendsSection::refresh);
    refresh();
}

// Turns a stored key into a readable date. A key that is not a real date, such as "2025-02-30", is
// returned unchanged, so its row still appears and can be removed.
QString WeekendsSection::dayTitle(const QString &key)
{
    const QDate day = QDate::fromString(key, u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return key;
    return DateFormatter::fromSkeleton(u"EEEdMMMMy"_s, localizedLocale()).format(Date::fromDateTime(day.startOfDay()));
}

void WeekendsSection::refresh()
{
    {
        const QSignalBlocker quiet(m_weekends);
        m_weekends->setChecked(m_settings.skipWeekends());
    }
    // The old rows are deleted later, not now, because the click on one of their remove buttons
    // may be what led here.
    if (m_days) {
        m_days->hide();
        m_days->deleteLater();
    }
    m_days = new QWidget(this);
    auto *rows = new QVBoxLayout(m_days);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // A QSet has no fixed order. Sorting the keys as text also sorts them by date, because year,
    // month and day come in that order with leading zeros: "2025-02-10" comes before "2025-11-03".
    QStringList keys = m_settings.customHolidays().values();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        auto *row = new QHBoxLayout();
        // Every widget of a row is a child of m_days, so deleting m_days clears all the rows at
        // once.
        auto *symbol = new SymbolView(u"calendar.badge.minus"_s, 11, m_days);
        symbol->setTone(SymbolView::Tone::Secondary);
        row->addWidget(symbol);
        auto *title = new ShellLabel(dayTitle(key), 13, QFont::Normal, 1.0, m_days);
        title->setObjectName(u"settings.planning.dayOff."_s + key);
        row->addWidget(title);
        row->addStretch(1);
        auto *remove = new QPushButton(m_days);
        remove->setObjectName(u"settings.planning.removeDayOff."_s + key);
        remove->setFlat(true);
        remove->setIcon(QIcon(SymbolIcon::pixmap(u"xmark.circle.fill"_s, QSize(14, 14), devicePixelRatioF(),
                                                 ShellColors::secondaryText(palette()))));
        remove->setAccessibleName(localized(u"Удалить", u"Remove"));
        // The key is copied into the handler, as the sorted list is gone once refresh returns. The
        // set is read again at the click, so days added in the meantime are kept.
        connect(remove, &QPushButton::clicked, this, [this, key] {
            QSet<QString> days = m_settings.customHolidays();
            days.remove(key);
            m_settings.setCustomHolidays(days);
        });
        row->addWidget(remove);
        rows->addLayout(row);
    }
    m_rows->addWidget(m_days);
    // A child created after its parent was shown starts out hidden; this shows the new rows at
    // once rather than when the event loop next runs.
    m_days->show();
}

} // namespace talvor
