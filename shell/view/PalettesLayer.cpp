#include "shell/view/PalettesLayer.h"

#include "core/LocalizedText.h"
#include "shell/chrome/EmptyState.h"
#include "shell/chrome/WorkspaceShortcutMonitor.h"
#include "toolkit/GlassModal.h"

#include <QMetaEnum>
#include <QPushButton>

namespace talvor {
namespace {

QList<ShellHost::Palette> allPalettes()
{
    using enum ShellHost::Palette;
    // The order is the stacking order, bottom first: with QuickAdd and NewFolder both open,
    // NewFolder lies on top even if QuickAdd opened last. A palette left out here would be neither
    // checked at construction nor restacked.
    return {QuickPanel, QuickAdd, SlotProposal, NewReminder, NoteAI, NewFolder};
}

QString symbolOf(ShellHost::Palette palette)
{
    using enum ShellHost::Palette;
    switch (palette) {
    case QuickPanel:
        return QStringLiteral("magnifyingglass");
    case QuickAdd:
        return QStringLiteral("plus.circle");
    case SlotProposal:
        return QStringLiteral("person.badge.clock");
    case NewReminder:
        return QStringLiteral("checklist");
    case NoteAI:
        return QStringLiteral("sparkles");
    case NewFolder:
        return QStringLiteral("note.text");
    }
    return {};
}

} // namespace

PalettesLayer::PalettesLayer(ShellHost &host, Motion &motion, QWidget *parent)
    : QWidget(parent), m_host(host), m_motion(motion)
{
    setObjectName(QStringLiteral("shell.palettesLayer"));
    m_shortcuts = new WorkspaceShortcutMonitor(*this, [this](PhysicalShortcutKey::Action action) { perform(action); });
    connect(&m_host, &ShellHost::paletteChanged, this, &PalettesLayer::follow);
    // An explicit hide keeps the layer hidden when its parent is shown; otherwise the empty layer
    // would cover the window. The loop then opens palettes whose flags were set before the layer
    // existed.
    hide();
    for (Palette palette : allPalettes())
        follow(palette);
}

QString PalettesLayer::title(Palette palette)
{
    using enum ShellHost::Palette;
    switch (palette) {
    case QuickPanel:
        return localized(u"Поиск", u"Search");
    case QuickAdd:
        return localized(u"Добавить задачу или событие", u"Add task or event");
    case SlotProposal:
        return localized(u"Предложить свободные слоты", u"Suggest available slots");
    case NewReminder:
        return localized(u"Новое напоминание", u"New reminder");
    case NoteAI:
        return localized(u"Саммари и задачи по заметке", u"Summary & tasks for this note");
    case NewFolder:
        return localized(u"Новая папка", u"New folder");
    }
    return {};
}

void PalettesLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The modals are in no layout, so each is resized by hand to cover the layer. An entry may be
    // null when its modal has been destroyed elsewhere.
    for (const auto &modal : std::as_const(m_modals)) {
        if (modal)
            modal->setGeometry(rect());
    }
}

void PalettesLayer::setContentFactory(Palette palette, ContentFactory factory)
{
    // Read when a palette opens: a modal already on screen keeps its content, and the new factory
    // serves the next opening.
    m_factories.insert(palette, std::move(factory));
}

void PalettesLayer::setFolderCreator(NewFolderSheet::Creator create)
{
    m_folderCreator = std::move(create);
}

void PalettesLayer::follow(Palette palette)
{
    const bool wanted = m_host.isPaletteShown(palette);
    // A missing entry and a destroyed modal both read as null, so the flag can open the palette
    // again. When flag and modal already agree, a repeated signal builds nothing.
    GlassModal *open = m_modals.value(palette);
    if (wanted && !open) {
        auto *modal = new GlassModal(m_motion, this);
        // The enumerator's own name ends the object name, as in shell.palette.NewFolder, so
        // renaming an enumerator changes what a lookup by name must use.
        modal->setObjectName(QStringLiteral("shell.palette.%1")
                                 .arg(QString::fromLatin1(QMetaEnum::fromType<Palette>().valueToKey(int(palette)))));
        modal->setGeometry(rect());
        modal->setContent(buildContent(palette));
        connect(modal, &GlassModal::dismissed, this, [this, palette] { m_host.setPaletteShown(palette, false); });
        // Entered before the layer is shown, so that a resize caused by showing it reaches the new
        // modal too.
        m_modals.insert(palette, modal);
        show();
        raise();
        modal->present();
        // Stacked in the palettes' order, whatever order they opened in.
        for (Palette other : allPalettes()) {
            if (GlassModal *stacked = m_modals.value(other))
                stacked->raise();
        }
    } else if (!wanted && open) {
        // Taken out of the hash before closing, so the palette already counts as closed if the
        // close leads back here. Deletion waits for the event loop, because the call may come from
        // a button inside this very modal.
        m_modals.remove(palette);
        open->close();
        open->deleteLater();
    }
    bool anyOpen = false;
    for (const auto &modal : std::as_const(m_modals))
        anyOpen = anyOpen || modal;
    // The layer stays up while at least one modal is left: closing QuickAdd over an open
    // QuickPanel must not hide both.
    setVisible(anyOpen);
}

QWidget *PalettesLayer::buildContent(Palette palette)
{
    const auto close = [this, palette] { m_host.setPaletteShown(palette, false); };
    // A registered factory wins even for NewFolder; the folder creator is asked only without one.
    if (const auto factory = m_factories.value(palette))
        return factory(close);
    if (palette == Palette::NewFolder && m_folderCreator) {
        auto *sheet = new NewFolderSheet(m_folderCreator);
        connect(sheet, &NewFolderSheet::finished, this, close);
        return sheet;
    }
    return standIn(palette);
}

QWidget *PalettesLayer::standIn(Palette palette)
{
    auto *state = new EmptyState(symbolOf(palette), title(palette));
    state->setPaintsBackground(false);
    state->setMinimumSize(380, 260);
    QPushButton *close = state->addButton(localized(u"Закрыть", u"Close"), true);
    connect(close, &QPushButton::clicked, this, [this, palette] { m_host.setPaletteShown(palette, false); });
    return state;
}

void PalettesLayer::perform(PhysicalShortcutKey::Action action)
{
    using Action = PhysicalShortcutKey::Action;
    switch (action) {
    case Action::Search:
        m_host.focusSearch();
        break;
    case Action::Dictation:
        m_host.startDictation();
        break;
    case Action::NewReminder:
        m_host.setPaletteShown(Palette::NewReminder, true);
        break;
    case Action::ShowSettings:
        m_host.openSettings();
        break;
    case Action::CollapseLists:
        m_host.setAllListsCollapsed(true);
        break;
    case Action::ExpandLists:
        m_host.setAllListsCollapsed(false);
        break;
    case Action::TodaysReminders:
        m_host.showTodaysReminders();
        break;
    case Action::ShowToday:
        m_host.showToday();
        break;
    case Action::RestoreDeleted:
        m_host.restoreLastDeleted();
        break;
    case Action::ShowCalendar:
        m_host.setWorkspace(Workspace::Calendar);
        break;
    case Action::ShowBoard:
        m_host.setWorkspace(Workspace::Board);
        break;
    case Action::ShowNotes:
        m_host.setWorkspace(Workspace::Notes);
        break;
    case Action::ShowPeople:
        m_host.setWorkspace(Workspace::People);
        break;
    case Action::ShowMeetings:
        m_host.setWorkspace(Workspace::Meetings);
        break;
    case Action::RecordMeeting:
        m_host.showTranscription();
        break;
    }
}

} // namespace talvor
