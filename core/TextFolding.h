#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <compare>

namespace talvor {

// Text comparison rules shared by the program.

// --- Without case and diacritics -----------------------------------------------------------
// Folding without a locale: Unicode case folding ("Straße" and "STRASSE" fold alike), removal
// of non-spacing marks after canonical decomposition ("É" to "e", "Ё" to "е", "й" to "и"),
// then NFC. Width folding, when asked, also maps full-width and half-width forms to their
// ordinary forms ("ＡＢＣ" to "abc", half-width katakana to katakana).

enum class WidthFolding { Keep, Fold };

QString foldedText(QStringView text, WidthFolding width = WidthFolding::Keep);

bool foldedEquals(QStringView a, QStringView b, WidthFolding width = WidthFolding::Keep);

// Whether `text` contains `query`, both folded; an empty query is never contained.
bool foldedContains(QStringView text, QStringView query, WidthFolding width = WidthFolding::Keep);

// A range of code units in a text.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// The occurrences of `query` in `text` compared folded, as ranges of the original `text`,
// in order and not overlapping (each search goes on after the end of the previous one). A
// range covers whole characters: a match of part of a folded character ("s" in "ß") covers
// that character. None for an empty query.
QList<TextRange> foldedOccurrences(QStringView text, QStringView query, WidthFolding width = WidthFolding::Keep);

// --- Canonical equivalence ------------------------------------------------------------------

// The NFC form of `text`.
QString nfc(QStringView text);

// Whether the texts are canonically equivalent ("é" precomposed equals "e" + U+0301).
bool canonicallyEqual(QStringView a, QStringView b);

// Whether `text` contains `query` as a substring up to canonical equivalence, matching whole
// characters only (a base letter does not match inside the same letter with an accent); an
// empty query is never contained.
bool canonicallyContains(QStringView text, QStringView query);

// --- Order ----------------------------------------------------------------------------------

// Orders texts by Unicode code point (the order of their UTF-8 bytes). Unlike QString's own
// comparison, which orders UTF-16 code units, a character above U+FFFF sorts after U+FFFF.
std::strong_ordering codePointCompare(QStringView a, QStringView b);
inline bool codePointLess(QStringView a, QStringView b) { return codePointCompare(a, b) < 0; }

} // namespace talvor
