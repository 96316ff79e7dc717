/*
 * Builds a panel about one person as a column of sections, each filled from PersonInspectorModel.
 * Clicks on chips, links and removal buttons call the model, and its changed signal queues
 * rebuild, which discards the sections and makes them again, so the widgets hold no state that has
 * to be kept in step. Closing, opening the contact editor and asking for confirmation are left to
 * the hooks, and a missing hook is allowed for each of them.
 */
#include "people/view/PersonInspector.h"

#include "core/LocalizedText.h"
#include "people/graph/PeopleViewModel.h"
#include "people/model/PersonInspectorModel.h"
#include "people/view/PeoplePanelPieces.h"
#include "people/view/PersonNodePainter.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Preferred width only: it is reported by sizeHint and not enforced.
constexpr int inspectorWidth = 380;

// Giving the widget to the layout's constructor installs the layout on it, so callers only add
// content.
QVBoxLayout *section(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The layout has no owner yet. The caller must pass it to setLayout or addLayout, which takes it
// over.
QHBoxLayout *row(int spacing)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The first build is a direct call, as there is no old content to protect; later ones go through
// the changed signal.
PersonInspector::PersonInspector(PersonInspectorModel &model, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_model(model), m_hooks(std::move(hooks))
{
    setObjectName(u"people.inspector"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);
    // Rebuilt after the change that asked for it has returned, never inside its click.
    connect(&m_model, &PersonInspectorModel::changed, this, [this] {
        // The zero timer runs once control is back in the event loop. With the inspector as its
        // context, a queued rebuild is dropped if the inspector is destroyed first. Two changes in
        // a row queue two rebuilds, and the second simply builds the same content again.
        QTimer::singleShot(0, this, &PersonInspector::rebuild);
    });
    rebuild();
}

// The height still comes from the layout, so it follows the number of phones, tags and links.
QSize PersonInspector::sizeHint() const
{
    return {inspectorWidth, QWidget::sizeHint().height()};
}

// Empties the column from the front and fills it again in display order. Sections are deleted at
// once and not deferred, so this must not be called from a signal of one of their own buttons.
void PersonInspector::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // Taking an item out of the layout leaves both the item and its widget to be deleted here.
        // Each entry in the column must be a single widget: for a nested layout widget() is null,
        // and the widgets inside it would stay behind.
        delete item->widget();
        delete item;
    }
    m_column->addWidget(makeHeader());
    m_column->addWidget(new Divider(Qt::Horizontal, 0.08, m_content));
    m_column->addWidget(makeContactSection());
    m_column->addWidget(makeFamiliaritySection());
    m_column->addWidget(makeStanceSection());
    // Without links the whole section is left out, caption included.
    if (!m_model.projectLinks().isEmpty())
        m_column->addWidget(makeLinksSection());
    m_column->addWidget(new Divider(Qt::Horizontal, 0.08, m_content));
    m_column->addWidget(makeBottomRow());
    // The content may now be taller or shorter, so the surrounding layout is told to ask for the
    // size hint again.
    updateGeometry();
}

