/*
 * Builds the form and runs its single asynchronous creation. Edits to the title refresh the Create
 * button, while that button and Return both lead to create(), which gathers the title, the list's
 * identifier and the due date and hands them to the host's callback. m_saving links the two paths:
 * it blocks a second run and keeps the button disabled until the host answers. A failed creation
 * unlocks the form with its input intact, and a successful one calls the close callback.
 */
#include "reminders/sidebar/view/NewReminderSheet.h"

#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "platform/eventstore/CalendarQColor.h"
#include "toolkit/ShellLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvor {
namespace {

QIcon swatch(const QColor &color)
{
    QPixmap dot(8, 8);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // An invalid colour falls back to orange, so the dot is still drawn.
    painter.setBrush(color.isValid() ? color : QColor(255, 149, 0));
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return QIcon(dot);
}


} // namespace

NewReminderSheet::NewReminderSheet(QList<StoreCalendar> lists, Create onCreate, std::function<void()> onClose,
                                   QWidget *parent)
    : QWidget(parent), m_lists(std::move(lists)), m_onCreate(std::move(onCreate)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("newReminderSheet"));
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(new ShellLabel(localized(u"Новое напоминание", u"New reminder"), 15, QFont::DemiBold, 1.0, this));

    m_title = new QLineEdit(this);
    m_title->setPlaceholderText(localized(u"Название", u"Title"));
    // Whoever focuses the sheet (the modal that opens it) puts the cursor in the title.
    setFocusProxy(m_title);
    column->addWidget(m_title);
    connect(m_title, &QLineEdit::textChanged, this, &NewReminderSheet::refreshCreate);
    connect(m_title, &QLineEdit::returnPressed, this, &NewReminderSheet::create);

    auto *form = new QFormLayout;
    m_list = new QComboBox(this);
    for (const StoreCalendar &list : m_lists)
        m_list->addItem(swatch(qColor(list.color)), list.title, list.identifier);
    // The first list is chosen when none was.
    m_list->setCurrentIndex(m_lists.isEmpty() ? -1 : 0);
    form->addRow(localized(u"Список", u"List"), m_list);
    column->addLayout(form);

    m_hasDue = new QCheckBox(localized(u"Срок", u"Due date"), this);
    column->addWidget(m_hasDue);
    m_due = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    m_due->setCalendarPopup(true);
    auto *dueForm = new QFormLayout;
    dueForm->addRow(localized(u"Когда", u"When"), m_due);
    column->addLayout(dueForm);
    m_due->setVisible(false);
    // The form layout's label is a widget of its own, so it has to be hidden and shown along with
    // the field.
    dueForm->labelForField(m_due)->setVisible(false);
    connect(m_hasDue, &QCheckBox::toggled, this, [this, dueForm](bool on) {
        m_due->setVisible(on);
        dueForm->labelForField(m_due)->setVisible(on);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(localized(u"Отмена", u"Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    buttons->addWidget(cancel);
    m_create = new QPushButton(localized(u"Создать", u"Create"), this);
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, &NewReminderSheet::create);
    buttons->addWidget(m_create);
    column->addLayout(buttons);
    // Runs last because it needs m_create; the title is still empty, so the button starts
    // disabled.
    refreshCreate();
}

std::optional<QString> NewReminderSheet::listID() const
{
    // With no lists the combo box has index -1, and the host receives no identifier rather than an
    // empty one.
    if (m_list->currentIndex() < 0)
        return std::nullopt;
    return m_list->currentData().toString();
}

void NewReminderSheet::refreshCreate()
{
    m_create->setEnabled(!m_saving && !trimmedOfSpacesAndTabs(m_title->text()).isEmpty());
}

void NewReminderSheet::create()
{
    // Return reaches this point even while the button is disabled, so the button's state alone
    // would not stop a second creation.
    if (m_saving)
        return;
    m_saving = true;
    refreshCreate();
    const QPointer self(this);
    const std::optional<Date> due =
        m_hasDue->isChecked() ? std::optional(Date::fromDateTime(m_due->dateTime())) : std::nullopt;
    // The lambda captures nothing: its temporary object is gone after this statement, while
    // by-value parameters live in the coroutine's frame across the wait. The callback is copied
    // too, so it outlasts the sheet.
    [](QPointer<NewReminderSheet> self, Create create, QString title, std::optional<QString> listID,
       std::optional<Date> due) -> QCoro::Task<> {
        QCoro::Task<bool> creating = create(std::move(title), std::move(listID), due);
        const bool created = co_await creating;
        // The sheet may have been destroyed during the wait, so no member is touched before this
        // test.
        if (!self)
            co_return;
        if (created) {
            // Saving stays on: nothing more is created from this sheet while it goes away.
            if (self->m_onClose)
                self->m_onClose();
            co_return;
        }
        self->m_saving = false;
        self->refreshCreate();
    }(self, m_onCreate, m_title->text(), listID(), due);
}

} // namespace talvor
