/*
 * Converts note bodies between HTML and a flat list of styled text runs, writes them as Markdown,
 * and edits the list markers at the start of plain lines. The HTML reader cuts the source into
 * tags and text, keeps the current style in counters and lets RunWriter join the pieces. The
 * Markdown export goes through the same reader, so both see the same line breaks and bullets.
 * Lists and checkboxes exist in the runs only as marker characters at the start of a line. Link
 * addresses pass the same scheme check on reading and on both ways of writing.
 */
#include "notes/records/NoteFormatting.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// While one of these elements is open, whitespace with a line break counts as text and is kept.
// Outside them it may be mere indentation of the source.
const QSet<QString> &inlineContentNames()
{
    static const QSet<QString> names{u"p"_s,   u"span"_s, u"b"_s,  u"strong"_s, u"i"_s,  u"em"_s, u"u"_s, u"a"_s,
                                     u"pre"_s, u"h1"_s,   u"h2"_s, u"h3"_s,     u"li"_s, u"td"_s, u"th"_s};
    return names;
}

// Whitespace with a line break next to one of these tags is treated as source layout. Some names,
// such as p and li, are in both sets: inside them whitespace is content, around them it is layout.
const QSet<QString> &structuralNames()
{
    static const QSet<QString> names{u"html"_s, u"body"_s, u"div"_s, u"p"_s,  u"blockquote"_s, u"pre"_s,   u"h1"_s,
                                     u"h2"_s,   u"h3"_s,   u"ul"_s,  u"ol"_s, u"li"_s,         u"table"_s, u"tbody"_s,
                                     u"tr"_s};
    return names;
}

// Expects a lowercased token that starts with "<". "</div>" gives "div", "<br/>" gives "br", and
// "<!doctype html>" gives an empty name, which matches no tag.
QString tagName(const QString &lowered)
{
    qsizetype start = lowered.startsWith(u"</") ? 2 : 1;
    qsizetype end = start;
    while (end < lowered.size() && lowered[end].isLetterOrNumber())
        ++end;
    return lowered.mid(start, end - start);
}

// The ampersand has to be replaced first: after "<" had become "&lt;", a later pass would turn it
// into "&amp;lt;". breaks is false for attribute values, where a <br> has no place.
QString escaped(const QString &text, bool breaks)
{
    QString out = text;
    out.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s).replace(u'"', u"&quot;"_s);
    if (breaks)
        out.replace(u'\n', u"<br>"_s);
    return out;
}

// Collects the runs and joins neighbours of equal style, so that text split by tags without effect
// ends up in one run.
class RunWriter {
public:
    void append(const QString &text, const NoteTextRun &style)
    {
        if (text.isEmpty())
            return;
        if (!runs.isEmpty() && runs.last().sameStyle(style)) {
            runs.last().text += text;
        } else {
            NoteTextRun run = style;
            run.text = text;
            runs.append(run);
        }
        m_length += text.size();
        m_endsWithBreak = text.endsWith(u'\n');
    }
    // Ends the current line only if there is one. For <div>a</div><div>b</div> the first closing
    // tag adds a break and the second opening tag adds none, giving "a\nb". A <br> bypasses this
    // and always adds its break, which is how blank lines survive.
    void lineBreak()
    {
        if (m_length > 0 && !m_endsWithBreak)
            append(u"\n"_s, structure());
    }
    // Meant as the last step: m_length and m_endsWithBreak are not adjusted, so a later
    // lineBreak() would work from old values. A run emptied by the chopping is removed, and the
    // one before it is examined next.
    void trimTrailingBreaks()
    {
        while (!runs.isEmpty() && runs.last().text.endsWith(u'\n')) {
            runs.last().text.chop(1);
            if (runs.last().text.isEmpty())
                runs.removeLast();
        }
    }
    static NoteTextRun structure()
    {
        NoteTextRun run;
        run.structural = true;
        return run;
    }

    QList<NoteTextRun> runs;

private:
    qsizetype m_length = 0;
    bool m_endsWithBreak = false;
};

} // namespace

