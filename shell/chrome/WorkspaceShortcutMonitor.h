#pragma once

#include "platform/keys/PhysicalShortcutKey.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>


namespace talvor {

// The shortcuts of the main window, matched by physical key so that they work under any
// keyboard layout: with Ctrl alone K search, N new reminder, comma settings, [ and ] collapse
// and expand the lists, T today, Z restore deleted (not while text is edited, which keeps its
// own undo), 1 to 5 the calendar, the reminders board, the notes, the people and the meeting
// transcripts; with Shift and Ctrl, D dictation, T today's reminders and R the meeting
// recording. Any other modifier
// (Alt, Meta) makes no shortcut; Caps Lock and the keypad flag do not count.
namespace WorkspaceShortcuts {

using Action = PhysicalShortcutKey::Action;

std::optional<Action> action(Qt::KeyboardModifiers modifiers, std::optional<quint16> keyCode, bool editingText);

} // namespace WorkspaceShortcuts

// Catches the shortcuts in the window of `owner` before its widgets see them, while that
// window is the active one, and hands each press to `perform`; a caught press goes no
// further, repeats of a held key pass. It follows `owner` into whatever window it is put in.
class WorkspaceShortcutMonitor : public QObject {
    Q_OBJECT

public:
    WorkspaceShortcutMonitor(QWidget &owner, std::function<void(PhysicalShortcutKey::Action)> perform);

    // The window whose keys are watched; none while the owner is in no shown window.
    QWindow *watchedWindow() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    bool handleKeyPress(const QKeyEvent &event);

    QWidget &m_owner;
    std::function<void(PhysicalShortcutKey::Action)> m_perform;
    QPointer<QWidget> m_topLevel;
    QPointer<QWindow> m_window;
};

} // namespace talvor
