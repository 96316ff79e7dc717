#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace talvor {

// The text conventions of the capture rules.

// Unicode lower-casing of the whole text, without a locale.
QString lowercased(QStringView text);

// Without white space and line breaks at either end.
QString trimmedWhitespace(QStringView text);
// Without the characters of `characters` at either end.
QString trimmedCharacters(QStringView text, QStringView characters);

// Without white space, line breaks and the characters of `characters` at either end.
QString trimmedWhitespaceAnd(QStringView text, QStringView characters);

// The pieces of a text between line feeds, without empty pieces. A carriage return and line
// feed pair is one character and does not split.
QList<QStringView> lineFeedPieces(QStringView text);

// The number of user-perceived characters (extended grapheme clusters).
int characterCount(QStringView text);

// The first `count` characters of the text (all of it when shorter).
QString leadingCharacters(QStringView text, int count);

// The text with its first character upper-cased, the rest unchanged.
QString uppercasingFirstCharacter(QStringView text);

// The text with control characters and invisible spaces (zero-width space, word joiner, byte
// order mark) turned into spaces, every run of white space made one space, and trimmed: what a
// title shows. Empty for a text of spaces and control characters only.
QString visibleText(QStringView text);

// Whether the text holds any of `words` as a plain, case-sensitive substring.
bool containsAny(QStringView text, std::initializer_list<QStringView> words);

} // namespace talvor
