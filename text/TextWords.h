#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace talvor {

// A word of a text with its length in characters (extended grapheme clusters).
struct TextWord {
    QString text;
    int characters = 0;
    friend bool operator==(const TextWord &, const TextWord &) = default;
};

// The pieces of `text` between characters that are neither a letter nor a number, in order,
// without empty pieces. A character is judged by its first code point, so a letter with
// combining marks stays one letter.
QList<TextWord> splitIntoWords(QStringView text);

} // namespace talvor
