#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace talvor {

// Counts and cuts of note texts in user-perceived characters (extended grapheme clusters).

// The number of characters of `text`, counting no further than `limit` + 1, so that a check
// against a limit stays cheap on a long text.
qsizetype characterCountUpTo(QStringView text, qsizetype limit);

// The first `count` characters of `text`.
QString leadingCharacters(QStringView text, qsizetype count);

// The code-unit position `count` characters after `position` (before it for a negative
// count), stopping at the ends of `text`. `position` is on a character boundary.
qsizetype movedByCharacters(QStringView text, qsizetype position, qsizetype count);

// The pieces of `text` between characters that are neither a letter nor a number, in order,
// without empty pieces; a character is judged by its first code point.
QStringList textWords(QStringView text);

} // namespace talvor
