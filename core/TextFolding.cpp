/*
 * Folds text for comparison without case and accents, and compares texts by canonical equivalence
 * or by code point. The folded functions all rest on foldedText, which handles ASCII and basic
 * Russian text without ICU and sends the rest through optional width mapping, case folding, NFD,
 * mark removal and NFC, in that order. foldedOccurrences folds one character at a time, so that it
 * can lead matches back to the source. The canonical functions compare NFC forms, and
 * codePointCompare works on the raw code units.
 */
#include "core/TextFolding.h"

#include "core/IcuBridge.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace talvor {
namespace {

// ICU owns the instance, so it is not deleted here; the static keeps the pointer after the first
// call. The two functions below work alike.
const icu::Normalizer2 &nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    static const icu::Normalizer2 *const normalizer = icu::Normalizer2::getNFCInstance(status);
    return *normalizer;
}

const icu::Normalizer2 &nfdNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    static const icu::Normalizer2 *const normalizer = icu::Normalizer2::getNFDInstance(status);
    return *normalizer;
}

const icu::Normalizer2 &nfkcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    static const icu::Normalizer2 *const normalizer = icu::Normalizer2::getNFKCInstance(status);
    return *normalizer;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The code point at `index` (a lone surrogate stands for itself) and its length in code units.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype *length)
{
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    }
    *length = 1;
    return unit.unicode();
}

// Both ends of the text count as boundaries, which also keeps codePointAt from reading at
// text.size(). Elsewhere the normalizer decides: there is no boundary before U+0301, as it may
// combine with the letter ahead of it.
bool hasCharacterBoundaryBefore(QStringView text, qsizetype index)
{
    qsizetype length = 0;
    return index == 0 || index == text.size() || nfcNormalizer().hasBoundaryBefore(UChar32(codePointAt(text, index, &length)));
}

icu::UnicodeString withoutWidthVariants(const icu::UnicodeString &text)
{
    icu::UnicodeString result;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        // Other compatibility characters are left as they are: full-width "Ａ" becomes "A", but "²"
        // stays "²".
        const int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString mapping;
        if ((type == U_DT_WIDE || type == U_DT_NARROW) && nfkcNormalizer().getRawDecomposition(c, mapping))
            result += mapping;
        else
            result += c;
    }
    return result;
}

// Expects decomposed text: a precomposed "é" is a letter, not a mark, and would pass through with
// its accent.
icu::UnicodeString withoutNonspacingMarks(const icu::UnicodeString &text)
{
    constexpr UChar32 firstMark = 0x300; // no non-spacing mark lies below U+0300
    const char16_t *const source = text.getBuffer();
    const int32_t length = text.length();
    icu::UnicodeString result;
    // Dropping marks never lengthens the text, so room for the source's length is enough;
    // releaseBuffer then sets the length really written.
    char16_t *const target = result.getBuffer(length);
    int32_t written = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(source, i, length, c);
        if (c < firstMark || u_charType(c) != U_NON_SPACING_MARK) {
            for (int32_t unit = start; unit < i; ++unit)
                target[written++] = source[unit];
        }
    }
    result.releaseBuffer(written);
    return result;
}

// Moves surrogates (U+D800..U+DFFF) above U+E000..U+FFFF, so that code units compare like
// the code points they belong to.
char16_t codePointOrderKey(char16_t unit)
{
    // U+E000..U+FFFF move down to D800..F7FF and surrogates move up to F800..FFFF, so no two units
    // share a key. U+FFFF gets F7FF and the surrogate D83D gets F83D, which sorts after it.
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}
} // namespace

// Whether every character is ASCII or a letter of the basic Russian alphabet, whose folding
// is a lower-casing, with "ё" to "е" and "й" to "и" (their marks removed).
bool isAsciiOrBasicCyrillic(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x80 || (u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451;
    });
}

// Only for text that passed isAsciiOrBasicCyrillic. Each code unit gives exactly one, so the
// result is allocated at its final size.
QString foldedAsciiOrBasicCyrillic(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u < 0x80)
            u = (u >= u'A' && u <= u'Z') ? char16_t(u + 0x20) : u;
        else if (u >= 0x0410 && u <= 0x042F)
            u = char16_t(u + 0x20);
        // Works on the value already lowered: "Й" U+0419 became U+0439 above and now becomes
        // U+0438. "Ё" U+0401 lies outside the range lowered above, so it is tested here itself.
        if (u == 0x0451 || u == 0x0401)
            u = 0x0435;
        else if (u == 0x0439)
            u = 0x0438;
        *out++ = QChar(u);
    }
    return folded;
}

