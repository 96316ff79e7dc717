/*
 * Builds the link form and the group form from plain widgets and reports what the user decides
 * through callbacks given at construction. Neither form closes itself, so that is left to the
 * callbacks. LinkForm switches between two kinds and shows the sentence or the label field to
 * match. GroupForm shares one build step between creating and editing, and a kept name marks the
 * editing case in focus and saving. The callbacks are called without a check, so each one that a
 * button can reach must hold a function.
 */
#include "people/view/MapForms.h"

#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "people/view/ColorPresetPicker.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

QVBoxLayout *formColumn(QWidget *form)
{
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    return column;
}

ShellLabel *plainLabel(const QString &text, int size, QFont::Weight weight, qreal opacity, QWidget *parent)
{
    auto *label = new ShellLabel(text, size, weight, opacity, parent);
    // Names of people and groups pass through here; as plain text, a name that happens to contain
    // markup is shown literally instead of being formatted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

LinkForm::LinkForm(const QString &fromName, const QString &toName, Create onCreate, std::function<void()> onCancel,
                   QWidget *parent)
    : QWidget(parent), m_onCreate(std::move(onCreate))
{
    setObjectName(u"people.linkForm"_s);
    QVBoxLayout *column = formColumn(this);
    column->addWidget(plainLabel(localized(u"Новая связь", u"New link"), 15, QFont::DemiBold, 1.0, this));

    auto *names = new QHBoxLayout;
    names->setSpacing(6);
    ShellLabel *from = plainLabel(fromName, 13, QFont::Medium, 1.0, this);
    from->setElideMode(Qt::ElideRight);
    auto *arrow = new SymbolView(u"arrow.right"_s, 11, this);
    arrow->setTone(SymbolView::Tone::Secondary);
    ShellLabel *to = plainLabel(toName, 13, QFont::Medium, 1.0, this);
    to->setElideMode(Qt::ElideRight);
    names->addWidget(from, 1);
    names->addWidget(arrow);
    names->addWidget(to, 1);
    column->addLayout(names);

    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(0);
    // A button group is exclusive by default: checking one segment unchecks the other, and a click
    // on the checked one leaves it checked.
    auto *group = new QButtonGroup(this);
    m_reports = new QPushButton(localized(u"Оргсвязь", u"Org link"), this);
    m_reports->setObjectName(u"people.linkForm.reports"_s);
    m_custom = new QPushButton(localized(u"Свободная", u"Custom"), this);
    m_custom->setObjectName(u"people.linkForm.custom"_s);
    for (QPushButton *segment : {m_reports, m_custom}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        group->addButton(segment);
        kinds->addWidget(segment);
    }
    column->addLayout(kinds);

    ShellLabel *sentence =
        plainLabel(localizedFormat(u"«%@» — руководитель, «%@» — подчинённый.", u"“%@” manages “%@”.", {fromName, toName}),
                   11, QFont::Normal, ShellLabel::secondary, this);
    sentence->setObjectName(u"people.linkForm.sentence"_s);
    sentence->setWordWrap(true);
    m_sentence = sentence;
    column->addWidget(sentence);
    m_label = new QLineEdit(this);
    m_label->setObjectName(u"people.linkForm.label"_s);
    m_label->setPlaceholderText(localized(u"Подпись (необязательно)", u"Label (optional)"));
    column->addWidget(m_label);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(localized(u"Отмена", u"Cancel"), this);
    cancel->setObjectName(u"people.linkForm.cancel"_s);
    cancel->setAutoDefault(false);
    auto *link = new QPushButton(localized(u"Связать", u"Link"), this);
    link->setObjectName(u"people.linkForm.create"_s);
    link->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(link);
    column->addLayout(buttons);

    connect(m_reports, &QPushButton::clicked, this, [this] { setKind(LinkKind::Reports); });
    connect(m_custom, &QPushButton::clicked, this, [this] { setKind(LinkKind::Custom); });
    connect(m_label, &QLineEdit::returnPressed, this, &LinkForm::create);
    connect(link, &QPushButton::clicked, this, &LinkForm::create);
    connect(cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] { onCancel(); });
    // Comes last because setKind() uses both segments, the sentence and the label field, which
    // must exist by now. It also hides the label field before the form is first shown.
    setKind(LinkKind::Reports);
}

