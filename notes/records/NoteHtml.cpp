/*
 * Turns a note's HTML into plain text, and plain text into HTML. plainTextFromHTML is a chain of
 * passes whose order matters: whole blocks go first, then tags that end a line become line feeds,
 * the remaining tags become spaces, references are decoded, and white space is collapsed last. The
 * character scans share rewritten(), which gives a step function the input position and an output
 * cursor. Nothing but constant patterns and tables is kept between calls.
 */
#include "notes/records/NoteHtml.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

QString replaced(QString text, const QRegularExpression &pattern, const QString &with)
{
    return text.replace(pattern, with);
}

// Numeric character references ("&#233;", "&#xE9;") that name a Unicode scalar value become
// that character; any other match stays as written.
QString decodeNumericEntities(const QString &text)
{
    if (!text.contains(u"&#"))
        return text;
    static const QRegularExpression reference(u"&#(x?)([0-9A-Fa-f]+);"_s);
    QString decoded;
    decoded.reserve(text.size());
    // How far the input has been carried over to the output; the text between this point and the
    // next match is copied unchanged.
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        decoded += QStringView(text).sliced(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
        bool ok = false;
        // The pattern lets hexadecimal digits through without the "x" too, so the conversion
        // decides: "&#E9;" fails in base 10, as does a number too large for uint, and both stay as
        // written.
        const uint scalar = match.capturedView(2).toUInt(&ok, match.capturedView(1) == u"x" ? 16 : 10);
        // Surrogates are no characters of their own, so "&#55296;" (0xD800) stays as text, while
        // "&#128512;" (0x1F600) becomes one character that takes two UTF-16 units.
        if (ok && scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF)) {
            const char32_t character = scalar;
            decoded += QString::fromUcs4(&character, 1);
        } else {
            decoded += match.capturedView();
        }
    }
    decoded += QStringView(text).sliced(copied);
    return decoded;
}

// The replacements of "<[^>]+>" by a space, of "[ \t]+" by a space and of " *\n+ *" by a line
// feed, written out: the same leftmost-longest matches without a match object per tag or
// space, which dominated the time of long bodies. Each writes into a buffer of the input's
// size, which no replacement outgrows.
template <typename Step> QString rewritten(const QString &text, Step step)
{
    // The buffer starts uninitialised and is never grown. A step must therefore write no more
    // characters than it passes over, and must return a position beyond `i`, or the loop would not
    // end.
    QString out(text.size(), Qt::Uninitialized);
    QChar *cursor = out.data();
    const QChar *in = text.constData();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size)
        i = step(in, size, i, cursor);
    out.truncate(cursor - out.constData());
    return out;
}

bool startsWithFolded(const QChar *in, qsizetype size, qsizetype at, QLatin1StringView lowerCase)
{
    // The length is compared first, so that the view never reaches past the end of the input;
    // callers may pass a position at the very end.
    return size - at >= lowerCase.size() &&
        QStringView(in + at, lowerCase.size()).compare(lowerCase, Qt::CaseInsensitive) == 0;
}

// "(?i)<br[^>]*>" by a line feed.
QString lineBreaksToLineFeeds(const QString &text)
{
    return rewritten(text, [](const QChar *in, qsizetype size, qsizetype i, QChar *&cursor) {
        if (in[i] == u'<' && startsWithFolded(in, size, i + 1, "br"_L1)) {
            // Everything up to the next ">" belongs to the tag, so "<br>" and "<br />" both give
            // one line feed. A "<br" that is never closed is copied as it stands.
            const QChar *close = std::find(in + i + 3, in + size, QChar(u'>'));
            if (close != in + size) {
                *cursor++ = u'\n';
                return qsizetype(close - in) + 1;
            }
        }
        *cursor++ = in[i];
        return i + 1;
    });
}

