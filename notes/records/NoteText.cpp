/*
 * Counts, cuts, moves through and splits text by the characters a reader sees, which may take
 * several code units. Each function converts its text for ICU and has charactersOf point the
 * thread's iterator at it. Offsets are UTF-16 units on both sides, so ICU's results index the Qt
 * text directly. Where no iterator can be made, code units stand in for characters.
 */
#include "notes/records/NoteText.h"

#include "core/IcuBridge.h"

#include <unicode/brkiter.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace talvor {
namespace {

// The character iterator of this thread, over `text`; none when ICU cannot make one.
icu::BreakIterator *charactersOf(const icu::UnicodeString &text)
{
    // Made once per thread, so that threads never share an iterator's position; a failed attempt
    // is kept as null and not repeated.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    if (iterator)
        iterator->setText(text);
    return iterator.get();
}

} // namespace

qsizetype characterCountUpTo(QStringView text, qsizetype limit)
{
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    icu::BreakIterator *characters = charactersOf(unicodeText);
    if (!characters)
        return text.size();
    qsizetype count = 0;
    characters->first();
    while (characters->next() != icu::BreakIterator::DONE) {
        // Stops one past the limit, which tells "more" from "exactly": ten characters with a limit
        // of 3 give 4.
        if (++count > limit)
            break;
    }
    return count;
}

QString leadingCharacters(QStringView text, qsizetype count)
{
    // A character takes at least one code unit, so a text this short cannot hold more than `count`
    // characters.
    if (text.size() <= count)
        return text.toString();
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    icu::BreakIterator *characters = charactersOf(unicodeText);
    if (!characters)
        return text.left(count).toString();
    int32_t end = characters->first();
    for (qsizetype taken = 0; taken < count; ++taken) {
        const int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE)
            break;
        end = next;
    }
    return text.left(end).toString();
}

qsizetype movedByCharacters(QStringView text, qsizetype position, qsizetype count)
{
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    icu::BreakIterator *characters = charactersOf(unicodeText);
    if (!characters)
        return std::clamp(position + count, qsizetype(0), text.size());
    int32_t at = int32_t(position);
    for (qsizetype moved = 0; moved < std::abs(count); ++moved) {
        // Both calls accept a position inside a character and go to its edge. For "e" with a
        // combining accent and then "x", one step from 0 leads to 2. At either end of the text the
        // position stays where it is.
        const int32_t next = count > 0 ? characters->following(at) : characters->preceding(at);
        if (next == icu::BreakIterator::DONE)
            break;
        at = next;
    }
    return at;
}

QStringList textWords(QStringView text)
{
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    icu::BreakIterator *characters = charactersOf(unicodeText);
    QStringList words;
    qsizetype wordStart = -1;
    const auto endWord = [&](qsizetype at) {
        if (wordStart >= 0)
            words.append(text.sliced(wordStart, at - wordStart).toString());
        wordStart = -1;
    };
    int32_t start = characters ? characters->first() : 0;
    while (start < text.size()) {
        const int32_t end = characters ? characters->next() : start + 1;
        char32_t first = text[start].unicode();
        if (text[start].isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate())
            first = QChar::surrogateToUcs4(text[start], text[start + 1]);
        // The first code point decides for the whole character, so a combining accent stays in its
        // word. "re-do 2" gives "re", "do" and "2".
        if (QChar::isLetterOrNumber(first)) {
            if (wordStart < 0)
                wordStart = start;
        } else {
            endWord(start);
        }
        start = end == icu::BreakIterator::DONE ? int32_t(text.size()) : end;
    }
    // Closes a word that runs to the end of the text.
    endWord(text.size());
    return words;
}

} // namespace talvor