// Lays out the avatar, the lines of text and the close button side by side. Only the name is
// certain to appear; role and email are added when there is something to show.
QWidget *PersonInspector::makeHeader()
{
    const PersonNode &person = m_model.person();
    auto *header = new QWidget(m_content);
    auto *layout = row(12);
    header->setLayout(layout);
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(new PersonAvatarView(person.name, 52, header), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    ShellLabel *name = PeoplePanelPieces::text(person.name, 17, header, 1.0, QFont::Bold);
    name->setObjectName(u"people.inspector.name"_s);
    name->setWordWrap(true);
    lines->addWidget(name);
    // A role that is set but empty counts as missing, so no blank line appears under the name. The
    // email is treated the same way.
    if (person.role && !person.role->isEmpty()) {
        ShellLabel *role = PeoplePanelPieces::text(*person.role, 13, header, ShellLabel::secondary);
        role->setObjectName(u"people.inspector.role"_s);
        role->setWordWrap(true);
        lines->addWidget(role);
    }
    if (person.email && !person.email->isEmpty()) {
        ShellLabel *email = PeoplePanelPieces::text(*person.email, 11, header, 0.45);
        email->setObjectName(u"people.inspector.email"_s);
        email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(email);
    }
    // Takes up spare height, so the lines stay together at the top beside the avatar.
    lines->addStretch(1);
    layout->addLayout(lines, 1);
    SymbolButton *close = PeoplePanelPieces::symbolButton(u"xmark.circle.fill"_s, 16, QString(), header);
    close->setObjectName(u"people.inspector.close"_s);
    // No label text is passed for this button, so its accessible name is set separately.
    close->setAccessibleName(localized(u"Закрыть", u"Close"));
    connect(close, &SymbolButton::clicked, this, [this] {
        if (m_hooks.close)
            m_hooks.close();
    });
    layout->addWidget(close, 0, Qt::AlignTop);
    return header;
}

// Has two forms. A person without a contact gets only a button to create one; otherwise the
// section shows a caption with an edit button, then the phone numbers.
QWidget *PersonInspector::makeContactSection()
{
    const PersonNode &person = m_model.person();
    auto *box = new QWidget(m_content);
    QVBoxLayout *column = section(box, 6);
    if (!person.contactID) {
        auto *create = new QPushButton(box);
        create->setObjectName(u"people.inspector.createContact"_s);
        create->setText(m_model.isCreatingContact() ? localized(u"Создаём контакт…", u"Creating the contact…")
                                                    : localized(u"Создать контакт в адресной книге",
                                                                u"Create contact in your address book"));
        create->setIcon(SymbolIcon::icon(u"person.crop.circle.badge.plus"_s, ShellColors::primary(palette())));
        // Disabled while a contact is being created, so a second click cannot start another one.
        // Label and state are read from the model at build time and change with the next rebuild.
        create->setEnabled(!m_model.isCreatingContact());
        // Inside a dialog a push button would by default answer the Return key; this turns that
        // off.
        create->setAutoDefault(false);
        // The handler holds a guarded pointer to the model, which the inspector does not own. If
        // the model is already gone, the click does nothing.
        const QPointer<PersonInspectorModel> model(&m_model);
        connect(create, &QPushButton::clicked, this, [model] {
            if (model)
                std::ignore = model->createContact(); // failures are told by the model
        });
        column->addWidget(create, 0, Qt::AlignLeft);
        return box;
    }
    auto *top = row(6);
    top->addWidget(PeoplePanelPieces::caption(localized(u"Контакт", u"Contact"), box), 1);
    SymbolButton *edit = PeoplePanelPieces::symbolButton(u"pencil"_s, 12, localized(u"Изменить контакт", u"Edit contact"), box);
    edit->setObjectName(u"people.inspector.editContact"_s);
    // Copied for the handler, since the person reference belongs to the model and is only relied
    // on while the section is built.
    const QString contactID = *person.contactID;
    connect(edit, &SymbolButton::clicked, this, [this, contactID] {
        if (m_hooks.editContact)
            m_hooks.editContact(contactID);
    });
    top->addWidget(edit);
    column->addLayout(top);
    const QStringList phones = m_model.phones();
    // An empty list gets a faint note in place of the numbers; the loop below then adds nothing.
    if (phones.isEmpty())
        column->addWidget(PeoplePanelPieces::text(localized(u"Телефон не указан", u"No phone number"), 12, box, 0.45));
    for (const QString &phone : phones) {
        auto *line = row(8);
        auto *symbol = new SymbolView(u"phone.fill"_s, 11, box);
        symbol->setTone(SymbolView::Tone::Secondary);
        line->addWidget(symbol);
        ShellLabel *number = PeoplePanelPieces::text(phone, 12, box);
        number->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(number, 1);
        column->addLayout(line);
    }
    return box;
}

// Shows one row of fixed familiarity levels and, if the model has tags, a second row of
// categories. A chip never marks itself: the click goes to the model, and the next rebuild reads
// the selection back from it.
QWidget *PersonInspector::makeFamiliaritySection()
{
    auto *box = new QWidget(m_content);
    QVBoxLayout *column = section(box, 6);
    column->addWidget(PeoplePanelPieces::caption(localized(u"Насколько знакомы", u"Familiarity"), box));
    auto *levels = row(6);
    // The level's raw value ends the object name, so each chip can be found by name.
    for (const Familiarity level : allFamiliarities) {
        auto *chip = new PanelChip(PanelChip::Shape::Tile, PeopleViewModel::emoji(level), title(level), box);
        chip->setObjectName(u"people.inspector.familiarity."_s + rawValue(level));
        chip->setSelected(m_model.isFamiliaritySelected(level));
        connect(chip, &PanelChip::clicked, this, [this, level] { m_model.chooseFamiliarity(level); });
        levels->addWidget(chip);
    }
    column->addLayout(levels);
    const QList<FamiliarityTag> &tags = m_model.familiarityTags();
    if (!tags.isEmpty()) {
        auto *categories = row(6);
        for (const FamiliarityTag &tag : tags) {
            auto *chip = new PanelChip(PanelChip::Shape::Capsule, tag.emoji, tag.name, box);
            chip->setObjectName(u"people.inspector.category."_s + tag.id);
            chip->setSelected(m_model.isCategorySelected(tag.id));
            // The tag is captured by value, because the loop variable refers into the model's
            // list, which may change before the click.
            connect(chip, &PanelChip::clicked, this, [this, tag] { m_model.toggleCategory(tag); });
            categories->addWidget(chip);
        }
        // Keeps the capsules together on the left. The level tiles above have no such stretch and
        // share the full width.
        categories->addStretch(1);
        column->addLayout(categories);
    }
    return box;
}

// Works like the familiarity levels, with a coloured dot in place of an emoji. The chip matching
// the model's status is drawn as selected.
QWidget *PersonInspector::makeStanceSection()
{
    auto *box = new QWidget(m_content);
    QVBoxLayout *column = section(box, 6);
    column->addWidget(PeoplePanelPieces::caption(localized(u"Отношение к проекту", u"Stance on the project"), box));
    auto *stances = row(6);
    for (const AgreeStatus stance : allAgreeStatuses) {
        auto *chip = new PanelChip(PanelChip::Shape::Tile, QString(), title(stance), box);
        chip->setObjectName(u"people.inspector.stance."_s + rawValue(stance));
        chip->setDot(stanceColor(stance));
        chip->setSelected(m_model.status() == stance);
        connect(chip, &PanelChip::clicked, this, [this, stance] { m_model.setStance(stance); });
        stances->addWidget(chip);
    }
    column->addLayout(stances);
    return box;
}

// Makes one row per link, with an icon for its kind, its text and a delete button. The link's id
// is part of the object names, so rows can be told apart.
QWidget *PersonInspector::makeLinksSection()
{
    auto *box = new QWidget(m_content);
    QVBoxLayout *column = section(box, 6);
    column->addWidget(PeoplePanelPieces::caption(localized(u"Связи в проекте", u"Links in the project"), box));
    for (const PersonLink &link : m_model.projectLinks()) {
        auto *line = new PanelRow(0.05, 7, box);
        line->setObjectName(u"people.inspector.link."_s + link.id);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(9, 6, 9, 6);
        layout->setSpacing(8);
        // Reporting links get the branch symbol; any other kind falls back to the curve.
        auto *symbol = new SymbolView(link.kind == LinkKind::Reports
                                          ? u"arrow.triangle.branch"_s
                                          : u"point.topleft.down.to.point.bottomright.curvepath"_s,
                                      11, line);
        symbol->setTone(SymbolView::Tone::Secondary);
        layout->addWidget(symbol);
        ShellLabel *text = PeoplePanelPieces::text(m_model.linkText(link), 12, line);
        // A long text is shortened at its end, which leaves room for the delete button in the
        // narrow panel.
        text->setElideMode(Qt::ElideRight);
        layout->addWidget(text, 1);
        SymbolButton *remove = PeoplePanelPieces::symbolButton(u"trash"_s, 11, localized(u"Удалить связь", u"Delete link"), line);
        remove->setObjectName(u"people.inspector.link.delete."_s + link.id);
        const QString id = link.id;
        // Deletes by id and without asking first, unlike the two buttons in the bottom row.
        connect(remove, &SymbolButton::clicked, this, [this, id] { m_model.deleteLink(id); });
        layout->addWidget(remove);
        column->addWidget(line);
    }
    return box;
}

// Offers two removals that differ in reach: one calls removeFromProject, the other deleteFromMap.
// The stretch between them puts the buttons at opposite ends of the row.
QWidget *PersonInspector::makeBottomRow()
{
    auto *box = new QWidget(m_content);
    auto *layout = row(8);
    box->setLayout(layout);
    auto *remove = new QPushButton(SymbolIcon::icon(u"person.badge.minus"_s, ShellColors::primary(palette())),
                                   localized(u"Убрать из проекта", u"Remove"), box);
    remove->setObjectName(u"people.inspector.remove"_s);
    remove->setAutoDefault(false);
    auto *erase = new QPushButton(SymbolIcon::icon(u"trash"_s, ShellColors::red), localized(u"Удалить", u"Delete"), box);
    erase->setObjectName(u"people.inspector.delete"_s);
    erase->setAutoDefault(false);
    QPalette red = erase->palette();
    // The red is adjusted against the window colour behind the button, so the label stays legible
    // in light and dark palettes.
    red.setColor(QPalette::ButtonText, ShellColors::readableOn(ShellColors::red, red.color(QPalette::Window)));
    erase->setPalette(red);
    layout->addWidget(remove);
    layout->addStretch(1);
    layout->addWidget(erase);
    // With no confirm hook the answer is yes and the action runs at once; with one, only true lets
    // it go on. Both handlers copy this small function, since the local one ends with the method.
    const auto confirmed = [this](const QString &title, const QString &action) {
        return !m_hooks.confirm || m_hooks.confirm(title, action);
    };
    connect(remove, &QPushButton::clicked, this, [this, confirmed] {
        if (confirmed(localized(u"Убрать из проекта?", u"Remove from project?"), localized(u"Убрать", u"Remove")))
            m_model.removeFromProject();
    });
    connect(erase, &QPushButton::clicked, this, [this, confirmed] {
        if (confirmed(localized(u"Удалить из карты совсем?", u"Delete from the map entirely?"),
                      localized(u"Удалить", u"Delete")))
            m_model.deleteFromMap();
    });
    return box;
}

} // namespace talvor
