/*
 * Counts and cuts text at the character boundaries ICU finds, with one iterator per thread that is
 * pointed at each new text. If ICU gives no iterator, both functions fall back to UTF-16 units.
 */
#include "notes/model/NoteText.h"

#include "core/IcuBridge.h"

#include <unicode/brkiter.h>

#include <memory>

namespace talvor {
namespace {

// The character iterator of this thread, over `text`; none when ICU cannot make one.
icu::BreakIterator *charactersOf(const icu::UnicodeString &text)
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    // The iterator refers to `text` without copying it, so the caller keeps the string alive while
    // it steps.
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
        if (++count > limit)
            break;
    }
    return count;
}

QString leadingCharacters(QStringView text, qsizetype count)
{
    // A character takes at least one UTF-16 unit, so a text this short needs no cut.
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
        // A boundary is a UTF-16 offset: for "e", U+0301, "x" and a count of 1 it is 2, which
        // keeps the accent.
        end = next;
    }
    return text.left(end).toString();
}

} // namespace talvor
