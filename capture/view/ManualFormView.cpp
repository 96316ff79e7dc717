/*
 * Shows a QuickAddManualForm and passes the user's input to it, keeping no form values of its own.
 * Controls call the form's setters, the form answers with its changed signal, and refresh then
 * loads the whole view from the form again. The reminder rows and the event rows are both built
 * once, and refresh shows the group that fits the kind. While refresh runs, m_refreshing mutes the
 * handlers of check boxes and date fields, whose signals also fire for values set by code.
 */
#include "capture/view/ManualFormView.h"

#include "capture/view/MinutePicker.h"
#include "core/LocalizedText.h"
#include "toolkit/Divider.h"
#include "toolkit/PillButton.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvor {

namespace {

// A row of a caption and its control, the control taking the free width.
QWidget *labelled(const QString &caption, QWidget *control, QWidget *parent)
{
    // The row becomes the control's parent, which is why callers may create the control without
    // one: from here on it is deleted with the row. The minimum caption width lines up the
    // controls of successive rows as long as the captions fit in 90 pixels.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *label = new ShellLabel(caption, 13, QFont::Normal, 1.0, row);
    label->setMinimumWidth(90);
    layout->addWidget(label);
    control->setParent(row);
    layout->addWidget(control, 1);
    return row;
}

// Margins are zero because these columns are nested: the reminder and event rows then start at the
// same left edge as the title and the buttons.
QVBoxLayout *rows(QWidget *host)
{
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return column;
}

} // namespace