QString decodeNoteEntities(const QString &text)
{
    QString out = text;
    out.replace(u"&nbsp;"_s, u" "_s)
        .replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&#39;"_s, u"'"_s)
        .replace(u"&apos;"_s, u"'"_s);
    static const QRegularExpression numeric(u"&#(x?)([0-9a-fA-F]+);"_s);
    QList<QRegularExpressionMatch> matches;
    for (auto it = numeric.globalMatch(out); it.hasNext();)
        matches.append(it.next());
    // Replaced from back to front, because the match positions refer to the text before any
    // replacement and a change further back leaves them valid.
    for (auto m = matches.crbegin(); m != matches.crend(); ++m) {
        bool ok = false;
        const uint value = m->captured(2).toUInt(&ok, m->captured(1) == u"x" ? 16 : 10);
        // Stays as written when it is no Unicode scalar value or its digits do not fit the base:
        // "&#65;" and "&#x41;" become "A", while "&#4A;" is left alone.
        if (!ok || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            continue;
        const char32_t scalar = value;
        out.replace(m->capturedStart(), m->capturedLength(), QString::fromUcs4(&scalar, 1));
    }
    // Comes last so that escaped entities are decoded once: "&amp;lt;" becomes the text "&lt;" and
    // not "<".
    out.replace(u"&amp;"_s, u"&"_s);
    return out;
}

// Accepts http, https and mailto; an address without a scheme, such as a relative path, gives
// nullopt. Callers then drop the link and keep its text.
std::optional<QUrl> safeNoteLink(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http" && scheme != u"mailto")
        return std::nullopt;
    return url;
}

QList<NoteTextRun> noteRunsFromHTML(const QString &html)
{
    // These elements vanish with their contents. The \b keeps <header> from being taken for
    // <head>, and the dot has to match line breaks because such blocks span several lines.
    static const QRegularExpression dropped(u"<(head|script|style)\\b[^>]*>.*?</\\1>|<!--.*?-->"_s,
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tokenPattern(u"<[^>]*>|[^<]+"_s);
    static const QRegularExpression hrefPattern(u"href\\s*=\\s*[\"']([^\"']*)[\"']"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    QString source = html;
    source.remove(dropped);
    QStringList tokens;
    for (auto it = tokenPattern.globalMatch(source); it.hasNext();)
        tokens.append(it.next().captured());

    int bold = 0, italic = 0, underline = 0;
    std::optional<QUrl> link;
    QStringList stack;
    bool afterBlock = true;
    RunWriter writer;
    // Depths are counted, so in <h1><b>x</b>y</h1> the y is still bold. They stop at 0; otherwise
    // a stray </b> would cancel the next <b>.
    auto depth = [](int &value, bool closing) { value = closing ? std::max(0, value - 1) : value + 1; };

    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &token = tokens[i];
        if (token.startsWith(u'<')) {
            const QString lowered = token.toLower();
            const bool closing = lowered.startsWith(u"</");
            const QString name = tagName(lowered);
            if (inlineContentNames().contains(name)) {
                if (closing) {
                    // Removes the innermost open element of that name, wherever it stands, so
                    // wrongly nested tags do not block the stack.
                    const qsizetype at = stack.lastIndexOf(name);
                    if (at >= 0)
                        stack.removeAt(at);
                } else {
                    stack.append(name);
                }
            }
            afterBlock = structuralNames().contains(name) || lowered.startsWith(u"<!");
            if (name == u"b" || name == u"strong") {
                depth(bold, closing);
            } else if (name == u"i" || name == u"em") {
                depth(italic, closing);
            } else if (name == u"u") {
                depth(underline, closing);
            } else if (name == u"a") {
                if (closing) {
                    link.reset();
                } else if (const QRegularExpressionMatch m = hrefPattern.match(token); m.hasMatch()) {
                    // The address is read from the original token, not the lowercased one, because
                    // paths are case-sensitive.
                    link = safeNoteLink(decodeNoteEntities(m.captured(1)));
                }
            } else if (name == u"br") {
                writer.append(u"\n"_s, RunWriter::structure());
            } else if (name == u"p" || name == u"div" || name == u"blockquote" || name == u"tr" || name == u"pre") {
                writer.lineBreak();
            } else if (name == u"h1" || name == u"h2" || name == u"h3") {
                writer.lineBreak();
                depth(bold, closing);
            } else if (name == u"li") {
                writer.lineBreak();
                if (!closing)
                    writer.append(noteBulletMarker.toString(), RunWriter::structure());
            }
            continue;
        }
        // Only whitespace containing a line break can be layout; a single space between two inline
        // tags is kept as text.
        const bool layout = stack.isEmpty() && (token.contains(u'\n') || token.contains(u'\r')) &&
                            std::all_of(token.cbegin(), token.cend(), [](QChar c) {
                                return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
                            });
        if (layout) {
            if (afterBlock)
                continue;
            // Looks ahead for a block tag. Without this, <b>x</b>, a line break, two spaces and
            // <div>y</div> would give a line of two spaces between x and y.
            if (i + 1 < tokens.size() && tokens[i + 1].startsWith(u'<') &&
                structuralNames().contains(tagName(tokens[i + 1].toLower()))) {
                afterBlock = false;
                continue;
            }
        }
        NoteTextRun style;
        style.bold = bold > 0;
        style.italic = italic > 0;
        style.underline = underline > 0;
        style.link = link;
        writer.append(decodeNoteEntities(token), style);
        afterBlock = false;
    }
    writer.trimTrailingBreaks();
    return writer.runs;
}

// Line breaks become <br> inside a single <div>. The tags nest with the link outermost, then
// underline, italic and bold. Headings come back as bold text, since a run has no heading style.
QString noteHTMLFromRuns(const QList<NoteTextRun> &runs)
{
    QString out = u"<div>"_s;
    for (const NoteTextRun &run : runs) {
        QString fragment = escaped(run.text, true);
        if (run.bold)
            fragment = u"<b>"_s + fragment + u"</b>"_s;
        if (run.italic)
            fragment = u"<i>"_s + fragment + u"</i>"_s;
        if (run.underline)
            fragment = u"<u>"_s + fragment + u"</u>"_s;
        if (run.link) {
            if (const std::optional<QUrl> safe = safeNoteLink(run.link->toString()))
                fragment = u"<a href=\""_s + escaped(safe->toString(QUrl::FullyEncoded), false) + u"\">"_s + fragment +
                           u"</a>"_s;
        }
        out += fragment;
    }
    return out + u"</div>"_s;
}

QString noteMarkdownFromHTML(const QString &html)
{
    QString text;
    for (const NoteTextRun &run : noteRunsFromHTML(html)) {
        QString part = run.text;
        // The backslash goes first, or the backslashes added for the other characters would be
        // doubled.
        part.replace(u"\\"_s, u"\\\\"_s);
        for (QStringView special : {u"*", u"_", u"[", u"]", u"`"})
            part.replace(special.toString(), u"\\"_s + special.toString());
        if (run.bold)
            part = u"**"_s + part + u"**"_s;
        if (run.italic)
            part = u"_"_s + part + u"_"_s;
        if (run.link) {
            if (const std::optional<QUrl> safe = safeNoteLink(run.link->toString()))
                part = u"["_s + part + u"](<"_s +
                       safe->toString(QUrl::FullyEncoded).replace(u">"_s, u"%3E"_s) + u">)"_s;
        }
        text += part;
    }
    // Markers are translated after the escaping, so the brackets of "- [ ] " stay unescaped. The 2
    // is the length of a marker and must change with it.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.startsWith(noteOpenCheckMarker))
            line = u"- [ ] "_s + line.mid(2);
        else if (line.startsWith(noteDoneCheckMarker))
            line = u"- [x] "_s + line.mid(2);
        else if (line.startsWith(noteBulletMarker))
            line = u"- "_s + line.mid(2);
    }
    return lines.join(u'\n') + u"\n"_s;
}

// Tells what the line after this one should start with. nullopt means the line is no list item; an
// empty string means the item has no text, so the list ends. A done item is followed by an open
// one.
std::optional<QString> continuedListMarker(const QString &line)
{
    for (const auto &[marker, next] : {std::pair{noteOpenCheckMarker, noteOpenCheckMarker},
                                       std::pair{noteDoneCheckMarker, noteOpenCheckMarker},
                                       std::pair{noteBulletMarker, noteBulletMarker}}) {
        if (line.startsWith(marker))
            return line.mid(marker.size()).trimmed().isEmpty() ? QString() : next.toString();
    }
    return std::nullopt;
}

// A plain line becomes an open item, open becomes done, and done becomes open again; no step leads
// back to a plain line.
QString toggledChecklistLine(const QString &line)
{
    if (line.startsWith(noteOpenCheckMarker))
        return noteDoneCheckMarker.toString() + line.mid(2);
    if (line.startsWith(noteDoneCheckMarker))
        return noteOpenCheckMarker.toString() + line.mid(2);
    return noteOpenCheckMarker.toString() + line;
}

} // namespace talvor
