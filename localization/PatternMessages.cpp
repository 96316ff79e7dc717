/*
 * Translates messages that have a fixed beginning and end around a variable reason. The two fixed
 * pieces are looked up in the text table and the reason is copied between them unchanged. The same
 * patterns supply the list of pieces that the built-in tables are checked against, so a new
 * pattern is covered by that check as well.
 */
#include "localization/PatternMessages.h"

#include <array>

namespace talvor {

namespace {

using Language = Localization::Language;

struct Pattern {
    QStringView prefix;
    QStringView suffix;
};

// The stop pattern is tried first.
constexpr std::array<Pattern, 2> patterns{{
    {u"Recording stopped: ", u" The audio was kept for recovery."},
    {u"Recording stopped early: ", u" Transcribing the saved part."},
}};

std::optional<QString> piece(const Localization::TranslationTable &texts, QStringView english, Language language)
{
    const auto row = texts.constFind(english.toString());
    if (row == texts.cend())
        return std::nullopt;
    const auto text = row->constFind(language);
    if (text == row->cend())
        return std::nullopt;
    return *text;
}

} // namespace

std::optional<QString> translatePatternMessage(const Localization::TranslationTable &texts, const QString &english,
                                               Language language)
{
    for (const Pattern &pattern : patterns) {
        // The two beginnings differ right after "Recording stopped", so a message can match at
        // most one pattern.
        if (!english.startsWith(pattern.prefix) || !english.endsWith(pattern.suffix))
            continue;
        const std::optional<QString> prefix = piece(texts, pattern.prefix, language);
        const std::optional<QString> suffix = piece(texts, pattern.suffix, language);
        // With one piece missing the result is nothing, so the caller shows the whole message in
        // English instead of a half-translated one.
        if (!prefix || !suffix)
            return std::nullopt;
        // The one space after the prefix's colon may also begin the suffix: then nothing is between.
        const QStringView rest = QStringView(english).sliced(pattern.prefix.size());
        // In "Recording stopped: The audio was kept for recovery." the prefix takes 19 of 51
        // characters and leaves 32, one fewer than the suffix's 33. Chopping 33 from that would be
        // out of range, so the middle is empty.
        const QStringView middle = rest.size() < pattern.suffix.size() ? QStringView()
                                                                        : rest.chopped(pattern.suffix.size());
        // No spacing is added here; the spaces around the reason come from the translated pieces.
        QString message = *prefix;
        message += middle;
        message += *suffix;
        return message;
    }
    return std::nullopt;
}

QStringList patternMessagePieces()
{
    QStringList pieces;
    for (const Pattern &pattern : patterns)
        pieces << pattern.prefix.toString() << pattern.suffix.toString();
    return pieces;
}

} // namespace talvor
