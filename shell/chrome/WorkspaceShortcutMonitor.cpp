/*
 * Turns physical key presses in the main window into actions. A press arrives in eventFilter()
 * through the watched QWindow, handleKeyPress() drops repeats and presses in an inactive window,
 * and WorkspaceShortcuts::action() maps modifiers and key code to an action or to nothing. The
 * event is consumed when an action was found; otherwise it goes on to the widgets. follow() keeps
 * the filters on the owner's current top-level widget and its native window, and runs again when
 * either changes.
 */
#include "shell/chrome/WorkspaceShortcutMonitor.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace talvor {

namespace WorkspaceShortcuts {

std::optional<Action> action(Qt::KeyboardModifiers modifiers, std::optional<quint16> keyCode, bool editingText)
{
    if (!keyCode)
        return std::nullopt;
    // With the other flags masked out, the comparisons below can be exact: Ctrl+Alt equals neither
    // combination and gives no action. Key 17 shows why both are needed, as it means ShowToday
    // with Ctrl and TodaysReminders with Shift+Ctrl.
    const Qt::KeyboardModifiers counted =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (counted == Qt::ControlModifier) {
        switch (*keyCode) {
        case 40:
            return Action::Search;
        case 45:
            return Action::NewReminder;
        case 43:
            return Action::ShowSettings;
        case 33:
            return Action::CollapseLists;
        case 30:
            return Action::ExpandLists;
        case 17:
            return Action::ShowToday;
        case 6:
            // No action makes handleKeyPress() return false, so the press travels on to the
            // focused text widget.
            return editingText ? std::nullopt : std::optional(Action::RestoreDeleted);
        case 18:
            return Action::ShowCalendar;
        case 19:
            return Action::ShowBoard;
        case 20:
            return Action::ShowNotes;
        case 21:
            return Action::ShowPeople;
        case 23:
            return Action::ShowMeetings;
        default:
            return std::nullopt;
        }
    }
    if (counted == (Qt::ShiftModifier | Qt::ControlModifier)) {
        switch (*keyCode) {
        case 2:
            return Action::Dictation;
        case 17:
            return Action::TodaysReminders;
        case 15:
            return Action::RecordMeeting;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace WorkspaceShortcuts

namespace {

// A null widget fails every cast, so a window without a focused widget counts as not editing.
bool editsText(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

WorkspaceShortcutMonitor::WorkspaceShortcutMonitor(QWidget &owner,
                                                   std::function<void(PhysicalShortcutKey::Action)> perform)
    : QObject(&owner), m_owner(owner), m_perform(std::move(perform))
{
    owner.installEventFilter(this);
    follow();
}

void WorkspaceShortcutMonitor::follow()
{
    QWidget *topLevel = m_owner.window();
    if (topLevel != m_topLevel) {
        // The owner's own filter has to stay even when the owner was the top level until now,
        // because it is what reports the next ParentChange.
        if (m_topLevel && m_topLevel != &m_owner)
            m_topLevel->removeEventFilter(this);
        m_topLevel = topLevel;
        if (topLevel != &m_owner)
            topLevel->installEventFilter(this);
    }
    // The handle is null until the native window is created; the Show and WinIdChange events of
    // the top level bring us back here to pick it up.
    QWindow *window = topLevel->windowHandle();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool WorkspaceShortcutMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress)
        return handleKeyPress(static_cast<const QKeyEvent &>(*event));
    if ((watched == &m_owner && event->type() == QEvent::ParentChange)
        || (watched == m_topLevel && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)))
        follow();
    return QObject::eventFilter(watched, event);
}

bool WorkspaceShortcutMonitor::handleKeyPress(const QKeyEvent &event)
{
    if (event.isAutoRepeat() || !m_topLevel || !m_topLevel->isActiveWindow())
        return false;
    const auto action = WorkspaceShortcuts::action(event.modifiers(), PhysicalShortcutKey::keyCode(event),
                                                   editsText(m_topLevel->focusWidget()));
    if (!action)
        return false;
    if (m_perform)
        m_perform(*action);
    return true;
}

} // namespace talvor
