/*
 * Shows one contact as an editable form and keeps it in step with a ContactEditorModel, which
 * holds the fields, the state and the status message. Typing goes from the line edits through
 * takeEdits into the model, and the model's signals bring fields, state and status back to the
 * widgets. Phones and e-mails share one set of functions, told apart by a pointer to member and a
 * ValueRows that remembers the widgets built. The contact is loaded on the first show, not at
 * construction.
 */
#include "contacts/view/ContactEditor.h"

#include "core/LocalizedText.h"
#include "platform/contactstore/ContactLabel.h"
#include "platform/desktop/PlainToolTip.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Known label tokens get a localized word. Any other token is shown as it stands, and a value
// without a label gets an empty text.
QString labelText(const std::optional<QString> &label)
{
    if (!label)
        return {};
    const QString &token = *label;
    if (token == ContactLabel::home)
        return localized(u"дом", u"home");
    if (token == ContactLabel::work)
        return localized(u"работа", u"work");
    if (token == ContactLabel::school)
        return localized(u"учёба", u"school");
    if (token == ContactLabel::other)
        return localized(u"другой", u"other");
    if (token == ContactLabel::mobile)
        return localized(u"мобильный", u"mobile");
    if (token == ContactLabel::main)
        return localized(u"основной", u"main");
    if (token == ContactLabel::homeFax)
        return localized(u"домашний факс", u"home fax");
    if (token == ContactLabel::workFax)
        return localized(u"рабочий факс", u"work fax");
    if (token == ContactLabel::otherFax)
        return localized(u"другой факс", u"other fax");
    if (token == ContactLabel::pager)
        return localized(u"пейджер", u"pager");
    return token;
}

ShellLabel *plainLabel(const QString &text, int pixelSize, QFont::Weight weight = QFont::Normal, qreal opacity = 1.0)
{
    auto *label = new ShellLabel(text, pixelSize, weight, opacity);
    // Labels here can show text from the contact, such as a custom phone label. Plain text keeps
    // characters like "<b>" visible instead of reading them as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QToolButton *symbolButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcon::icon(symbol, ShellColors::secondaryText(parent->palette())));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(help);
    // The button has only an icon, so the help text is also the name that assistive tools read.
    button->setAccessibleName(help);
    return button;
}

} // namespace