QString foldedText(QStringView text, WidthFolding width)
{
    // Both short paths can ignore `width`, since neither alphabet holds a full-width or half-width
    // form.
    if (isAscii(text))
        return text.toString().toLower();
    if (isAsciiOrBasicCyrillic(text))
        return foldedAsciiOrBasicCyrillic(text);
    icu::UnicodeString folded = icu_bridge::toIcu(text);
    if (width == WidthFolding::Fold)
        folded = withoutWidthVariants(folded);
    // Case folding may lengthen the text ("ß" becomes "ss"). NFD then splits accents off their
    // letters so that they can be dropped, and the final NFC puts together again what else NFD
    // took apart, such as Hangul syllables.
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    folded = withoutNonspacingMarks(nfdNormalizer().normalize(folded, status));
    return icu_bridge::fromIcu(nfcNormalizer().normalize(folded, status));
}

bool foldedEquals(QStringView a, QStringView b, WidthFolding width)
{
    return a == b || foldedText(a, width) == foldedText(b, width);
}

bool foldedContains(QStringView text, QStringView query, WidthFolding width)
{
    // A query made of marks alone, such as a lone U+0301, folds to nothing and so is never
    // contained.
    const QString foldedQuery = foldedText(query, width);
    return !foldedQuery.isEmpty() && foldedText(text, width).contains(foldedQuery);
}

QList<TextRange> foldedOccurrences(QStringView text, QStringView query, WidthFolding width)
{
    const QString foldedQuery = foldedText(query, width);
    if (foldedQuery.isEmpty())
        return {};

    // Fold character by character (a character: a code point and the marks that combine with
    // it), remembering for every folded code unit the character it came from.
    QString folded;
    // Both lists keep one entry per code unit of `folded`. For "Straße", folded to "strasse",
    // units 4 and 5 both hold start 4 and end 5, so a match on either "s" leads back to the whole
    // "ß".
    QList<qsizetype> sourceStart;
    QList<qsizetype> sourceEnd;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype length = 0;
        codePointAt(text, start, &length);
        qsizetype end = start + length;
        while (!hasCharacterBoundaryBefore(text, end)) {
            codePointAt(text, end, &length);
            end += length;
        }
        const QString piece = foldedText(text.sliced(start, end - start), width);
        folded += piece;
        sourceStart.insert(sourceStart.size(), piece.size(), start);
        sourceEnd.insert(sourceEnd.size(), piece.size(), end);
        start = end;
    }

    QList<TextRange> occurrences;
    qsizetype from = 0;
    for (qsizetype at; (at = folded.indexOf(foldedQuery, from)) >= 0;) {
        const qsizetype start = sourceStart[at];
        // The end comes from the last matched unit, not from the query's length, because folded
        // and source lengths can differ.
        const qsizetype end = sourceEnd[at + foldedQuery.size() - 1];
        occurrences.append({start, end - start});
        // Go on after the end of the matched characters ("s" matches "ß" once, not twice).
        from = at + foldedQuery.size();
        while (from < folded.size() && sourceStart[from] < end)
            ++from;
    }
    return occurrences;
}

QString nfc(QStringView text)
{
    if (isAscii(text))
        return text.toString();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source = icu_bridge::toIcu(text);
    if (nfcNormalizer().isNormalized(source, status))
        return text.toString();
    return icu_bridge::fromIcu(nfcNormalizer().normalize(source, status));
}

bool canonicallyEqual(QStringView a, QStringView b)
{
    return a == b || nfc(a) == nfc(b);
}

bool canonicallyContains(QStringView text, QStringView query)
{
    if (query.isEmpty())
        return false;
    const QString composedText = nfc(text);
    const QString composedQuery = nfc(query);
    // Goes on by one unit, not by the query's length, since a match refused at its boundaries may
    // overlap a good one.
    for (qsizetype at = composedText.indexOf(composedQuery); at >= 0; at = composedText.indexOf(composedQuery, at + 1)) {
        // "x" is found in "x" + U+0301, which has no precomposed form, but the mark leaves no
        // boundary after it, so the match is refused.
        if (hasCharacterBoundaryBefore(composedText, at) && hasCharacterBoundaryBefore(composedText, at + composedQuery.size()))
            return true;
    }
    return false;
}

std::strong_ordering codePointCompare(QStringView a, QStringView b)
{
    const auto [left, right] = std::mismatch(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    const bool aEnded = left == a.utf16() + a.size();
    const bool bEnded = right == b.utf16() + b.size();
    // When one text is the beginning of the other, the shorter sorts first.
    if (aEnded || bEnded)
        return !aEnded ? std::strong_ordering::greater : !bEnded ? std::strong_ordering::less : std::strong_ordering::equal;
    return codePointOrderKey(*left) <=> codePointOrderKey(*right);
}

} // namespace talvor
