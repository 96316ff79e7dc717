/*
 * Shows and edits when the form's copy takes place, along with availability, alert, travel time
 * and repeat rule. A change in a control goes to the InspectorForm first and is then announced by
 * edited, which carries the field being typed in, or null for a choice. refresh runs the other
 * way: it blocks the controls' signals, reads the copy and fills in what differs. Fields that
 * belong to events are built for reminders too but hidden, so refresh can set them without asking;
 * the repeat section alone is left out, and a note stands in its place.
 */
#include "calendar/editors/view/TimeSection.h"

#include "calendar/editors/session/InspectorForm.h"
#include "calendar/editors/view/InspectorStyle.h"
#include "calendar/editors/view/RepeatSection.h"
#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvor {
namespace {

// Each row carries its minutes as item data; a choice without minutes carries an invalid QVariant,
// which keeps "none" apart from 0 minutes.
QComboBox *choicePicker(const QList<InspectorForm::Choice> &choices, const QString &objectName, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(objectName);
    for (const InspectorForm::Choice &choice : choices)
        picker->addItem(choice.label, choice.minutes ? QVariant(*choice.minutes) : QVariant());
    return picker;
}

void selectMinutes(QComboBox &picker, std::optional<int> minutes)
{
    // A stored value that is no choice stays unchanged and matches no row.
    int found = -1;
    for (int row = 0; row < picker.count(); ++row) {
        const QVariant data = picker.itemData(row);
        // A row without data matches a missing value, and a row with data matches equal minutes.
        // With rows none, 0 and 15, a stored 15 selects the third, a missing value the first, and
        // 20 selects nothing.
        if (data.isValid() ? (minutes && data.toInt() == *minutes) : !minutes)
            found = row;
    }
    picker.setCurrentIndex(found);
}

// The reverse of selectMinutes: an invalid QVariant becomes a missing value again, so choosing
// "none" does not store 0.
std::optional<int> pickedMinutes(const QComboBox &picker, int row)
{
    const QVariant data = picker.itemData(row);
    return data.isValid() ? std::optional(data.toInt()) : std::nullopt;
}

// A row of the time column: a symbol, a label and the control.
QWidget *labelledRow(const QString &symbol, const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!symbol.isEmpty()) {
        auto *icon = new SymbolView(symbol, 12, row);
        icon->setTone(SymbolView::Tone::Secondary);
        icon->setFixedWidth(16);
        layout->addWidget(icon);
    }
    auto *text = new ShellLabel(label, 12, QFont::Normal, ShellLabel::secondary, row);
    text->setMinimumWidth(symbol.isEmpty() ? 60 : 78);
    layout->addWidget(text);
    // The controls are created on the section and move into the row here, so that hiding the row
    // hides its symbol, label and control together.
    control->setParent(row);
    layout->addWidget(control, 1);
    return row;
}

} // namespace

