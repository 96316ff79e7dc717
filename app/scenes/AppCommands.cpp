#include "app/scenes/AppCommands.h"

#include "localization/Localization.h"

#include <QAction>
#include <QActionGroup>

namespace talvor {
AppCommands::AppCommands(QObject *parent)
    : QObject(parent), m_today(new QAction(this)), m_restoreDeleted(new QAction(this)), m_quit(new QAction(this)),
      m_sidebar(new QAction(this)), m_notesPanel(new QAction(this)), m_recordMeeting(new QAction(this)),
      m_workspaces(new QActionGroup(this))
{
    m_today->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_restoreDeleted->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);
    m_sidebar->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    m_notesPanel->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    // The window's shortcut monitor takes the same physical key first, under any layout.
    m_recordMeeting->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    m_recordMeeting->setShortcutContext(Qt::WindowShortcut);
    // Checked by the window while the column shows; a trigger asks to switch it.
    for (QAction *action : {m_sidebar, m_notesPanel}) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    // Text fields take their own undo shortcut first (shortcut override), so the window-wide
    // shortcut only fires where no text field has focus.
    for (QAction *action : {m_today, m_restoreDeleted, m_quit, m_sidebar, m_notesPanel})
        action->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_today, &QAction::triggered, this, &AppCommands::todayRequested);
    connect(m_restoreDeleted, &QAction::triggered, this, &AppCommands::restoreDeletedRequested);
    connect(m_quit, &QAction::triggered, this, &AppCommands::quitRequested);
    connect(m_sidebar, &QAction::triggered, this, &AppCommands::sidebarToggleRequested);
    connect(m_notesPanel, &QAction::triggered, this, &AppCommands::notesPanelToggleRequested);
    connect(m_recordMeeting, &QAction::triggered, this, &AppCommands::recordMeetingRequested);
    // The digits of the main row; the window's shortcut monitor matches the same physical keys
    // under layouts that put other characters there.
    int digit = Qt::Key_1;
    for (const Workspace workspace : menuWorkspaces()) {
        auto *action = new QAction(m_workspaces);
        action->setCheckable(true);
        action->setData(int(workspace));
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(digit++)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, workspace] { Q_EMIT workspaceRequested(workspace); });
    }
    followWorkspace(Workspace::Calendar);
    connect(&Localization::shared(), &Localization::languageChanged, this, &AppCommands::retranslate);
    retranslate();
}

const QList<Workspace> &AppCommands::menuWorkspaces()
{
    static const QList<Workspace> workspaces{Workspace::Calendar, Workspace::Board, Workspace::Notes,
                                             Workspace::People, Workspace::Meetings};
    return workspaces;
}

QAction *AppCommands::workspace(Workspace workspace) const
{
    for (QAction *action : m_workspaces->actions())
        if (action->data().toInt() == int(workspace))
            return action;
    return nullptr;
}

void AppCommands::followWorkspace(Workspace shown)
{
    // The second calendar and notes workspaces check their family's entry.
    const Workspace entry = isCalendarWorkspace(shown) ? Workspace::Calendar : shown;
    for (QAction *action : m_workspaces->actions())
        action->setChecked(action->data().toInt() == int(entry));
}

void AppCommands::retranslate()
{
    m_today->setText(localized(u"Сегодня", u"Today"));
    m_restoreDeleted->setText(localized(u"Вернуть удалённое", u"Restore deleted"));
    m_quit->setText(localized(u"Выйти из Talvor", u"Quit Talvor"));
    m_sidebar->setText(localized(u"Панель напоминаний", u"Reminders sidebar"));
    m_notesPanel->setText(localized(u"Панель заметок", u"Notes panel"));
    m_recordMeeting->setText(localized(u"Открыть запись встречи", u"Open meeting recording"));
    for (QAction *action : m_workspaces->actions())
        action->setText(workspaceTitle(Workspace(action->data().toInt())));
}

} // namespace talvor
