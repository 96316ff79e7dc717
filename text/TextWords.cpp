/*
 * Cuts text into runs of letters and numbers and counts the characters of each run. Text made of
 * simple scripts is scanned by code unit; the rest goes through ICU's character boundaries, where
 * a character may span several units. Both paths must agree on simple text, since the choice
 * between them is about speed.
 */
#include "text/TextWords.h"

#include "text/CharacterBreaks.h"
#include "core/IcuBridge.h"

#include <algorithm>


namespace talvor {
namespace {

bool isWordCharacter(const icu::UnicodeString &text, int32_t start)
{
    return QChar::isLetterOrNumber(char32_t(text.char32At(start)));
}

} // namespace

// Whether every code unit is a character of its own: no surrogates, marks or joiners, and no
// scripts whose clusters span letters (Hangul jamo, Thai and Lao vowels, Indic scripts).
bool isOneUnitPerCharacter(QStringView text)
{
    // A block missing from these ranges only sends its text down the slower path, while one added
    // wrongly would cut characters apart and miscount them. Carriage return is excluded because
    // together with a line feed it forms one character of two units.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        const bool simpleBlock = u < 0x0300 || (u >= 0x0400 && u < 0x0483) || (u >= 0x048A && u < 0x0530) ||
                                 (u >= 0x2000 && u < 0x200B) || (u >= 0x2010 && u < 0x2060) ||
                                 (u >= 0x3000 && u < 0x302A) || (u >= 0x3030 && u < 0x3099) || (u >= 0x309B && u < 0x3100) ||
                                 (u >= 0x4E00 && u < 0xA000) || (u >= 0xFF01 && u < 0xFF9E);
        return simpleBlock && u != 0x0D;
    });
}

// The words of a text whose characters are its code units.
QList<TextWord> splitSimpleText(QStringView text)
{
    QList<TextWord> words;
    qsizetype start = -1;
    // Runs one step past the end so that a word reaching the end of the text is closed too. In
    // "ab, c" the comma closes "ab" at 2, and the extra step at 5 closes "c".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool word = i < text.size() && text[i].isLetterOrNumber();
        if (word && start < 0)
            start = i;
        if (!word && start >= 0) {
            words.append({text.sliced(start, i - start).toString(), int(i - start)});
            start = -1;
        }
    }
    return words;
}

QList<TextWord> splitIntoWords(QStringView text)
{
    if (isOneUnitPerCharacter(text))
        return splitSimpleText(text);
    QList<TextWord> words;
    icu::BreakIterator *characters = characterBreaks();
    if (!characters || text.isEmpty())
        return words;
    // The iterator refers to this string while it walks, so it has to be a local that lives until
    // the loop is done.
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    characters->setText(unicodeText);
    TextWord current;
    qsizetype wordStart = 0;
    // Does nothing when no word is open, so neighbouring separators produce no empty pieces.
    const auto close = [&](int32_t end) {
        if (current.characters > 0) {
            current.text = text.sliced(wordStart, end - wordStart).toString();
            words.append(std::move(current));
        }
        current = TextWord();
    };
    for (int32_t start = characters->first(), end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        if (!isWordCharacter(unicodeText, start)) {
            close(start);
            continue;
        }
        if (current.characters == 0)
            wordStart = start;
        // Counts characters, not units: "e" with a combining accent followed by "a" is three units
        // of text but two characters.
        ++current.characters;
    }
    // No separator follows a word at the very end, so it is closed here.
    close(unicodeText.length());
    return words;
}

} // namespace talvor