// "(?i)</(div|p|li|tr|h[1-6]|ul|ol|blockquote)>" by a line feed.
QString blockEndsToLineFeeds(const QString &text)
{
    static const std::array<QLatin1StringView, 13> blocks {"div"_L1, "p"_L1,  "li"_L1,        "tr"_L1, "h1"_L1,
                                                           "h2"_L1,  "h3"_L1, "h4"_L1,        "h5"_L1, "h6"_L1,
                                                           "ul"_L1,  "ol"_L1, "blockquote"_L1};
    return rewritten(text, [](const QChar *in, qsizetype size, qsizetype i, QChar *&cursor) {
        if (in[i] == u'<' && i + 1 < size && in[i + 1] == u'/') {
            for (const QLatin1StringView block : blocks) {
                const qsizetype close = i + 2 + block.size();
                // The ">" must follow the name directly, so the order of the names does not
                // matter: "</pre>" does not pass for "</p>". The bounds check comes before the
                // read of in[close].
                if (close < size && in[close] == u'>' && startsWithFolded(in, size, i + 2, block)) {
                    *cursor++ = u'\n';
                    return close + 1;
                }
            }
        }
        *cursor++ = in[i];
        return i + 1;
    });
}

// Whether `text` holds "<" + `name` in any case: the opening a block expression needs.
bool holdsOpening(const QString &text, QLatin1StringView name)
{
    // This is only a cheap filter: "<header>" also counts as an opening of "head", and the
    // expression that then runs rules it out by its word boundary.
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (startsWithFolded(text.constData(), text.size(), at + 1, name))
            return true;
    }
    return false;
}

QString tagsToSpaces(const QString &text)
{
    return rewritten(text, [](const QChar *in, qsizetype size, qsizetype i, QChar *&cursor) {
        // At least one character must stand between the brackets, so "<>" stays as text, and so
        // does a "<" with no ">" after it, as in "a < b".
        if (in[i] == u'<' && i + 1 < size && in[i + 1] != u'>') {
            const QChar *close = std::find(in + i + 2, in + size, QChar(u'>'));
            if (close != in + size) {
                *cursor++ = u' ';
                return qsizetype(close - in) + 1;
            }
        }
        *cursor++ = in[i];
        return i + 1;
    });
}

QString collapseSpaces(const QString &text)
{
    return rewritten(text, [](const QChar *in, qsizetype size, qsizetype i, QChar *&cursor) {
        const auto blank = [in](qsizetype at) { return in[at] == u' ' || in[at] == u'\t'; };
        if (!blank(i)) {
            *cursor++ = in[i];
            return i + 1;
        }
        *cursor++ = u' ';
        // The one space is already written, so the rest of the run is passed over: "a \t b"
        // becomes "a b".
        while (i < size && blank(i))
            ++i;
        return i;
    });
}

QString collapseLineFeeds(const QString &text)
{
    return rewritten(text, [](const QChar *in, qsizetype size, qsizetype i, QChar *&cursor) {
        // The spaces are only looked at ahead. When no line feed follows them, one character is
        // copied and the scan goes on from the next; otherwise "a \n\n b" becomes "a\nb".
        qsizetype at = i;
        while (at < size && in[at] == u' ')
            ++at;
        if (at < size && in[at] == u'\n') {
            while (at < size && in[at] == u'\n')
                ++at;
            while (at < size && in[at] == u' ')
                ++at;
            *cursor++ = u'\n';
            return at;
        }
        *cursor++ = in[i];
        return i + 1;
    });
}