// The label field keeps its text while hidden, so the kind has to be checked as well. With Custom,
// " friend " gives "friend" and " " gives none; with Reports, "friend" typed before switching back
// gives none too.
std::optional<QString> LinkForm::labelFor(LinkKind kind, const QString &typed)
{
    const QString trimmed = trimmedOfSpacesAndTabs(typed);
    if (kind != LinkKind::Custom || trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Serves clicks and direct calls alike, so it sets the checked state itself. setChecked does not
// emit clicked, so this does not call itself again. The hidden one of sentence and label field
// leaves the layout, which can change the height in sizeHint().
void LinkForm::setKind(LinkKind kind)
{
    m_kind = kind;
    m_reports->setChecked(kind == LinkKind::Reports);
    m_custom->setChecked(kind == LinkKind::Custom);
    m_sentence->setVisible(kind == LinkKind::Reports);
    m_label->setVisible(kind == LinkKind::Custom);
    // During construction the form is not visible yet, and the focus is left alone; it moves to
    // the label when the user switches to Custom on a shown form.
    if (kind == LinkKind::Custom && isVisible())
        m_label->setFocus(Qt::OtherFocusReason);
}

QSize LinkForm::sizeHint() const
{
    return {340, QWidget::sizeHint().height()};
}

void LinkForm::create()
{
    // Hands over the current kind with its filtered label; an org link therefore carries no label.
    m_onCreate(m_kind, labelFor(m_kind, m_label->text()));
}

GroupForm::GroupForm(Save onCreate, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), m_onSave(std::move(onCreate))
{
    setObjectName(u"people.groupForm"_s);
    // The empty delete callback is harmless here: with no cluster to edit, build() makes no Delete
    // button that could call it.
    build(localized(u"Новая группа", u"New group"), QString(), ColorPresetPicker::presets.first(), std::nullopt, {},
          std::move(onCancel));
}

GroupForm::GroupForm(const Cluster &cluster, Save onSave, std::function<void()> onDelete, std::function<void()> onCancel,
                     QWidget *parent)
    : QWidget(parent), m_onSave(std::move(onSave)), m_keptName(cluster.name)
{
    setObjectName(u"people.groupEditForm"_s);
    build(localized(u"Группа", u"Group"), cluster.name, cluster.colorHex, cluster, std::move(onDelete), std::move(onCancel));
}

// Shared by both constructors. A cluster in `editing` adds the member count and the Delete button
// and leaves Save enabled for a blank name; without one, Save follows the name field.
void GroupForm::build(const QString &title, const QString &name, const QString &colorHex,
                      const std::optional<Cluster> &editing, std::function<void()> onDelete,
                      std::function<void()> onCancel)
{
    QVBoxLayout *column = formColumn(this);
    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(title, 15, QFont::DemiBold, 1.0, this));
    header->addStretch(1);
    if (editing) {
        // The count is taken once while building; later changes to the group's members do not
        // update it.
        ShellLabel *count = plainLabel(localized(u"Участники", u"Members") + u": "_s +
                                           QString::number(editing->memberIDs.size()),
                                       12, QFont::Normal, ShellLabel::secondary, this);
        count->setObjectName(u"people.groupForm.members"_s);
        header->addWidget(count);
    }
    column->addLayout(header);
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(u"people.groupForm.name"_s);
    m_name->setPlaceholderText(localized(u"Название группы", u"Group name"));
    column->addWidget(m_name);
    m_colors = new ColorPresetPicker(colorHex, {}, this);
    column->addWidget(m_colors);

    auto *buttons = new QHBoxLayout;
    if (editing) {
        auto *remove = new QPushButton(SymbolIcon::icon(u"trash"_s, ShellColors::red), localized(u"Удалить", u"Delete"), this);
        remove->setObjectName(u"people.groupForm.delete"_s);
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
        buttons->addWidget(remove);
    }
    buttons->addStretch(1);
    auto *cancel = new QPushButton(localized(u"Отмена", u"Cancel"), this);
    cancel->setObjectName(u"people.groupForm.cancel"_s);
    cancel->setAutoDefault(false);
    m_save = new QPushButton(editing ? localized(u"Сохранить", u"Save") : localized(u"Создать", u"Create"), this);
    m_save->setObjectName(u"people.groupForm.save"_s);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // An existing group may be saved with a blank name, because save() falls back to the kept one.
    // A new group has nothing to fall back on, so its Save button is off until the name holds more
    // than spaces and tabs.
    if (!editing) {
        const auto followName = [this] { m_save->setEnabled(!trimmedOfSpacesAndTabs(m_name->text()).isEmpty()); };
        connect(m_name, &QLineEdit::textChanged, this, followName);
        followName();
    }
    connect(m_name, &QLineEdit::returnPressed, this, &GroupForm::save);
    connect(m_save, &QPushButton::clicked, this, &GroupForm::save);
    connect(cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] { onCancel(); });
}

QSize GroupForm::sizeHint() const
{
    return {320, QWidget::sizeHint().height()};
}

void GroupForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A new group needs a name first, so its field gets the focus once the show event is over; an
    // existing group's form opens without moving the focus there.
    if (!m_keptName)
        QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(Qt::OtherFocusReason); });
}

// Return in the name field gets here even while the Save button is disabled, so the blank name is
// checked again. For a new group " " does nothing; for a group named "Team" it saves "Team" with
// the chosen colour, and " Ops " saves "Ops".
void GroupForm::save()
{
    QString name = trimmedOfSpacesAndTabs(m_name->text());
    if (name.isEmpty()) {
        if (!m_keptName)
            return;
        name = *m_keptName;
    }
    m_onSave(name, m_colors->selection());
}

} // namespace talvor