ManualFormView::ManualFormView(QuickAddManualForm &form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("capture.manual"));
    QVBoxLayout *column = rows(this);
    column->addWidget(new Divider(Qt::Horizontal, 0.12, this));
    column->addWidget(new ShellLabel(localized(u"Или вручную", u"Or manually"), 11, QFont::Normal, ShellLabel::secondary, this));

    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(4);
    m_reminder = new PillButton(localized(u"Напоминание", u"Reminder"), this);
    m_reminder->setObjectName(QStringLiteral("capture.manual.reminder"));
    m_event = new PillButton(localized(u"Событие", u"Event"), this);
    m_event->setObjectName(QStringLiteral("capture.manual.event"));
    kinds->addWidget(m_reminder);
    kinds->addWidget(m_event);
    kinds->addStretch();
    column->addLayout(kinds);
    // The pills only tell the form; which one looks selected is settled in refresh from the form's
    // kind.
    connect(m_reminder, &QAbstractButton::clicked, this, [this] { m_form.setKind(DraftKind::Reminder); });
    connect(m_event, &QAbstractButton::clicked, this, [this] { m_form.setKind(DraftKind::Event); });

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("capture.manual.title"));
    m_title->setPlaceholderText(localized(u"Название", u"Title"));
    column->addWidget(m_title);
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) { m_form.setTitle(text); });
    // Return adds, as the palette's default action.
    connect(m_title, &QLineEdit::returnPressed, this, [this] { m_form.add(); });

    m_reminderRows = new QWidget(this);
    QVBoxLayout *reminderColumn = rows(m_reminderRows);
    m_list = new QComboBox;
    m_list->setObjectName(QStringLiteral("capture.manual.list"));
    reminderColumn->addWidget(labelled(localized(u"Список", u"List"), m_list, m_reminderRows));
    m_hasDue = new QCheckBox(localized(u"Срок", u"Due"), m_reminderRows);
    m_hasDue->setObjectName(QStringLiteral("capture.manual.hasDue"));
    reminderColumn->addWidget(m_hasDue);
    m_due = minutePicker(QLocale().dateTimeFormat(QLocale::ShortFormat), m_reminderRows);
    m_due->setObjectName(QStringLiteral("capture.manual.due"));
    reminderColumn->addWidget(m_due, 0, Qt::AlignLeft);
    column->addWidget(m_reminderRows);
    // activated fires when the user picks an item, not when code changes the index, so the combo
    // box handlers need no m_refreshing check.
    connect(m_list, &QComboBox::activated, this,
            [this](int index) { m_form.setListID(m_list->itemData(index).toString()); });
    // toggled also fires for setChecked, so without the check a refresh would send the form's own
    // value back to it as though the user had entered it.
    connect(m_hasDue, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_form.setHasDue(on);
    });
    connect(m_due, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing)
            m_form.setDue(Date::fromDateTime(value));
    });

    m_eventRows = new QWidget(this);
    QVBoxLayout *eventColumn = rows(m_eventRows);
    m_calendar = new QComboBox;
    m_calendar->setObjectName(QStringLiteral("capture.manual.calendar"));
    eventColumn->addWidget(labelled(localized(u"Календарь", u"Calendar"), m_calendar, m_eventRows));
    m_allDay = new QCheckBox(localized(u"Весь день", u"All-day"), m_eventRows);
    m_allDay->setObjectName(QStringLiteral("capture.manual.allDay"));
    eventColumn->addWidget(m_allDay);

    m_findRow = new QWidget(m_eventRows);
    auto *find = new QHBoxLayout(m_findRow);
    find->setContentsMargins(0, 0, 0, 0);
    find->setSpacing(6);
    auto *wand = new SymbolView(QStringLiteral("wand.and.stars"), 12, m_findRow);
    wand->setTone(SymbolView::Tone::Secondary);
    find->addWidget(wand);
    m_minutes = new QComboBox(m_findRow);
    m_minutes->setObjectName(QStringLiteral("capture.manual.minutes"));
    m_minutes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each item carries its length in minutes as data. The handler and refresh go by that data, so
    // neither depends on the label's wording or the item's position.
    for (const qint64 minutes : slotLengthChoices())
        m_minutes->addItem(slotLengthLabel(minutes), minutes);
    find->addWidget(m_minutes);
    m_earliest = new QComboBox(m_findRow);
    m_earliest->setObjectName(QStringLiteral("capture.manual.earliest"));
    m_earliest->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The enum is stored as an int, and refresh has to search with the same cast for findData to
    // match. The availability box works the same way.
    for (const EarliestDay earliest : allEarliestDays())
        m_earliest->addItem(earliestDayLabel(earliest), int(earliest));
    find->addWidget(m_earliest);
    m_find = new QPushButton(m_findRow);
    m_find->setObjectName(QStringLiteral("capture.manual.find"));
    // An auto-default button becomes the dialog's default while it has focus. Find and Cancel turn
    // this off so that Add keeps that role.
    m_find->setAutoDefault(false);
    QFont findFont = m_find->font();
    findFont.setPixelSize(12);
    findFont.setWeight(QFont::Medium);
    m_find->setFont(findFont);
    find->addWidget(m_find);
    find->addStretch();
    m_noSlot = new ShellLabel(localized(u"Нет окна", u"No slot"), 11, QFont::Normal, 1.0, m_findRow);
    m_noSlot->setObjectName(QStringLiteral("capture.manual.noSlot"));
    m_noSlot->setBaseColor(ShellColors::red);
    find->addWidget(m_noSlot);
    eventColumn->addWidget(m_findRow);
    connect(m_minutes, &QComboBox::activated, this,
            [this](int index) { m_form.setFindMinutes(m_minutes->itemData(index).toLongLong()); });
    connect(m_earliest, &QComboBox::activated, this,
            [this](int index) { m_form.setEarliest(EarliestDay(m_earliest->itemData(index).toInt())); });
    connect(m_find, &QAbstractButton::clicked, this, [this] { m_form.findTime(); });

    // Created without a parent because labelled hands it to its row.
    m_start = minutePicker(QLocale().dateTimeFormat(QLocale::ShortFormat), nullptr);
    m_start->setObjectName(QStringLiteral("capture.manual.start"));
    eventColumn->addWidget(labelled(localized(u"Начало", u"Start"), m_start, m_eventRows));
    m_end = minutePicker(QLocale().dateTimeFormat(QLocale::ShortFormat), nullptr);
    m_end->setObjectName(QStringLiteral("capture.manual.end"));
    eventColumn->addWidget(labelled(localized(u"Конец", u"End"), m_end, m_eventRows));
    m_availability = new QComboBox;
    m_availability->setObjectName(QStringLiteral("capture.manual.availability"));
    m_availability->addItem(localized(u"Занят", u"Busy"), int(Availability::Busy));
    m_availability->addItem(localized(u"Свободен", u"Free"), int(Availability::Free));
    eventColumn->addWidget(labelled(localized(u"Статус", u"Availability"), m_availability, m_eventRows));
    column->addWidget(m_eventRows);
    connect(m_calendar, &QComboBox::activated, this,
            [this](int index) { m_form.setCalendarID(m_calendar->itemData(index).toString()); });
    connect(m_allDay, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_form.setAllDay(on);
    });
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing)
            m_form.setStart(Date::fromDateTime(value));
    });
    // When setEnd returns false, the field may show a time the form doesn't hold, so refresh puts
    // the form's own end back. During a refresh the first condition already stops the call to
    // setEnd.
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing && !m_form.setEnd(Date::fromDateTime(value)))
            refresh();
    });
    connect(m_availability, &QComboBox::activated, this,
            [this](int index) { m_form.setAvailability(Availability(m_availability->itemData(index).toInt())); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(localized(u"Отмена", u"Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("capture.manual.cancel"));
    m_cancel->setAutoDefault(false);
    m_add = new QPushButton(localized(u"Добавить", u"Add"), this);
    m_add->setObjectName(QStringLiteral("capture.manual.add"));
    m_add->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_form.cancel(); });
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_form.add(); });

    // Connected and run last, since refresh reads widget pointers from every part of the form
    // built above.
    connect(&m_form, &QuickAddManualForm::changed, this, &ManualFormView::refresh);
    refresh();
}

