/*
 * Converts note bodies between HTML and plain text. Towards plain text, markup is turned into
 * spaces and line feeds first, character references are decoded next, and white space is collapsed
 * last. Towards HTML, the text is escaped and wrapped in one `div`.
 */
#include "notes/model/NoteHtml.h"

#include <QRegularExpression>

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
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        decoded += QStringView(text).sliced(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
        bool ok = false;
        const uint scalar = match.capturedView(2).toUInt(&ok, match.capturedView(1) == u"x" ? 16 : 10);
        // Surrogates and values above 0x10FFFF are no characters. `ok` is false when the digits do
        // not suit the base, as in "&#12A;", or the number overflows; such a match is copied
        // unchanged.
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
// space, which dominated the time of long bodies.
QString tagsToSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // At least one character must stand between the brackets, so "<>" stays, and so does a "<"
        // with no ">" after it, as in "a < b".
        if (text[i] == u'<' && i + 1 < text.size() && text[i + 1] != u'>') {
            const qsizetype close = text.indexOf(u'>', i + 2);
            if (close >= 0) {
                out += u' ';
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

QString collapseSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool blank = text[i] == u' ' || text[i] == u'\t';
        if (!blank) {
            out += text[i];
        } else if (i == 0 || !(text[i - 1] == u' ' || text[i - 1] == u'\t')) {
            out += u' ';
        }
    }
    return out;
}

QString collapseLineFeeds(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Looks ahead past spaces for a line feed; if none follows, the space is copied like any
        // other character. "a \n\n b" becomes "a\nb". Only spaces are tested, as `collapseSpaces`
        // has already turned tabs into them.
        qsizetype at = i;
        while (at < text.size() && text[at] == u' ')
            ++at;
        if (at < text.size() && text[at] == u'\n') {
            while (at < text.size() && text[at] == u'\n')
                ++at;
            while (at < text.size() && text[at] == u' ')
                ++at;
            out += u'\n';
            i = at;
            continue;
        }
        out += text[i++];
    }
    return out;
}

} // namespace

QString plainTextFromHTML(const QString &html)
{
    using Option = QRegularExpression::PatternOption;
    // The word boundary keeps "<header>" from matching as "<head>".
    static const QRegularExpression head(u"<head\\b[^>]*>.*?</head>"_s, Option::CaseInsensitiveOption | Option::DotMatchesEverythingOption);
    static const QRegularExpression scripts(u"<(script|style)\\b[^>]*>.*?</\\1>"_s,
                                            Option::CaseInsensitiveOption | Option::DotMatchesEverythingOption);
    static const QRegularExpression comments(u"<!--.*?-->"_s, Option::DotMatchesEverythingOption);
    static const QRegularExpression lineBreaks(u"<br[^>]*>"_s, Option::CaseInsensitiveOption);
    static const QRegularExpression blockEnds(u"</(div|p|li|tr|h[1-6]|ul|ol|blockquote)>"_s, Option::CaseInsensitiveOption);
    static const std::array<std::pair<QStringView, QStringView>, 12> namedReferences{{
        {u"&nbsp;", u" "},
        {u"&amp;", u"&"},
        {u"&lt;", u"<"},
        {u"&gt;", u">"},
        {u"&quot;", u"\""},
        {u"&#39;", u"'"},
        {u"&apos;", u"'"},
        {u"&mdash;", u"\u2014"},
        {u"&ndash;", u"\u2013"},
        {u"&hellip;", u"\u2026"},
        {u"&laquo;", u"\u00AB"},
        {u"&raquo;", u"\u00BB"},
    }};

    QString text = html;
    if (text.contains(u'<')) {
        // Head, scripts, styles and comments go with their content, before the general tag step,
        // which would remove only the tags and leave the code as text. Only the end of a block
        // gives a line feed: "<div>a</div><div>b</div>" becomes " a\n b\n" and, once collapsed and
        // trimmed, "a\nb".
        text = replaced(std::move(text), head, u" "_s);
        text = replaced(std::move(text), scripts, u" "_s);
        text = replaced(std::move(text), comments, u" "_s);
        text = replaced(std::move(text), lineBreaks, u"\n"_s);
        text = replaced(std::move(text), blockEnds, u"\n"_s);
        text = tagsToSpaces(text);
    }
    // Decoded after the tags are gone, so "&lt;b&gt;" yields a literal "<b>" that is not taken for
    // markup.
    if (text.contains(u'&')) {
        for (const auto &[reference, character] : namedReferences)
            text.replace(reference.toString(), character.toString());
        text = decodeNumericEntities(text);
    }
    // Catches no-break spaces typed directly or written as "&#160;", and must come before the
    // collapsing, which knows only plain spaces and tabs.
    text.replace(QChar(0x00A0), u' ');
    text = collapseLineFeeds(collapseSpaces(text));
    return text.trimmed();
}

QString htmlFromPlainText(const QString &text)
{
    QString body = text;
    // The ampersand comes first, or the "&" of "&lt;" would be escaped again. "\r\n" is joined
    // before a lone "\r" is replaced, so it gives one break, and "<br>" is inserted last, so its
    // brackets stay: "a\r\nb" becomes "<div>a<br>\nb</div>".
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

} // namespace talvor
