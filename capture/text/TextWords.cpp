/*
 * Cuts a text into runs of letters and digits, stepping through it by ICU character boundaries so
 * that each word also carries its count of user-perceived characters.
 */
#include "capture/text/TextWords.h"

#include "capture/text/CharacterBreaks.h"
#include "core/IcuBridge.h"


namespace talvor {
namespace {

bool isWordCharacter(const icu::UnicodeString &text, int32_t start)
{
    // Only the first code point decides, so a letter followed by combining accents still counts as
    // one word character.
    return QChar::isLetterOrNumber(char32_t(text.char32At(start)));
}

} // namespace

QList<TextWord> splitIntoWords(QStringView text)
{
    QList<TextWord> words;
    icu::BreakIterator *characters = characterBreaks();
    if (!characters || text.isEmpty())
        return words;
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    characters->setText(unicodeText);
    TextWord current;
    qsizetype wordStart = 0;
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
        ++current.characters;
    }
    // The end of the text closes a word still open: "ab, c" gives "ab" with 2 characters, then "c"
    // with 1.
    close(unicodeText.length());
    return words;
}

} // namespace talvor
