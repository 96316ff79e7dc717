/*
 * Lays out an emoji field, a name field and two buttons, and passes the outcome to the canvas
 * model. An empty name in the given tag picks the wording for a new category, otherwise the form
 * reads as a rename. The constructor wires the fields so that Save follows the name and the emoji
 * is cut back during typing; showing the form then moves the focus to the name.
 */
#include "people/view/FamiliarityTagForm.h"

#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "people/model/MapFilters.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/graph/GraphFile.h"
#include "toolkit/ShellLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

constexpr int formWidth = 340;

} // namespace

FamiliarityTagForm::FamiliarityTagForm(PeopleCanvasModel &model, const FamiliarityTag &tag, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(u"people.categoryForm"_s);
    const bool creating = tag.name.isEmpty();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *title = new ShellLabel(creating ? localized(u"Своя категория", u"Custom category")
                                          : localized(u"Переименовать категорию", u"Rename category"),
                                 15, QFont::DemiBold, 1.0, this);
    title->setObjectName(u"people.categoryForm.title"_s);
    column->addWidget(title);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    m_emoji = new QLineEdit(this);
    m_emoji->setObjectName(u"people.categoryForm.emoji"_s);
    m_emoji->setPlaceholderText(GraphFile::labelEmoji);
    m_emoji->setFixedWidth(44);
    m_emoji->setAlignment(Qt::AlignCenter);
    // A new category shows the default emoji as the placeholder, not as typed text.
    m_emoji->setText(creating && tag.emoji == GraphFile::labelEmoji ? QString() : tag.emoji);
    m_name = new QLineEdit(tag.name, this);
    m_name->setObjectName(u"people.categoryForm.name"_s);
    m_name->setPlaceholderText(localized(u"Название (например, Партнёры)", u"Name (e.g. Partners)"));
    fields->addWidget(m_emoji);
    fields->addWidget(m_name, 1);
    column->addLayout(fields);

    auto *note = new ShellLabel(localized(u"Категория появится во вкладках фильтра рядом с базовыми.",
                                          u"The category joins the filter tabs next to the built-in ones."),
                                11, QFont::Normal, ShellLabel::secondary, this);
    note->setWordWrap(true);
    column->addWidget(note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(localized(u"Отмена", u"Cancel"), this);
    cancel->setObjectName(u"people.categoryForm.cancel"_s);
    // In a dialog an auto-default button takes over Enter once it has the focus; without this,
    // Enter on Cancel would not reach the default Save.
    cancel->setAutoDefault(false);
    m_save = new QPushButton(creating ? localized(u"Создать", u"Create") : localized(u"Сохранить", u"Save"), this);
    m_save->setObjectName(u"people.categoryForm.save"_s);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Spaces and tabs don't count as a name: " " disables Save, " Team" enables it. The direct
    // call below sets the first state, since the connection reports later edits only.
    const auto followName = [this] { m_save->setEnabled(!trimmedOfSpacesAndTabs(m_name->text()).isEmpty()); };
    connect(m_name, &QLineEdit::textChanged, this, followName);
    followName();
    // setText emits textChanged again and so re-enters this handler; the comparison ends the
    // recursion once limitEmoji leaves the text as it is.
    connect(m_emoji, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString limited = limitEmoji(text);
        if (limited != text)
            m_emoji->setText(limited);
    });
    connect(m_name, &QLineEdit::returnPressed, this, &FamiliarityTagForm::save);
    connect(m_save, &QPushButton::clicked, this, &FamiliarityTagForm::save);
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.closeCategoryForm(); });
    setTabOrder(m_emoji, m_name);
    setTabOrder(m_name, cancel);
    setTabOrder(cancel, m_save);
}

QSize FamiliarityTagForm::sizeHint() const
{
    return {formWidth, QWidget::sizeHint().height()};
}

void FamiliarityTagForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus moves on the next turn of the event loop, after the show event is handled. With
    // m_name as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(Qt::OtherFocusReason); });
}

void FamiliarityTagForm::save()
{
    // Both texts go out as typed, untrimmed. An emoji field showing its placeholder hands on an
    // empty string, not the default emoji.
    m_model.saveCategory(m_name->text(), m_emoji->text());
}

} // namespace talvor
