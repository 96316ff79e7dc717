/*
 * Builds a form over ProjectSettingsModel and passes each user action straight to it. Typed text
 * goes to the model at once, while Return in the name field and a colour choice also save. The
 * model's changed signal flows back into the new-barrier field, its add button and the barrier
 * rows; the name and the colour are read from the model only at construction. The rows are never
 * patched: rebuildBarriers throws them away and makes them again from the current project.
 */
#include "people/view/ProjectSettingsPanel.h"

#include "core/LocalizedText.h"
#include "people/model/ProjectSettingsModel.h"
#include "people/view/ColorPresetPicker.h"
#include "people/view/PeoplePanelPieces.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

constexpr int settingsPanelWidth = 400;

} // namespace

// Keeps a reference to the model, so the model must outlive the panel. `askDeletion` may be empty,
// and then the delete button does nothing.
ProjectSettingsPanel::ProjectSettingsPanel(ProjectSettingsModel &model, AskDeletion askDeletion, QWidget *parent)
    : QWidget(parent), m_model(model), m_askDeletion(std::move(askDeletion))
{
    setObjectName(u"people.projectSettings"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(PeoplePanelPieces::header(localized(u"Настройки проекта", u"Project settings"),
                                         u"people.projectSettings"_s, [this] { m_model.close(); }, this));
    m_name = new QLineEdit(m_model.name(), this);
    m_name->setObjectName(u"people.projectSettings.name"_s);
    m_name->setPlaceholderText(localized(u"Название проекта", u"Project name"));
    column->addWidget(m_name);

    auto *colour = new QVBoxLayout;
    colour->setSpacing(6);
    colour->addWidget(PeoplePanelPieces::caption(localized(u"Цвет", u"Color"), this));
    // The callback reads m_colors when it runs, not here. The member is set only once the picker's
    // constructor has returned, so the picker must not call back while it is being built.
    m_colors = new ColorPresetPicker(m_model.colorHex(), [this] {
        m_model.setColorHex(m_colors->selection());
        m_model.save();
    }, this);
    m_colors->setObjectName(u"people.projectSettings.colors"_s);
    colour->addWidget(m_colors, 0, Qt::AlignLeft);
    column->addLayout(colour);
    column->addWidget(new Divider(Qt::Horizontal, 0.08, this));

    auto *blockers = new QVBoxLayout;
    blockers->setSpacing(8);
    blockers->addWidget(PeoplePanelPieces::caption(localized(u"Стопоры и барьеры", u"Blockers & barriers"), this));
    // The rows get a container of their own, so a rebuild can empty its layout without touching
    // the caption above or the add row below.
    m_barriers = new QWidget(this);
    m_barrierRows = new QVBoxLayout(m_barriers);
    m_barrierRows->setContentsMargins(0, 0, 0, 0);
    m_barrierRows->setSpacing(5);
    blockers->addWidget(m_barriers);
    auto *adding = new QHBoxLayout;
    adding->setSpacing(6);
    m_barrier = new QLineEdit(this);
    m_barrier->setObjectName(u"people.projectSettings.newBarrier"_s);
    m_barrier->setPlaceholderText(localized(u"Новый барьер…", u"New barrier…"));
    m_addBarrier = PeoplePanelPieces::symbolButton(u"plus.circle.fill"_s, 16, localized(u"Добавить барьер", u"Add barrier"), this);
    m_addBarrier->setObjectName(u"people.projectSettings.addBarrier"_s);
    adding->addWidget(m_barrier, 1);
    adding->addWidget(m_addBarrier);
    blockers->addLayout(adding);
    column->addLayout(blockers);
    column->addWidget(new Divider(Qt::Horizontal, 0.08, this));

    auto *bottom = new QHBoxLayout;
    auto *erase = new QPushButton(SymbolIcon::icon(u"trash"_s, ShellColors::red),
                                  localized(u"Удалить проект", u"Delete project"), this);
    erase->setObjectName(u"people.projectSettings.delete"_s);
    // In a dialog, Return in a line edit can press an auto-default button; without this,
    // confirming a name could start the deletion.
    erase->setAutoDefault(false);
    QPalette red = erase->palette();
    red.setColor(QPalette::ButtonText, ShellColors::readableOn(ShellColors::red, red.color(QPalette::Window)));
    erase->setPalette(red);
    auto *done = new QPushButton(localized(u"Готово", u"Done"), this);
    done->setObjectName(u"people.projectSettings.done"_s);
    done->setAutoDefault(false);
    bottom->addWidget(erase);
    bottom->addStretch(1);
    bottom->addWidget(done);
    column->addLayout(bottom);

    // textEdited fires for the user's edits but not for setText, so the handler of changed below
    // can write into a field without sending the text back to the model.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setName(text); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { m_model.save(); });
    connect(m_barrier, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setNewBarrierText(text); });
    // Return does not look at the add button's state, so addBarrier can be called while the button
    // is disabled.
    connect(m_barrier, &QLineEdit::returnPressed, this, [this] { m_model.addBarrier(); });
    connect(m_addBarrier, &QAbstractButton::clicked, this, [this] { m_model.addBarrier(); });
    connect(done, &QPushButton::clicked, this, [this] { m_model.done(); });
    connect(erase, &QPushButton::clicked, this, [this] {
        if (!m_askDeletion)
            return;
        const std::optional<bool> withList = m_askDeletion(
            localized(u"Удалить проект целиком?", u"Delete the whole project?"), m_model.deleteWithListTitle());
        // Tests whether there is an answer, not what it is: none keeps the project, false deletes
        // it alone, true deletes it with its list.
        if (withList)
            std::ignore = m_model.deleteProject(*withList); // failures are toasts; the panel closes after
    });
    connect(&m_model, &ProjectSettingsModel::changed, this, [this] {
        // setText moves the cursor to the end, so it runs only when the model's text differs from
        // the field's, not after each typed letter.
        if (m_barrier->text() != m_model.newBarrierText())
            m_barrier->setText(m_model.newBarrierText());
        m_addBarrier->setEnabled(m_model.canAddBarrier());
        // Deferred because the rebuild deletes the rows at once, and changed may come from a click
        // on a button inside one of them. The zero timer lets that click handler finish first.
        // With the panel as context, the call is dropped if the panel goes away before.
        QTimer::singleShot(0, this, &ProjectSettingsPanel::rebuildBarriers);
    });
    // Disabled at the start; from the first changed signal on, the model decides.
    m_addBarrier->setEnabled(false);
    rebuildBarriers();
}

