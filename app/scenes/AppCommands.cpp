#include "app/scenes/AppCommands.h"

#include "app/language/Localization.h"

#include <QAction>

namespace talvor {
AppCommands::AppCommands(QObject *parent)
    : QObject(parent), m_today(new QAction(this)), m_restoreDeleted(new QAction(this)), m_quit(new QAction(this))
{
    m_today->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_restoreDeleted->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);
    // Text fields take their own undo shortcut first (shortcut override), so the window-wide
    // shortcut only fires where no text field has focus.
    for (QAction *action : {m_today, m_restoreDeleted, m_quit})
        action->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_today, &QAction::triggered, this, &AppCommands::todayRequested);
    connect(m_restoreDeleted, &QAction::triggered, this, &AppCommands::restoreDeletedRequested);
    connect(m_quit, &QAction::triggered, this, &AppCommands::quitRequested);
    connect(&Localization::shared(), &Localization::languageChanged, this, &AppCommands::retranslate);
    retranslate();
}

void AppCommands::retranslate()
{
    m_today->setText(localized(u"Сегодня", u"Today"));
    m_restoreDeleted->setText(localized(u"Вернуть удалённое", u"Restore deleted"));
    m_quit->setText(localized(u"Выйти из Talvor", u"Quit Talvor"));
}

} // namespace talvor
