#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

class QKeyEvent;

namespace talvor {

// Shortcuts are bound to physical keys, not to the characters of the active layout: with a
// Russian layout the key in the place of the US "t" still triggers the shortcut written "t".
// Keys are named by the ANSI virtual key codes that the shortcut tables are written in.
namespace PhysicalShortcutKey {

// The workspace shortcut actions, in their fixed order.
enum class Action {
    Search,
    Dictation,
    NewReminder,
    ShowSettings,
    CollapseLists,
    ExpandLists,
    TodaysReminders,
    ShowToday,
    RestoreDeleted,
    ShowCalendar,
    ShowBoard,
    ShowNotes,
    ShowPeople,
    ShowMeetings,
    RecordMeeting,
};

inline size_t qHash(Action action, size_t seed = 0) noexcept
{
    return ::qHash(int(action), seed);
}

// The character the key carries on the US layout: a to z, the digits of the main row, ",",
// "[" and "]"; none for every other key code.
std::optional<QString> character(quint16 keyCode);

// The ANSI key code of the physical key pressed. It comes from the event's hardware scan
// code (the evdev code plus 8 on X11 and Wayland); when the platform gives none, from the
// event's Qt key, which follows the active layout.
std::optional<quint16> keyCode(const QKeyEvent &event);

// The US-layout character of the physical key pressed.
std::optional<QString> character(const QKeyEvent &event);

} // namespace PhysicalShortcutKey

} // namespace talvor
