/*
 * Shows the inventory of local data as rows with checkboxes and leads the user through deleting
 * the chosen parts. The view keeps no copy of the state: controls call the model, and its changed
 * signal runs rebuild, which replaces the whole body with one made from the model's current
 * values. A deletion goes from the delete button to askToDelete, then to the confirmation card
 * while the model says it is shown, then to confirmDeletion; the outcome comes back through the
 * model's result and is drawn by resultBox.
 */
#include "settings/view/LocalDataSectionView.h"

#include "core/LocalizedText.h"
#include "settings/model/LocalDataSection.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/TintedPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace Inventory = LocalDataInventory;

namespace {

// A settings note in orange at full opacity. The orange is adjusted for legibility against the
// colour behind it, worked out as the window colour under a 4.5% layer of the primary colour, so a
// change of the section's background has to be repeated here.
ShellLabel *orangeNote(const QString &text, QWidget *parent)
{
    ShellLabel *label = settingsNote(text, parent);
    label->setOpacity(1.0);
    label->setBaseColor(ShellColors::readableOn(ShellColors::orange, ShellColors::over(
                                                                          ShellColors::primary(parent->palette(), 0.045),
                                                                          parent->palette().color(QPalette::Window))));
    return label;
}

QPushButton *smallButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

LocalDataSectionView::LocalDataSectionView(LocalDataSection &model, std::function<void()> quit, QWidget *parent)
    : QWidget(parent), m_model(model), m_quit(std::move(quit)), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"settings.localData"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &LocalDataSection::changed, this, &LocalDataSectionView::rebuild);
    rebuild();
}

// Runs once from the constructor and then on every change of the model. Nothing in the old body is
// reused, so whatever a control should remember has to live in the model.
void LocalDataSectionView::rebuild()
{
    // The old rows go later: a click on one of them may be what changed the model.
    if (m_body) {
        // Hidden at once so that the old and new bodies don't show together. Until the event loop
        // deletes the old one, both are children of this view and hold controls with the same
        // object names.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    header->addWidget(new ShellLabel(localized(u"ЛОКАЛЬНЫЕ ДАННЫЕ", u"LOCAL DATA"), 11, QFont::DemiBold,
                                     ShellLabel::secondary, m_body));
    header->addStretch(1);
    QPushButton *refresh = smallButton(m_model.refreshTitle(), u"settings.localData.refresh"_s, m_body);
    refresh->setFlat(true);
    connect(refresh, &QPushButton::clicked, &m_model, &LocalDataSection::refresh);
    header->addWidget(refresh);
    column->addLayout(header);
    column->addWidget(settingsNote(
        localized(u"Только данные Talvor на этом компьютере. События календаря, напоминания и контакты принадлежат "
                  u"системным хранилищам — отсюда они не удаляются.",
                  u"Only Talvor's own data on this computer. Calendar events, reminders and contacts belong to the "
                  u"system's stores and are never deleted here."),
        m_body));

    // With no entries there is no footer either, so deletion can't be asked for. The result and
    // the confirmation card below don't depend on this branch.
    if (m_model.entries().isEmpty()) {
        column->addWidget(settingsNote(localized(u"Ничего не найдено или опись ещё не построена.",
                                                 u"Nothing found, or the inventory hasn't been built yet."),
                                       m_body, 12));
    } else {
        for (int index = 0; index < m_model.entries().size(); ++index)
            column->addWidget(row(index, m_body));
        auto *footer = new QHBoxLayout();
        footer->setContentsMargins(0, 2, 0, 0);
        footer->addWidget(settingsNote(m_model.selectionText(), m_body));
        footer->addStretch(1);
        QPushButton *remove = smallButton(localized(u"Удалить выбранное", u"Delete selected"),
                                          u"settings.localData.deleteSelected"_s, m_body);
        // Needs at least one selected part and no deletion under way. It is worked out only here,
        // so the button follows the selection because the body is rebuilt on each change.
        remove->setEnabled(m_model.selectedCount() > 0 && !m_model.isDeleting());
        // Only asks; the deletion itself is started from the card that confirmation() builds.
        connect(remove, &QPushButton::clicked, &m_model, &LocalDataSection::askToDelete);
        footer->addWidget(remove);
        column->addLayout(footer);
    }
    // resultBox reads through the result without checking it, so it may be called only when there
    // is one.
    if (m_model.result())
        column->addWidget(resultBox(m_body));
    if (m_model.confirmationShown())
        column->addWidget(confirmation(m_body));
    m_layout->addWidget(m_body);
    // Shown now rather than at the next turn of the event loop, so the rows never lag the model.
    m_body->show();
}