// The twelve named references in one left-to-right pass: a reference that a replacement
// leaves behind ("&amp;lt;" gives "&lt;") stays as text, as an HTML reader shows it.
QString decodeNamedReferences(const QString &text)
{
    static const std::array<std::pair<QStringView, QChar>, 12> references {{
        {u"&nbsp;", u' '},
        {u"&amp;", u'&'},
        {u"&lt;", u'<'},
        {u"&gt;", u'>'},
        {u"&quot;", u'"'},
        {u"&#39;", u'\''},
        {u"&apos;", u'\''},
        {u"&mdash;", QChar(0x2014)},
        {u"&ndash;", QChar(0x2013)},
        {u"&hellip;", QChar(0x2026)},
        {u"&laquo;", QChar(0x00AB)},
        {u"&raquo;", QChar(0x00BB)},
    }};
    return rewritten(text, [](const QChar *in, qsizetype size, qsizetype i, QChar *&cursor) {
        if (in[i] == u'&') {
            const QStringView rest(in + i, size - i);
            // Each reference ends with ";", so none is the beginning of another and the first
            // match is the only one. The comparison is case-sensitive.
            for (const auto &[reference, character] : references) {
                if (rest.startsWith(reference)) {
                    *cursor++ = character;
                    return i + reference.size();
                }
            }
        }
        *cursor++ = in[i];
        return i + 1;
    });
}

} // namespace

QString plainTextFromHTML(const QString &html)
{
    using Option = QRegularExpression::PatternOption;
    // The lazy ".*?" stops at the first closing tag, so text between two such blocks survives.
    static const QRegularExpression head(u"<head\\b[^>]*>.*?</head>"_s,
                                         Option::CaseInsensitiveOption | Option::DotMatchesEverythingOption);
    // The back reference makes a block end at the closing tag of its own name: a "</style>" inside
    // a script does not end the script.
    static const QRegularExpression scripts(u"<(script|style)\\b[^>]*>.*?</\\1>"_s,
                                            Option::CaseInsensitiveOption | Option::DotMatchesEverythingOption);
    static const QRegularExpression comments(u"<!--.*?-->"_s, Option::DotMatchesEverythingOption);

    QString text = html;
    if (text.contains(u'<')) {
        // The block expressions cannot match without their opening text, which is cheap to look for.
        if (holdsOpening(text, "head"_L1))
            text = replaced(std::move(text), head, u" "_s);
        if (holdsOpening(text, "script"_L1) || holdsOpening(text, "style"_L1))
            text = replaced(std::move(text), scripts, u" "_s);
        if (text.contains(u"<!--"))
            text = replaced(std::move(text), comments, u" "_s);
        // This has to come before tagsToSpaces, which would turn the same tags into spaces and
        // join the lines.
        text = blockEndsToLineFeeds(lineBreaksToLineFeeds(text));
        text = tagsToSpaces(text);
    }
    if (text.contains(u'&')) {
        // Decoding waits until the tags are gone, so that "&lt;b&gt;" comes out as the text "<b>"
        // and is not dropped as a tag.
        text = decodeNumericEntities(decodeNamedReferences(text));
    }
    // Done after decoding and before collapsing, so that a no-break space written as "&#160;"
    // joins the runs of spaces as well.
    text.replace(QChar(0x00A0), u' ');
    // Spaces go first because collapseLineFeeds knows no tabs: "a\t\nb" becomes "a \nb" and then
    // "a\nb".
    text = collapseLineFeeds(collapseSpaces(text));
    return text.trimmed();
}

QString htmlFromPlainText(const QString &text)
{
    QString body = text;
    // The ampersand is replaced first, or the "&" of the references written after it would be
    // escaped again. CR LF is reduced before a lone CR, so that the pair gives one break: "a\r\nb"
    // becomes "a<br>\nb" inside the div. plainTextFromHTML reads that "<br>" and its line feed as
    // a single line feed again.
    body.replace(u'&', u"&amp;"_s)
        .replace(u'<', u"&lt;"_s)
        .replace(u'>', u"&gt;"_s)
        .replace(u'"', u"&quot;"_s)
        .replace(u'\'', u"&#39;"_s)
        .replace(u"\r\n"_s, u"\n"_s)
        .replace(u'\r', u'\n')
        .replace(u"\n"_s, u"<br>\n"_s);
    return u"<div>"_s + body + u"</div>"_s;
}

QString escapedHtmlText(QString text)
{
    // As above, "&" must come first: "<" would otherwise end up as "&amp;lt;".
    return text.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
}

} // namespace talvor