ContactEditor::ContactEditor(ContactsService &service, QString contactID, std::function<void()> onChanged,
                             std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_model(service, std::move(contactID), std::move(onChanged))
{
    setObjectName(u"contacts.editor"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    // Without a close function there is no header; the host then offers its own way to close.
    if (onClose)
        layout->addWidget(makeHeader(std::move(onClose)));

    m_pages = new QStackedLayout;
    m_notice = plainLabel({}, 13, QFont::Normal, ShellLabel::secondary);
    m_notice->setObjectName(u"contacts.editor.notice"_s);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    // The order of these two calls fixes the page numbers showState relies on: the notice is 0,
    // the form 1.
    m_pages->addWidget(m_notice);
    m_pages->addWidget(makeForm());
    layout->addLayout(m_pages, 1);

    auto *footer = new QHBoxLayout;
    m_status = plainLabel({}, 12);
    m_status->setObjectName(u"contacts.editor.status"_s);
    m_status->setWordWrap(true);
    footer->addWidget(m_status, 1);
    m_reload = new QPushButton(localized(u"Загрузить заново", u"Reload"), this);
    m_reload->setObjectName(u"contacts.editor.reload"_s);
    footer->addWidget(m_reload);
    m_save = new QPushButton(localized(u"Сохранить", u"Save"), this);
    m_save->setObjectName(u"contacts.editor.save"_s);
    m_save->setDefault(true);
    footer->addWidget(m_save);
    layout->addLayout(footer);

    // What save and reload return is dropped here. The outcome reaches the user through the
    // model's signals connected below.
    connect(m_save, &QPushButton::clicked, this, [this] { std::ignore = m_model.save(); });
    connect(m_reload, &QPushButton::clicked, this, [this] { std::ignore = m_model.reload(); });
    connect(&m_model, &ContactEditorModel::stateChanged, this, &ContactEditor::showState);
    connect(&m_model, &ContactEditorModel::fieldsChanged, this, &ContactEditor::showFields);
    connect(&m_model, &ContactEditorModel::statusChanged, this, &ContactEditor::showStatus);
    // No signal has come yet, so the notice, the buttons and the status are set once by hand. The
    // fields stay empty until the model first reports them.
    showState();
    showStatus();
}

QWidget *ContactEditor::makeHeader(std::function<void()> onClose)
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(plainLabel(localized(u"Изменить контакт", u"Edit contact"), 15, QFont::DemiBold));
    row->addStretch(1);
    QToolButton *close = symbolButton(u"xmark.circle.fill"_s, localized(u"Закрыть", u"Close"), header);
    close->setObjectName(u"contacts.editor.close"_s);
    connect(close, &QToolButton::clicked, this, [action = std::move(onClose)] { action(); });
    row->addWidget(close);
    return header;
}

QWidget *ContactEditor::makeForm()
{
    auto *scroll = new QScrollArea(this);
    // Lets the form follow the width of the scroll area; otherwise it would keep the size its own
    // layout asks for.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    // Where the form's background stands apart from its host's, the fields keep off its edges.
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(14);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // Listens to textEdited, which fires for the user's typing but not for setText. Texts written
    // by showFields therefore do not come back through takeEdits.
    const auto field = [this, form](const QString &label, const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        form->addRow(plainLabel(label, 13), edit);
        connect(edit, &QLineEdit::textEdited, this, &ContactEditor::takeEdits);
        return edit;
    };
    m_givenName = field(localized(u"Имя", u"First name"), u"contacts.editor.givenName"_s);
    m_familyName = field(localized(u"Фамилия", u"Last name"), u"contacts.editor.familyName"_s);
    m_organization = field(localized(u"Компания", u"Company"), u"contacts.editor.organization"_s);
    m_jobTitle = field(localized(u"Должность", u"Job title"), u"contacts.editor.jobTitle"_s);
    column->addLayout(form);
    column->addWidget(makeValueSection(localized(u"Телефоны", u"Phones"), localized(u"Добавить телефон", u"Add phone"),
                                       &ContactFields::phones, m_phones, u"contacts.editor.phone"_s));
    column->addWidget(makeValueSection(localized(u"Эл. почта", u"Email"), localized(u"Добавить адрес", u"Add email"),
                                       &ContactFields::emails, m_emails, u"contacts.editor.email"_s));
    column->addStretch(1);
    // Set only after the content has its layout, since QScrollArea needs the layout in place by
    // then. The scroll area owns the content from here on.
    scroll->setWidget(content);
    return scroll;
}

// Builds the title, the place for the rows and the add button; the rows themselves come later from
// showValues. The add button's handler keeps a reference to `rows`, so it must be a member that
// lives as long as the editor, not a local of the caller.
QWidget *ContactEditor::makeValueSection(const QString &title, const QString &addText,
                                         QList<ContactLabeledValue> ContactFields::*member, ValueRows &rows,
                                         const QString &objectName)
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainLabel(title, 13, QFont::DemiBold));
    // This inner layout holds nothing but value rows, so showValues can empty it without touching
    // the title or the add button.
    rows.layout = new QVBoxLayout;
    rows.layout->setSpacing(6);
    column->addLayout(rows.layout);
    auto *add = new QPushButton(SymbolIcon::icon(u"plus.circle"_s, ShellColors::accent(palette())), addText, section);
    add->setObjectName(objectName + u".add"_s);
    add->setFlat(true);
    connect(add, &QPushButton::clicked, this, [this, member, &rows] {
        // The new value goes through the model instead of straight into the layout. One more value
        // makes the label list longer, so showValues builds the rows anew, and the last field is
        // then the added one: with two phones before, the field at index 2 gets the focus.
        ContactFields fields = m_model.fields();
        (fields.*member).append(ContactLabeledValue{});
        m_model.setFields(fields);
        if (!rows.fields.isEmpty())
            rows.fields.constLast()->setFocus();
    });
    column->addWidget(add, 0, Qt::AlignLeft);
    return section;
}

void ContactEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget is shown again after each hide. Loading just once keeps a later show from starting
    // another read over what the user has typed.
    if (m_started)
        return;
    m_started = true;
    std::ignore = m_model.load();
}

void ContactEditor::showState()
{
    switch (m_model.state()) {
    case ContactEditorModel::State::Loading:
        m_notice->setText(localized(u"Загрузка…", u"Loading…"));
        break;
    case ContactEditorModel::State::NoAccess:
        m_notice->setText(localized(u"Нет доступа к контактам. Разрешите его в настройках Talvor.",
                                    u"No access to contacts. Allow it in the Talvor settings."));
        break;
    case ContactEditorModel::State::Missing:
        m_notice->setText(localized(u"Контакт не найден в контактах.", u"The contact is not in your contacts."));
        break;
    case ContactEditorModel::State::Ready:
        break;
    }
    // In the Ready state the notice keeps its last text, which is out of sight behind the form
    // page.
    m_pages->setCurrentIndex(m_model.state() == ContactEditorModel::State::Ready ? 1 : 0);
    // The footer depends on the state as well: Save and Reload are hidden unless the form is
    // ready.
    showStatus();
}

void ContactEditor::showFields()
{
    const ContactFields &fields = m_model.fields();
    // Setting a text moves the cursor to its end and clears the undo history. Skipping equal texts
    // keeps both intact when the model hands back what was just typed.
    const auto show = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    show(m_givenName, fields.givenName);
    show(m_familyName, fields.familyName);
    show(m_organization, fields.organization);
    show(m_jobTitle, fields.jobTitle);
    showValues(fields.phones, m_phones, &ContactFields::phones, u"contacts.editor.phone"_s);
    showValues(fields.emails, m_emails, &ContactFields::emails, u"contacts.editor.email"_s);
}

