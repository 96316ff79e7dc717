/*
 * Puts a QuickTaskDraft on screen as a small form: title, list, optional due date and a status
 * line. The draft holds the values; user input goes to its setters, and its changed signal runs
 * refresh, which copies the state back into the widgets. Some widgets also signal when set from
 * code, so m_refreshing is raised during that copy to keep values from returning to the draft.
 * fillLists rebuilds the list choices and must be followed by refresh, which restores the chosen
 * one.
 */
#include "capture/view/QuickTaskEntryView.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <tuple>

namespace talvor {

// Keeps a reference to `draft`, which must outlive the view, and its own copy of the `lists`
// function, which is called again on each showing.
QuickTaskEntryView::QuickTaskEntryView(QuickTaskDraft &draft, WritableLists lists, QWidget *parent)
    : QWidget(parent), m_draft(draft), m_lists(std::move(lists))
{
    setObjectName(QStringLiteral("capture.quickTask"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("capture.quickTask.field"));
    m_field->setPlaceholderText(localized(u"Новая задача", u"New task"));
    first->addWidget(m_field, 1);
    m_add = new SymbolButton(QStringLiteral("plus.circle.fill"), 18, this);
    m_add->setObjectName(QStringLiteral("capture.quickTask.add"));
    m_add->setToolTip(localized(u"Добавить задачу", u"Add task"));
    m_add->setAccessibleName(m_add->toolTip());
    m_add->setTint([](const QPalette &palette) { return ShellColors::accent(palette); });
    first->addWidget(m_add);
    auto *spinner = new QProgressBar(this);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(18, 6);
    m_spinner = spinner;
    first->addWidget(m_spinner);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("capture.quickTask.list"));
    m_list->setAccessibleName(localized(u"Список", u"List"));
    m_hasDue = new QCheckBox(localized(u"Срок", u"Due date"), this);
    m_hasDue->setObjectName(QStringLiteral("capture.quickTask.hasDue"));
    QFont caption = m_list->font();
    caption.setPixelSize(11);
    m_list->setFont(caption);
    m_hasDue->setFont(caption);
    second->addWidget(m_list, 1);
    second->addWidget(m_hasDue);
    column->addLayout(second);

    m_due = new QDateTimeEdit(this);
    m_due->setObjectName(QStringLiteral("capture.quickTask.due"));
    m_due->setAccessibleName(localized(u"Срок", u"Due date"));
    m_due->setCalendarPopup(true);
    column->addWidget(m_due, 0, Qt::AlignLeft);

    m_status = new ShellLabel(QString(), 11, QFont::Normal, ShellLabel::secondary, this);
    m_status->setObjectName(QStringLiteral("capture.quickTask.status"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // The result is dropped on purpose: success or failure reaches the user through the draft's
    // message and failed state, which refresh displays. Return and the plus button share this one
    // action.
    const auto save = [this] { std::ignore = m_draft.save(); };
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_draft.setTitle(text); });
    connect(m_field, &QLineEdit::returnPressed, this, save);
    connect(m_add, &QAbstractButton::clicked, this, save);
    // activated fires for the user's choice alone, so unlike the check box and date field below it
    // needs no m_refreshing guard.
    connect(m_list, &QComboBox::activated, this,
            [this](int index) { m_draft.setCalendarID(m_list->itemData(index).toString()); });
    // toggled also fires when refresh calls setChecked; the guard lets only the user's own change
    // through.
    connect(m_hasDue, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_draft.setHasDueDate(on);
    });
    // Same guard as above: refresh sets the date in code, and the editor's version of it must not
    // overwrite the draft's.
    connect(m_due, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing)
            m_draft.setDueDate(Date::fromDateTime(value));
    });
    connect(&m_draft, &QuickTaskDraft::changed, this, &QuickTaskEntryView::refresh);
    fillLists();
    refresh();
}

// Runs on each showing, because access and the available lists may have changed while the form was
// hidden. Access is refreshed first, then the choices are read, then the draft's selection is
// applied to them.
void QuickTaskEntryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_draft.refreshAccess();
    fillLists();
    refresh();
    m_field->setFocus(Qt::OtherFocusReason);
}

// Refills the combo box, which loses its selection; call refresh afterwards. The flag is a plain
// bool, not a counter, so calling this from inside refresh would lower it too early.
void QuickTaskEntryView::fillLists()
{
    m_refreshing = true;
    m_list->clear();
    // The default entry carries an empty string as its data, and picking it hands that to
    // setCalendarID. An empty `lists` function leaves this as the sole choice.
    m_list->addItem(localized(u"По умолчанию", u"Default"), QString());
    const QList<StoreCalendar> lists = m_lists ? m_lists() : QList<StoreCalendar>();
    for (const StoreCalendar &list : lists)
        m_list->addItem(list.title, list.identifier);
    m_refreshing = false;
}

// Copies the draft's whole state into the widgets. It may run at any time, since setting an
// unchanged value does no harm.
void QuickTaskEntryView::refresh()
{
    m_refreshing = true;
    const bool saving = m_draft.isSaving();
    // Writing identical text would move the cursor to the end while the user types in the middle
    // of the title.
    if (m_field->text() != m_draft.title())
        m_field->setText(m_draft.title());
    // The button and the spinner take turns in the same place: one is hidden whenever the other
    // shows.
    m_add->setVisible(!saving);
    m_add->setEnabled(m_draft.canSave());
    m_spinner->setVisible(saving);
    // A list no longer offered stays chosen and shows no item.
    m_list->setCurrentIndex(m_list->findData(m_draft.calendarID()));
    m_hasDue->setChecked(m_draft.hasDueDate());
    const QLocale locale = localizedLocale();
    m_due->setLocale(locale);
    m_due->setDisplayFormat(DateTexts::fieldPattern(locale, true));
    // Shown in local time; the dateTimeChanged handler converts the user's edits back through
    // Date::fromDateTime. The value is set even while the field is hidden, so it is right when the
    // box is ticked.
    m_due->setDateTime(m_draft.dueDate().toDateTime().toLocalTime());
    m_due->setVisible(m_draft.hasDueDate());
    const std::optional<QString> &message = m_draft.message();
    m_status->setVisible(message.has_value());
    m_status->setText(message.value_or(QString()));
    // Both branches set colour and opacity, so the red of an earlier failure does not linger on
    // the next message.
    if (m_draft.failed()) {
        m_status->setBaseColor(ShellColors::red);
        m_status->setOpacity(1.0);
    } else {
        m_status->setBaseColor(QColor());
        m_status->setOpacity(ShellLabel::secondary);
    }
    // Input is locked during a save so the draft cannot be edited under it. The casts give the
    // braced list one element type, which the loop needs.
    for (QWidget *part : {static_cast<QWidget *>(m_field), static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_hasDue),
                          static_cast<QWidget *>(m_due)})
        part->setEnabled(!saving);
    // Lowered last, after all the setters that can signal; an early return added above would leave
    // the form ignoring the check box and date field.
    m_refreshing = false;
}

} // namespace talvor
