/*
 * Trims, splits, counts and re-cases text for the capture rules. The trimming functions share one
 * loop and differ only in the test they pass to it, which looks at single UTF-16 units. The
 * functions that deal in user-perceived characters share this thread's ICU iterator, so each sets
 * its own text first and finishes its walk before returning.
 */
#include "text/CaptureText.h"

#include "text/CharacterBreaks.h"

#include "core/IcuBridge.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace talvor {
namespace {

// When everything is dropped, start meets end, the second loop does not run and the result is
// empty.
template<typename Drop>
QString trimmedBy(QStringView text, Drop drop)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text[start].unicode()))
        ++start;
    while (end > start && drop(text[end - 1].unicode()))
        --end;
    return text.sliced(start, end - start).toString();
}

} // namespace

// The root locale keeps the result the same on each system. The length can change, so offsets into
// the result do not fit the input.
QString lowercased(QStringView text)
{
    icu::UnicodeString lower = icu_bridge::toIcu(text);
    lower.toLower(icu::Locale::getRoot());
    return icu_bridge::fromIcu(lower);
}

bool isWhitespace(char16_t c)
{
    return c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : bool(u_isUWhiteSpace(c));
}

QString trimmedWhitespace(QStringView text)
{
    return trimmedBy(text, isWhitespace);
}

QString trimmedCharacters(QStringView text, QStringView characters)
{
    return trimmedBy(text, [characters](char16_t c) { return characters.contains(QChar(c)); });
}

// One joint test clears mixed ends: with "," the text " , , x" becomes "x", where one trim after
// the other would leave " , x".
QString trimmedWhitespaceAnd(QStringView text, QStringView characters)
{
    return trimmedBy(text, [characters](char16_t c) { return isWhitespace(c) || characters.contains(QChar(c)); });
}

// The pieces are views into the caller's text, which must outlive them.
QList<QStringView> lineFeedPieces(QStringView text)
{
    QList<QStringView> pieces;
    qsizetype from = 0;
    // Running to i == size makes the end close the last piece. "a\n\nb" gives "a" at 1, nothing at
    // 2 and "b" at 4.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r')))
            continue;
        if (i > from)
            pieces.append(text.sliced(from, i - from));
        from = i + 1;
    }
    return pieces;
}

int characterCount(QStringView text)
{
    icu::BreakIterator *characters = characterBreaks();
    if (!characters)
        return int(text.size());
    // The iterator refers to this string, so it must live until the walk ends.
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    characters->setText(unicodeText);
    int count = 0;
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next())
        ++count;
    return count;
}

QString leadingCharacters(QStringView text, int count)
{
    icu::BreakIterator *characters = characterBreaks();
    if (!characters || count <= 0)
        return count <= 0 ? QString() : text.toString();
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    characters->setText(unicodeText);
    // Holds the last real boundary, so a short text is returned whole.
    int32_t end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE)
            break;
        end = next;
    }
    return text.first(end).toString();
}

QString uppercasingFirstCharacter(QStringView text)
{
    icu::BreakIterator *characters = characterBreaks();
    if (text.isEmpty() || !characters)
        return text.toString();
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    characters->setText(unicodeText);
    const int32_t firstEnd = characters->following(0);
    // Upper-casing may lengthen the character ("ß" becomes "SS"), so the rest is cut from the
    // original text.
    icu::UnicodeString first(unicodeText, 0, firstEnd);
    first.toUpper(icu::Locale::getRoot());
    return icu_bridge::fromIcu(first) + text.sliced(firstEnd).toString();
}

QString visibleText(QStringView text)
{
    QString visible;
    visible.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool blank = isWhitespace(u) || u_charType(u) == U_CONTROL_CHAR || u == 0x200B || u == 0x2060 ||
                           u == 0xFEFF;
        if (blank) {
            // The space waits for the next visible character, so blanks at either end leave none:
            // " a \t b " becomes "a b".
            pendingSpace = !visible.isEmpty();
            continue;
        }
        if (pendingSpace)
            visible.append(u' ');
        pendingSpace = false;
        visible.append(c);
    }
    return visible;
}

bool containsAny(QStringView text, std::initializer_list<QStringView> words)
{
    return std::any_of(words.begin(), words.end(), [text](QStringView word) { return text.contains(word); });
}

} // namespace talvor
