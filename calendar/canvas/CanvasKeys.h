#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <Qt>
#include <QString>

#include <optional>

namespace talvor {

// One key press as the canvas reads it: the Qt key (for the layout-free keys Delete, Forward
// Delete and the arrows), the US-layout character of the physical key (PhysicalShortcutKey),
// the modifiers, and whether it came from the numeric keypad.
struct CanvasKeyPress {
    int key = 0;
    std::optional<QString> character;
    Qt::KeyboardModifiers modifiers;
    bool keypad = false;
};

// What a key asks of the canvas.
struct CanvasKeyCommand {
    enum class Action { DeleteSelected, Step, ShowDays, ShowWeek, ShowMonth, GoToToday, SetDayCount };
    Action action;
    // The step (−1, +1) or the day count (1 to 6).
    int value = 0;
    friend bool operator==(const CanvasKeyCommand &, const CanvasKeyCommand &) = default;
};

// The keys of the calendar screen, by physical key. Ctrl stands for Command, and a command
// modifier is any of Ctrl, Alt and Meta:
// - Delete, Forward Delete (any modifiers): delete the selected block;
// - left and right arrow without a command modifier: one step back or forward;
// - D without a command modifier, or Ctrl-D without Shift: the days mode; a digit 1 to 6 may
//   follow within 1.5 s (with any modifiers) to set the number of days;
// - Ctrl with 1 to 6: that many days at once;
// - W, M, T without a command modifier: week, month, today.
// Every other key, and the keypad digits, are none of the canvas's. The digit window runs on
// the injected clock and is not closed by time, only found over.
class CanvasKeyHandler {
public:
    static constexpr double dayCountWindowSeconds = 1.5;

    explicit CanvasKeyHandler(const Clock &clock) : m_clock(clock) {}

    // The command of the key, or none when the key passes on.
    std::optional<CanvasKeyCommand> decide(const CanvasKeyPress &press);

private:
    const Clock &m_clock;
    bool m_awaitDayCount = false;
    Date m_awaitSince{-1e18};
};

} // namespace talvor