// The width is fixed, while the height comes from the layout and so follows the number of
// barriers.
QSize ProjectSettingsPanel::sizeHint() const
{
    return {settingsPanelWidth, QWidget::sizeHint().height()};
}

void ProjectSettingsPanel::rebuildBarriers()
{
    // takeAt hands over the layout item but deleting the item does not delete its widget, so the
    // widget goes first, while the item can still name it.
    while (QLayoutItem *item = m_barrierRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Barrier> &barriers = m_model.currentProject().barriers;
    if (barriers.isEmpty()) {
        ShellLabel *none = PeoplePanelPieces::text(localized(u"Пока нет барьеров.", u"No barriers yet."), 13, m_barriers, 0.45);
        none->setObjectName(u"people.projectSettings.noBarriers"_s);
        m_barrierRows->addWidget(none);
    }
    const QLocale locale = localizedLocale();
    for (const Barrier &barrier : barriers) {
        auto *line = new PanelRow(0.05, 7, m_barriers);
        line->setObjectName(u"people.projectSettings.barrier."_s + barrier.id);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(9, 6, 9, 6);
        layout->setSpacing(8);
        layout->setAlignment(Qt::AlignTop);
        auto *toggle = new SymbolButton(barrier.resolved ? u"checkmark.circle.fill"_s : u"circle"_s, 14, line);
        toggle->setObjectName(u"people.projectSettings.barrier.toggle."_s + barrier.id);
        // The name tells what a press will do, not the present state: a resolved barrier offers to
        // be opened again.
        toggle->setAccessibleName(barrier.resolved ? localized(u"Снова актуален", u"Mark as open")
                                                   : localized(u"Решён", u"Mark as resolved"));
        toggle->setTint(barrier.resolved ? SymbolButton::Tint([](const QPalette &) { return ShellColors::green; })
                                         : SymbolButton::Tint([](const QPalette &palette) {
                                               return ShellColors::secondaryText(palette);
                                           }));
        toggle->setFrameWidth(20);
        // Captures a copy, because the loop's reference is gone by the time of the click. The
        // model gets the barrier as it was when the row was built.
        connect(toggle, &QAbstractButton::clicked, this, [this, barrier] { m_model.toggleResolved(barrier); });
        layout->addWidget(toggle, 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(1);
        ShellLabel *text = PeoplePanelPieces::text(barrier.text, 12, line, barrier.resolved ? ShellLabel::secondary : 1.0);
        text->setWordWrap(true);
        if (barrier.resolved) {
            QFont struck = text->font();
            struck.setStrikeOut(true);
            text->setFont(struck);
        }
        lines->addWidget(text);
        // Converted to local time before the date is taken: 22:30 UTC on the 4th reads as the 5th
        // in a UTC+3 zone.
        QString meta = locale.toString(barrier.date.toDateTime().toLocalTime().date(), QLocale::ShortFormat);
        // An empty title counts as none, so no separator is left hanging after the date.
        if (barrier.sourceNoteTitle && !barrier.sourceNoteTitle->isEmpty())
            meta += u"  · "_s + *barrier.sourceNoteTitle;
        ShellLabel *details = PeoplePanelPieces::text(meta, 10, line, 0.45);
        details->setElideMode(Qt::ElideRight);
        lines->addWidget(details);
        // The stretch gives the texts the spare width and keeps the delete button at the right
        // edge.
        layout->addLayout(lines, 1);
        SymbolButton *remove = PeoplePanelPieces::symbolButton(u"trash"_s, 11, localized(u"Удалить барьер", u"Delete barrier"), line);
        remove->setObjectName(u"people.projectSettings.barrier.delete."_s + barrier.id);
        const QString id = barrier.id;
        connect(remove, &QAbstractButton::clicked, this, [this, id] { m_model.deleteBarrier(id); });
        layout->addWidget(remove, 0, Qt::AlignTop);
        m_barrierRows->addWidget(line);
    }
    // The number of rows feeds the size hint, so the parent layout has to ask for it again.
    updateGeometry();
}

} // namespace talvor
