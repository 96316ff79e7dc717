/*
 * Maps one key press to at most one canvas command. Its only memory is the digit window that D
 * opens, so the same digit can give a command or pass on depending on what came before.
 */
#include "calendar/canvas/CanvasKeys.h"

namespace talvor {

std::optional<CanvasKeyCommand> CanvasKeyHandler::decide(const CanvasKeyPress &press)
{
    using Action = CanvasKeyCommand::Action;
    if (press.key == Qt::Key_Backspace || press.key == Qt::Key_Delete)
        return CanvasKeyCommand{Action::DeleteSelected};

    const Qt::KeyboardModifiers mods = press.modifiers;
    const bool command = mods & Qt::ControlModifier;
    const bool anyCommand = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;

    if (!anyCommand && press.key == Qt::Key_Left)
        return CanvasKeyCommand{Action::Step, -1};
    if (!anyCommand && press.key == Qt::Key_Right)
        return CanvasKeyCommand{Action::Step, +1};

    // Keypad input becomes an empty string, which matches no digit or letter below.
    const QString c = press.keypad ? QString() : press.character.value_or(QString()).toLower();
    bool isNumber = false;
    const int digit = c.toInt(&isNumber);
    if (isNumber && digit >= 1 && digit <= 6) {
        const bool inWindow =
            m_awaitDayCount && m_clock.now().secondsSince(m_awaitSince) < dayCountWindowSeconds;
        if (!command && !inWindow)
            return std::nullopt;
        m_awaitDayCount = false;
        return CanvasKeyCommand{Action::SetDayCount, digit};
    }

    // Ctrl-Shift-D fails both halves: Shift rules out the first, Ctrl the second.
    if ((command && !shift && c == u"d") || (!anyCommand && c == u"d")) {
        m_awaitDayCount = true;
        m_awaitSince = m_clock.now();
        return CanvasKeyCommand{Action::ShowDays};
    }
    if (anyCommand)
        return std::nullopt;
    std::optional<CanvasKeyCommand> found;
    if (c == u"w")
        found = CanvasKeyCommand{Action::ShowWeek};
    else if (c == u"m")
        found = CanvasKeyCommand{Action::ShowMonth};
    else if (c == u"t")
        found = CanvasKeyCommand{Action::GoToToday};
    // D, W, 3 leaves the 3 unhandled, while D, Left, 3 within the window still sets three days, as
    // the arrows return earlier without closing it.
    if (found)
        m_awaitDayCount = false;
    return found;
}

} // namespace talvor
