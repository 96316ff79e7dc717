/*
 * Maps key events to physical keys through one table that lists each key's ANSI code, evdev code
 * and US character. An event is matched by scan code, or by its Qt key if it has no scan code, and
 * the ANSI code found leads on to the character.
 */
#include "platform/keys/PhysicalShortcutKey.h"

#include <QKeyEvent>

#include <array>

namespace talvor::PhysicalShortcutKey {

namespace {

struct Key {
    quint16 ansiKeyCode;
    // The Linux input event code of the same key (linux/input-event-codes.h).
    quint16 evdevCode;
    char16_t character;
};

// No value occurs twice within a column, so a search by any of the three finds at most one key.
// ANSI code 0 is a real key, "a", which is why the look-ups answer with an optional and not with 0
// for none.
constexpr std::array<Key, 39> keys{{
    {0, 30, u'a'},  {1, 31, u's'},  {2, 32, u'd'},  {3, 33, u'f'},  {4, 35, u'h'},  {5, 34, u'g'},
    {6, 44, u'z'},  {7, 45, u'x'},  {8, 46, u'c'},  {9, 47, u'v'},  {11, 48, u'b'}, {12, 16, u'q'},
    {13, 17, u'w'}, {14, 18, u'e'}, {15, 19, u'r'}, {16, 21, u'y'}, {17, 20, u't'}, {18, 2, u'1'},
    {19, 3, u'2'},  {20, 4, u'3'},  {21, 5, u'4'},  {22, 7, u'6'},  {23, 6, u'5'},  {25, 10, u'9'},
    {26, 8, u'7'},  {28, 9, u'8'},  {29, 11, u'0'}, {30, 27, u']'}, {31, 24, u'o'}, {32, 22, u'u'},
    {33, 26, u'['}, {34, 23, u'i'}, {35, 25, u'p'}, {37, 38, u'l'}, {38, 36, u'j'}, {40, 37, u'k'},
    {43, 51, u','}, {45, 49, u'n'}, {46, 50, u'm'},
}};

// X11 and Wayland report the evdev code shifted by this much.
constexpr quint32 xkbKeycodeOffset = 8;

template <typename Matches>
const Key *find(Matches matches)
{
    for (const Key &key : keys) {
        if (matches(key))
            return &key;
    }
    return nullptr;
}

// The US character that a layout-dependent Qt key names, for the keys of the table.
std::optional<char16_t> characterOfQtKey(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return char16_t(u'a' + (qtKey - Qt::Key_A));
    // Qt gives these keys the value of their Unicode character, so a cast is enough: Key_Comma is
    // 0x2c, a comma.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || qtKey == Qt::Key_Comma || qtKey == Qt::Key_BracketLeft
        || qtKey == Qt::Key_BracketRight)
        return char16_t(qtKey);
    return std::nullopt;
}

} // namespace

std::optional<QString> character(quint16 keyCode)
{
    const Key *key = find([keyCode](const Key &candidate) { return candidate.ansiKeyCode == keyCode; });
    if (!key)
        return std::nullopt;
    return QString(QChar(key->character));
}

std::optional<quint16> keyCode(const QKeyEvent &event)
{
    const Key *key = nullptr;
    // Scan code 28 is evdev code 20, the key "t", and gives ANSI code 17 under every layout. A
    // scan code outside the table gives none; the Qt key is not tried then, as it could name a
    // different physical key.
    if (const quint32 scanCode = event.nativeScanCode(); scanCode != 0) {
        key = find([scanCode](const Key &candidate) { return candidate.evdevCode + xkbKeycodeOffset == scanCode; });
    } else if (const auto typed = characterOfQtKey(event.key())) {
        key = find([typed](const Key &candidate) { return candidate.character == *typed; });
    }
    if (!key)
        return std::nullopt;
    return key->ansiKeyCode;
}

std::optional<QString> character(const QKeyEvent &event)
{
    const auto code = keyCode(event);
    return code ? character(*code) : std::nullopt;
}

} // namespace talvor::PhysicalShortcutKey