TimeSection::TimeSection(InspectorForm &form, QWidget *parent) : QWidget(parent), m_form(form)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const bool eventFields = m_form.showsEventFields();

    m_allDay = new QCheckBox(localized(u"Весь день", u"All-day"), this);
    m_allDay->setObjectName(u"inspector.allDay"_qs);
    m_allDay->setIcon(SymbolIcon::icon(u"sun.max"_qs, ShellColors::secondaryText(palette())));
    InspectorStyle::setPixelSize(*m_allDay, 12);
    m_allDay->setVisible(eventFields);
    // toggled also fires for setChecked, which is why refresh blocks this box before setting it.
    connect(m_allDay, &QCheckBox::toggled, this, [this](bool on) {
        m_form.setAllDay(on);
        Q_EMIT edited(nullptr);
    });
    column->addWidget(m_allDay);

    auto *times = new QVBoxLayout;
    times->setSpacing(8);
    m_start = new QDateTimeEdit(this);
    m_start->setObjectName(u"inspector.start"_qs);
    m_end = new QDateTimeEdit(this);
    m_end->setObjectName(u"inspector.end"_qs);
    for (QDateTimeEdit *edit : {m_start, m_end}) {
        edit->setLocale(InspectorStyle::fieldLocale());
        edit->setCalendarPopup(true);
        InspectorStyle::setPixelSize(*edit, 12);
    }
    // The signal names the field it came from, so a refresh in answer skips that field and can
    // still update the other one, such as an end that follows the start.
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        m_form.setStart(Date::fromDateTime(value));
        Q_EMIT edited(m_start);
    });
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        m_form.setEnd(Date::fromDateTime(value));
        Q_EMIT edited(m_end);
    });
    times->addWidget(labelledRow(QString(), localized(u"Начало", u"Start"), m_start, this));
    times->addWidget(labelledRow(QString(), localized(u"Конец", u"End"), m_end, this));
    column->addLayout(times);

    m_availability = new QComboBox(this);
    m_availability->setObjectName(u"inspector.availability"_qs);
    m_availability->addItem(localized(u"Занят", u"Busy"), int(Availability::Busy));
    m_availability->addItem(localized(u"Свободен", u"Free"), int(Availability::Free));
    // activated reports the user's choice and stays silent when refresh sets the index.
    connect(m_availability, &QComboBox::activated, this, [this](int row) {
        m_form.setAvailability(Availability(m_availability->itemData(row).toInt()));
        Q_EMIT edited(nullptr);
    });
    QWidget *availability =
        labelledRow(u"circle.lefthalf.filled"_qs, localized(u"Статус", u"Availability"), m_availability, this);
    // Hides the whole row, label included, for a reminder.
    availability->setVisible(eventFields);
    column->addWidget(availability);

    m_alert = choicePicker(InspectorForm::alertChoices(), u"inspector.alert"_qs, this);
    connect(m_alert, &QComboBox::activated, this, [this](int row) {
        m_form.setAlertMinutes(pickedMinutes(*m_alert, row));
        Q_EMIT edited(nullptr);
    });
    column->addWidget(labelledRow(u"bell"_qs, localized(u"Напоминание", u"Alert"), m_alert, this));

    m_travel = choicePicker(InspectorForm::travelChoices(), u"inspector.travel"_qs, this);
    connect(m_travel, &QComboBox::activated, this, [this](int row) {
        m_form.setTravelMinutes(pickedMinutes(*m_travel, row));
        Q_EMIT edited(nullptr);
    });
    QWidget *travel = labelledRow(u"car"_qs, localized(u"В пути", u"Travel"), m_travel, this);
    travel->setVisible(eventFields);
    column->addWidget(travel);

    // For a reminder m_repeat stays null, and refresh checks for that.
    if (eventFields) {
        m_repeat = new RepeatSection(m_form, this);
        // Signal to signal: the widget that the repeat section names is passed on unchanged, so
        // its interval field gets the same protection while the user types.
        connect(m_repeat, &RepeatSection::edited, this, &TimeSection::edited);
        column->addWidget(m_repeat);
    } else {
        auto *note = new ShellLabel(localized(u"Конец напоминания хранится только в Talvor",
                                              u"The reminder's end time is stored only in Talvor"),
                                    11, QFont::Normal, ShellLabel::secondary, this);
        note->setObjectName(u"inspector.reminderNote"_qs);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    column->addStretch(1);
}

void TimeSection::refresh(const QWidget *editing)
{
    // The blockers live until the end of the function. Without them each setter below could report
    // its value as an edit and write it back to the form, possibly while the other fields still
    // show old values.
    const QSignalBlocker allDay(m_allDay), start(m_start), end(m_end), availability(m_availability),
        alert(m_alert), travel(m_travel);
    const EditTarget &copy = m_form.target();
    m_allDay->setChecked(copy.isAllDay);
    // A field is set only where it shows something else, and never while the user edits it:
    // setting it would drop the section and the digits being typed.
    const QString format = DateTexts::fieldPattern(InspectorStyle::fieldLocale(), !copy.isAllDay);
    // Both fields follow the all-day flag: the pattern leaves out the time when it is set. The
    // field being edited keeps its pattern until a refresh that does not name it.
    for (QDateTimeEdit *edit : {m_start, m_end}) {
        if (edit != editing && edit->displayFormat() != format)
            edit->setDisplayFormat(format);
    }
    const QDateTime shownStart = InspectorStyle::shownDateTime(copy.start);
    if (m_start != editing && m_start->dateTime() != shownStart)
        m_start->setDateTime(shownStart);
    // While the end is being typed, its minimum is left alone as well, since raising the minimum
    // can change the value in the field.
    if (m_end != editing) {
        // The minimum is set before the value, and the value is compared afterwards, because a new
        // minimum may already have moved it. If 10:00–11:00 becomes 12:00–13:00, the minimum lifts
        // the end field to 12:00, which differs from 13:00 and is then set. In the other
        // direction, an old minimum would hold back an earlier end.
        if (m_end->minimumDateTime() != shownStart)
            m_end->setMinimumDateTime(shownStart);
        const QDateTime shownEnd = InspectorStyle::shownDateTime(m_form.shownEnd());
        if (m_end->dateTime() != shownEnd)
            m_end->setDateTime(shownEnd);
    }
    m_availability->setCurrentIndex(m_availability->findData(int(copy.availability)));
    // An alert or travel time that is not among the choices shows an empty menu, and the copy
    // keeps its value until the user picks a row.
    selectMinutes(*m_alert, copy.alertMinutes);
    selectMinutes(*m_travel, copy.travelMinutes);
    // The repeat section blocks its own signals, and gets the edited widget because it may be its
    // interval field.
    if (m_repeat)
        m_repeat->refresh(editing);
}

} // namespace talvor