void ContactEditor::showValues(const QList<ContactLabeledValue> &values, ValueRows &rows,
                               QList<ContactLabeledValue> ContactFields::*member, const QString &objectName)
{
    // The labels, with their number and order, decide between updating and rebuilding. Typing in a
    // number changes no label, so the widgets stay; removing the first of "mobile" and "home"
    // leaves just "home", so they are built anew. With no values and no rows yet, the lists are
    // equal and nothing happens.
    QList<std::optional<QString>> labels;
    for (const ContactLabeledValue &value : values)
        labels.append(value.label);
    // While the user types, the rows stay and keep the focus.
    if (rows.labels == labels) {
        // Indexing by the values is within range, because rows.fields and rows.labels are always
        // refilled together from one list, so equal labels mean as many fields as values.
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (rows.fields.at(i)->text() != values.at(i).value)
                rows.fields.at(i)->setText(values.at(i).value);
        }
        return;
    }
    // takeAt hands over the layout item but leaves its widget alone, so both are deleted. The
    // field pointers kept in rows.fields dangle after this and are cleared right away.
    while (QLayoutItem *item = rows.layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows.fields.clear();
    rows.labels = labels;
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto *row = new QWidget(rows.layout->parentWidget());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QString labelName = labelText(values.at(i).label);
        ShellLabel *label = plainLabel(labelName, 12, QFont::Normal, ShellLabel::secondary);
        // The width is set first because the shortening below measures against it. A name wider
        // than 88 pixels ends in an ellipsis, and the tooltip has it in full.
        label->setFixedWidth(88);
        label->setText(label->fontMetrics().elidedText(labelName, Qt::ElideRight, label->width()));
        label->setToolTip(plainToolTip(labelName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(label);
        auto *edit = new QLineEdit(values.at(i).value, row);
        // Names follow the position: the first phone's field is "contacts.editor.phone.0" and its
        // button "contacts.editor.phone.0.remove".
        edit->setObjectName(objectName + u'.' + QString::number(i));
        connect(edit, &QLineEdit::textEdited, this, &ContactEditor::takeEdits);
        line->addWidget(edit, 1);
        QToolButton *remove = symbolButton(u"xmark"_s, localized(u"Удалить", u"Remove"), row);
        remove->setObjectName(objectName + u'.' + QString::number(i) + u".remove"_s);
        connect(remove, &QToolButton::clicked, this, [this, member, i] {
            ContactFields fields = m_model.fields();
            // The index is the value's position when the row was built. The check covers a list
            // that has become shorter since then; in that case nothing is removed.
            if (i < (fields.*member).size())
                (fields.*member).removeAt(i);
            m_model.setFields(fields);
        });
        line->addWidget(remove);
        rows.layout->addWidget(row);
        // A child made while its parent is already on screen starts hidden. Showing it here makes
        // the row visible at once, also for the focus the add button sets.
        row->show();
        rows.fields.append(edit);
    }
}

void ContactEditor::showStatus()
{
    const bool ready = m_model.state() == ContactEditorModel::State::Ready;
    m_status->setText(m_model.message());
    // The visible text is styled the same for errors and other messages, so the description tells
    // assistive tools which it is.
    m_status->setAccessibleDescription(m_model.messageIsError() ? localized(u"Ошибка", u"Error") : QString());
    m_save->setVisible(ready);
    // Save waits for a real change and is blocked while a save runs, so a second click cannot
    // start another one.
    m_save->setEnabled(m_model.hasChanges() && !m_model.saving());
    // Reload is offered only when the model reports a conflict.
    m_reload->setVisible(ready && m_model.conflict());
}

void ContactEditor::takeEdits()
{
    // Starts from the model's fields, not from empty ones, so whatever the form does not edit,
    // such as the labels of phones and e-mails, is kept.
    ContactFields fields = m_model.fields();
    fields.givenName = m_givenName->text();
    fields.familyName = m_familyName->text();
    fields.organization = m_organization->text();
    fields.jobTitle = m_jobTitle->text();
    // Stops at the shorter of the two lists, as the rows and the model's values can differ in
    // number for a moment: with two rows and one value, only index 0 is written. The e-mails below
    // follow the same rule.
    for (qsizetype i = 0; i < m_phones.fields.size() && i < fields.phones.size(); ++i)
        fields.phones[i].value = m_phones.fields.at(i)->text();
    for (qsizetype i = 0; i < m_emails.fields.size() && i < fields.emails.size(); ++i)
        fields.emails[i].value = m_emails.fields.at(i)->text();
    m_model.setFields(fields);
}

} // namespace talvor