// Rebuilds the items and then finds the chosen one again by its identifier, as positions may have
// shifted: with identifiers a, b, c and b chosen, the index becomes 1. Setting -1 explicitly
// matters when nothing is chosen, because Qt selects the first item added to an empty box by
// itself. None of this emits activated, so the form's choice stays untouched.
void ManualFormView::fillCalendars(QComboBox *box, DraftKind kind, const std::optional<QString> &chosen)
{
    box->clear();
    for (const StoreCalendar &calendar : m_form.offered(kind))
        box->addItem(calendar.title, calendar.identifier);
    // A choice no longer offered shows no item.
    box->setCurrentIndex(chosen ? box->findData(*chosen) : -1);
}

void ManualFormView::refresh()
{
    m_refreshing = true;
    const bool isEvent = m_form.kind() == DraftKind::Event;
    m_reminder->setSelected(!isEvent);
    m_event->setSelected(isEvent);
    // Rewriting the same text would move the cursor to the end while the user is typing in the
    // middle.
    if (m_title->text() != m_form.title())
        m_title->setText(m_form.title());

    m_reminderRows->setVisible(!isEvent);
    m_eventRows->setVisible(isEvent);
    // Only the box of the visible kind is refilled; the other is brought up to date by the refresh
    // that shows it.
    if (isEvent)
        fillCalendars(m_calendar, DraftKind::Event, m_form.calendarID());
    else
        fillCalendars(m_list, DraftKind::Reminder, m_form.listID());
    // The due date is loaded even while its field is hidden, so ticking the box reveals the form's
    // value and not a stale one.
    m_hasDue->setChecked(m_form.hasDue());
    m_due->setVisible(m_form.hasDue());
    m_due->setDateTime(pickerDateTime(m_form.due()));

    const bool allDay = m_form.isAllDay();
    m_allDay->setChecked(allDay);
    // Searching for a free slot concerns a time of day, so the row disappears for an all-day
    // event.
    m_findRow->setVisible(!allDay);
    m_minutes->setCurrentIndex(m_minutes->findData(m_form.findMinutes()));
    m_earliest->setCurrentIndex(m_earliest->findData(int(m_form.earliest())));
    // A running search changes the caption and disables the button, which keeps a second click
    // from starting another search.
    m_find->setText(m_form.isFinding() ? localized(u"Ищу…", u"Finding…") : localized(u"Найти время", u"Find a time"));
    m_find->setEnabled(!m_form.isFinding());
    m_noSlot->setVisible(m_form.noSlotFound());
    // An all-day event shows dates alone. The format is set on every refresh because the all-day
    // box can switch it in either direction.
    const QString format = allDay ? QLocale().dateFormat(QLocale::ShortFormat)
                                  : withoutSeconds(QLocale().dateTimeFormat(QLocale::ShortFormat));
    for (QDateTimeEdit *edit : {m_start, m_end})
        edit->setDisplayFormat(format);
    m_start->setDateTime(pickerDateTime(m_form.start()));
    // The minimum has to be set before the end, because Qt clamps a value to the range in force.
    // If the event moves from 14:00–15:00 to 10:00–11:00, an end of 11:00 set against the old
    // minimum would turn into 14:00. Raising the minimum can itself push the old end forward and
    // emit dateTimeChanged, which m_refreshing keeps away from the form.
    m_end->setMinimumDateTime(pickerDateTime(m_form.start()));
    m_end->setDateTime(pickerDateTime(m_form.end()));
    m_availability->setCurrentIndex(m_availability->findData(int(m_form.availability())));

    // Cancel is blocked while an add is under way; whether Add is available is left to the form's
    // canAdd.
    const bool adding = m_form.isAdding();
    m_cancel->setEnabled(!adding);
    m_add->setEnabled(m_form.canAdd());
    // Lowered only after the last field is loaded, as each assignment above may still emit a
    // change signal.
    m_refreshing = false;
}

} // namespace talvor