// Builds the row for one entry; `index` must be within the model's current entries. The row
// belongs to the body and disappears with it at the next rebuild.
QWidget *LocalDataSectionView::row(int index, QWidget *parent)
{
    const Inventory::Entry &entry = m_model.entries()[index];
    auto *row = new QWidget(parent);
    row->setObjectName(u"settings.localData.row."_s + entry.id());
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *toggle = new QCheckBox(row);
    toggle->setObjectName(u"settings.localData.toggle."_s + entry.id());
    toggle->setAccessibleName(Inventory::title(entry.kind));
    // Set before the signal is connected, so that building a row doesn't write a selection back to
    // the model.
    toggle->setChecked(m_model.isSelected(entry.kind));
    // The handler keeps a copy of the kind rather than the entry or its index, which may no longer
    // fit the model's entries by the time the box is toggled.
    const Inventory::Kind kind = entry.kind;
    connect(toggle, &QCheckBox::toggled, this, [this, kind](bool on) { m_model.setSelected(kind, on); });
    line->addWidget(toggle, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto *titleLine = new QHBoxLayout();
    titleLine->setSpacing(6);
    titleLine->addWidget(new ShellLabel(Inventory::title(entry.kind), 12, QFont::Medium, 1.0, row));
    // Deferred kinds are marked before the user selects them; resultBox explains the restart after
    // a deletion that requires it.
    if (Inventory::isDeferred(entry.kind)) {
        auto *marker = new ShellLabel(localized(u"нужен перезапуск", u"needs a restart"), 10, QFont::Normal, 1.0, row);
        marker->setBaseColor(ShellColors::readableOn(ShellColors::orange, row->palette().color(QPalette::Window), 3.0));
        titleLine->addWidget(marker);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    texts->addWidget(settingsNote(Inventory::summary(entry.kind), row));
    line->addLayout(texts, 1);
    const QString size = LocalDataSection::sizeText(entry);
    // Without a size text, neither the label nor its gap is added, and the texts take the full
    // width.
    if (!size.isEmpty()) {
        auto *label = new ShellLabel(size, 11, QFont::Normal, ShellLabel::secondary, row);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setObjectName(u"settings.localData.size."_s + entry.id());
        line->addSpacing(6);
        line->addWidget(label, 0, Qt::AlignTop);
    }
    return row;
}

// Call only while the model has a result. Shows the summary line, then one orange note per
// failure, then the restart notice with its quit button if the result asks for one.
QWidget *LocalDataSectionView::resultBox(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"settings.localData.result"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    ShellLabel *line = settingsNote(m_model.resultLine(), box);
    line->setObjectName(u"settings.localData.resultLine"_s);
    column->addWidget(line);
    for (const QString &failure : m_model.result()->failureLines())
        column->addWidget(orangeNote(failure, box));
    if (m_model.result()->restartRequired) {
        auto *notice = new QHBoxLayout();
        notice->setSpacing(8);
        notice->addWidget(orangeNote(localized(u"Файловые разделы пока не удалены. При завершении Talvor сначала сохранит "
                                               u"текущие правки, а удалит выбранное до открытия хранилищ на следующем запуске.",
                                               u"File-based sections haven't been deleted yet. Talvor will first save current "
                                               u"edits when quitting, then delete the selection before stores open on the "
                                               u"next launch."),
                                     box),
                          1);
        QPushButton *quit = smallButton(localized(u"Завершить", u"Quit"), u"settings.localData.quit"_s, box);
        // `quit` may have been passed empty; the button then does nothing.
        connect(quit, &QPushButton::clicked, this, [this] {
            if (m_quit)
                m_quit();
        });
        notice->addWidget(quit);
        column->addLayout(notice);
    }
    return box;
}

// Built anew on each rebuild while the model shows the confirmation, so the question and its lines
// match the model's state at that moment.
QWidget *LocalDataSectionView::confirmation(QWidget *parent)
{
    auto *card = new TintedPanel(ShellColors::withOpacity(ShellColors::orange, 0.12), parent);
    card->setObjectName(u"settings.localData.confirmation"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(new ShellLabel(localized(u"Удалить безвозвратно?", u"Delete permanently?"), 12, QFont::DemiBold, 1.0, card));
    for (const QString &line : m_model.confirmationLines())
        column->addWidget(settingsNote(line, card));
    auto *buttons = new QHBoxLayout();
    QPushButton *cancel = smallButton(localized(u"Отмена", u"Cancel"), u"settings.localData.cancel"_s, card);
    connect(cancel, &QPushButton::clicked, &m_model, &LocalDataSection::cancelDeletion);
    buttons->addWidget(cancel);
    QPushButton *confirm = smallButton(localized(u"Удалить", u"Delete"), u"settings.localData.confirm"_s, card);
    // A push button reacts to Return when it has the focus and is default or auto-default. The
    // flags therefore work together with the setFocus call at the end; outside a dialog they would
    // not be enough without it.
    confirm->setDefault(true);
    confirm->setAutoDefault(true);
    // The returned value is dropped because the view learns the outcome from the model's result.
    // The model is the context object, but the connection also ends with the button, which is a
    // child of this view, so the captured `this` is still alive whenever the handler runs.
    connect(confirm, &QPushButton::clicked, &m_model, [this] { std::ignore = m_model.confirmDeletion(); });
    buttons->addWidget(confirm);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Return deletes while the card is up.
    confirm->setFocus();
    return card;
}

} // namespace talvor
