#include "calendar/blocks/view/BlockText.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <optional>

namespace talvor::BlockText {
namespace {

// A text in a font.
struct Written {
    QString text;
    QFont font;
    bool operator==(const Written &) const = default;
};

size_t qHash(const Written &written, size_t seed = 0)
{
    // Equal texts have equal fonts, whose own hash is dearer than the rest: their size, strike
    // and spacing tell apart the fonts a thread draws in.
    const QFont &font = written.font;
    return qHashMulti(seed, written.text, font.pixelSize(), font.strikeOut(), font.wordSpacing());
}

// A text wrapped in a font to a width.
struct Wrapping {
    Written written;
    qreal width = 0;
    int maxLines = 1;
    bool operator==(const Wrapping &) const = default;
};

size_t qHash(const Wrapping &wrapping, size_t seed = 0)
{
    return qHashMulti(seed, wrapping.written, wrapping.width, wrapping.maxLines);
}

// A line as drawn: its text, and its glyphs placed from the left end of its baseline.
struct Line {
    QString text;
    QList<QGlyphRun> glyphs;
};

// What a thread kept of the texts it last wrapped, a few weeks of busy days' titles and time
// ranges: their lines; the lines cut short, which many titles share where their blocks are
// narrow ("Meeting…"); and the widths of lines measured on their own, whose words recur. Each
// thread's own: their glyphs and fonts are the thread's that made them. The window's thread's
// go with the application, a helper's with its thread.
struct Kept {
    QCache<Wrapping, QList<Line>> lines {4096};
    QCache<Written, Line> cutLines {1024};
    QCache<Written, qreal> widths {1024};
};

Kept &keptTexts()
{
    thread_local Kept kept = [] {
        const QCoreApplication *application = QCoreApplication::instance();
        if (application && application->thread() == QThread::currentThread()) {
            qAddPostRoutine([] {
                Kept &own = keptTexts();
                own.lines.clear();
                own.cutLines.clear();
                own.widths.clear();
            });
        }
        return Kept();
    }();
    return kept;
}

// Wider than any block: a line this wide takes the rest of its text.
constexpr qreal unbounded = 1e6;

// The glyphs `line` shaped for its text from `from` to `to`, moved so that `from` lies at the
// left end of the baseline.
QList<QGlyphRun> glyphsOf(const QTextLine &line, int from, int to)
{
    QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
    const QPointF origin(line.cursorToX(from), line.y() + line.ascent());
    for (QGlyphRun &run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF &position : positions)
            position -= origin;
        run.setPositions(positions);
    }
    return runs;
}

// What ends a text cut short in `font`, and its width, as the font's own elision writes it.
struct Ellipsis {
    QString text;
    qreal width = 0;
};

Ellipsis ellipsisOf(const QFont &font)
{
    // The main face's ellipsis, else three of its full stops; none where it has neither.
    const QRawFont face = QRawFont::fromFont(font);
    for (const auto &[mark, count] : {std::pair(QStringLiteral("\u2026"), 1), std::pair(QStringLiteral("."), 3)}) {
        const QList<quint32> glyphs = face.glyphIndexesForString(mark);
        if (glyphs.isEmpty() || glyphs.first() == 0)
            continue;
        const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
        return {mark.repeated(count), advances.first().x() * count};
    }
    return {};
}

// Whether each character of `text` from `from` to `to` is a glyph of its own on `line`, so that
// the width of every stretch of it is measured on the line as the text alone would be.
bool oneGlyphEach(const QTextLine &line, int from, int to)
{
    qsizetype glyphs = 0;
    for (const QGlyphRun &run : line.glyphRuns(from, to - from))
        glyphs += run.glyphIndexes().size();
    return glyphs == to - from;
}

// `text` from `from` on, which `line` holds whole, cut at the end to fit `width` behind an
// ellipsis, as QFontMetricsF::elidedText cuts it; measured on the line, not shaped again.
// Nothing where the ellipsis alone is wider.
QString elided(const QTextLayout &layout, const QTextLine &line, int from, qreal width, const QFont &font)
{
    const QString &text = layout.text();
    const int to = int(text.size());
    // Widths as the toolkit keeps them, in 64ths of a pixel.
    const qreal available = qreal(int(width * 64)) / 64;
    const auto widthTo = [&](int position) { return line.cursorToX(position) - line.cursorToX(from); };
    if (widthTo(to) <= available || to - from <= 1)
        return text.mid(from);
    const Ellipsis ellipsis = ellipsisOf(font);
    if (available - ellipsis.width < 0)
        return QString();
    int position = from;
    int next = from;
    do {
        position = next;
        next = layout.nextCursorPosition(position, QTextLayout::SkipCharacters);
    } while (next < to && widthTo(next) < available - ellipsis.width);
    return text.mid(from, position - from) + ellipsis.text;
}

// Whether `text` is in scripts that neither join nor run right to left (those below Hebrew),
// with the punctuation of times and titles (dashes, quotes, the narrow space of a clock) but no
// joiner, mark of direction or invisible sign: within a longer text its characters are shaped as
// they are on their own.
bool shapedAsAlone(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t code = c.unicode();
        return code < 0x0590 || (code >= 0x2000 && code <= 0x200A) || (code >= 0x2010 && code <= 0x2027) ||
            (code >= 0x202F && code <= 0x205E);
    });
}

// Whether `text` stays as it is once simplified (QString::simplified): no space at either end,
// and none within but single plain spaces.
bool simple(QStringView text)
{
    if (text.isEmpty())
        return true;
    if (text.front().isSpace() || text.back().isSpace())
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isSpace() && (text[i] != u' ' || text[i - 1] == u' '))
            return false;
    }
    return true;
}

// The width of `text` as QFontMetricsF::horizontalAdvance measures it in `font`, measured once
// for each text and font and kept: the first words of titles recur.
qreal keptWidth(const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return 0;
    Written written {text, font};
    QCache<Written, qreal> &widths = keptTexts().widths;
    if (const qreal *kept = widths.object(written))
        return *kept;
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    widths.insert(std::move(written), new qreal(width));
    return width;
}

// `text`, a line cut short, shaped on a line of its own; kept for the next line cut the same.
Line cutLine(const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return {text, {}};
    Written written {text, font};
    QCache<Written, Line> &cut = keptTexts().cutLines;
    if (const Line *line = cut.object(written))
        return *line;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Line shown {text, {}};
    if (line.isValid()) {
        line.setLineWidth(unbounded);
        shown.glyphs = glyphsOf(line, 0, int(text.size()));
    }
    layout.endLayout();
    cut.insert(std::move(written), new Line(shown));
    return shown;
}

// `rest`, which changes once simplified, cut as QFontMetricsF::elidedText cuts it simplified:
// measured on a line of its own where a glyph stands for each of its characters.
Line cutSimplified(QStringView rest, qreal width, const QFont &font)
{
    const QString simplified = rest.toString().simplified();
    if (shapedAsAlone(rest)) {
        QTextLayout alone(simplified, font);
        alone.beginLayout();
        QTextLine only = alone.createLine();
        only.setLineWidth(unbounded);
        const bool measured = oneGlyphEach(only, 0, int(simplified.size()));
        const QString shown = measured ? elided(alone, only, 0, width, font) : QString();
        alone.endLayout();
        if (measured)
            return cutLine(shown, font);
    }
    return cutLine(QFontMetricsF(font).elidedText(simplified, Qt::ElideRight, width), font);
}

// The lines `drawWrapped` draws: the layout's own glyphs for each line that fits, the last line
// (or a word wider than the width) cut behind an ellipsis. The title is shaped once, the cut
// line once more as the text it shows, unless a line was cut so before.
QList<Line> laidOutLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QList<Line> lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Where the rest of the text was found shaped as alone, a glyph for each character: so is
    // the rest from any later line on.
    int alikeFrom = int(text.size()) + 1;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const int end = start + line.textLength();
        const bool last = lines.size() + 1 == maxLines && end < text.size();
        int first = start;
        while (first < end && text.at(first).isSpace())
            ++first;
        int after = end;
        while (after > first && text.at(after - 1).isSpace())
            --after;
        // A line the layout measured within the width is not measured again.
        if (!last && line.naturalTextWidth() <= width) {
            lines.append(
                {text.mid(first, after - first), first < after ? glyphsOf(line, first, after) : QList<QGlyphRun>()});
            continue;
        }
        // A line the layout found wider (a word longer than the width, or glyphs that draw
        // closer on their own) is measured alone, and cut unless it fits. The line takes the rest
        // of the text for that, since it measures no further than its width, and then its width
        // again, so that the lines after it stay: the rest is measured on it where it is shaped
        // there as alone.
        const QStringView rest = QStringView(text).sliced(start);
        line.setLineWidth(unbounded);
        if (start < alikeFrom && shapedAsAlone(rest) && oneGlyphEach(line, start, int(text.size())))
            alikeFrom = start;
        const bool alike = start >= alikeFrom;
        const bool fits = !last &&
            (after == text.size() && alike ? line.cursorToX(after) - line.cursorToX(first)
                                           : keptWidth(text.mid(first, after - first), font)) <= width;
        Line shown;
        if (!fits && !simple(rest))
            shown = cutSimplified(rest, width, font);
        else if (!fits)
            shown = cutLine(alike ? elided(layout, line, start, width, font)
                                  : QFontMetricsF(font).elidedText(rest.toString(), Qt::ElideRight, width),
                            font);
        line.setLineWidth(width);
        if (fits)
            shown = {text.mid(first, after - first), glyphsOf(line, first, after)};
        lines.append(shown);
        if (last)
            break;
    }
    layout.endLayout();
    return lines;
}

// The lines `drawWrapped` draws, kept or worked out.
QList<Line> wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    Wrapping wrapping {{text, font}, width, maxLines};
    QCache<Wrapping, QList<Line>> &kept = keptTexts().lines;
    if (const QList<Line> *lines = kept.object(wrapping))
        return *lines;
    QList<Line> lines = laidOutLines(text, font, width, maxLines);
    kept.insert(std::move(wrapping), new QList<Line>(lines));
    return lines;
}

} // namespace

Extent extentOf(const QFont &font, qreal width, const QString &text, int maxLines)
{
    const QList<Line> lines = wrappedLines(text, font, width, maxLines);
    const bool blank = std::all_of(lines.begin(), lines.end(), [](const Line &line) { return line.text.isEmpty(); });
    // As drawWrapped steps down the lines, to the same last bit.
    qreal height = 0;
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    for (qsizetype line = 0; line < lines.size(); ++line)
        height += spacing;
    return {height, blank};
}

qreal drawWrapped(QPainter &painter, const QRectF &rect, const QString &text, int maxLines)
{
    const QFont &font = painter.font();
    const QFontMetricsF metrics(font);
    const QList<Line> lines = wrappedLines(text, font, rect.width(), maxLines);
    // A line struck out, underlined or overlined is drawn as text: the toolkit measures the
    // lines of decorated glyphs otherwise.
    const bool decorated = font.strikeOut() || font.underline() || font.overline();
    qreal y = 0;
    for (const Line &line : lines) {
        const QPointF baseline(rect.left(), rect.top() + y + metrics.ascent());
        if (decorated) {
            painter.drawText(baseline, line.text);
        } else {
            for (const QGlyphRun &run : line.glyphs)
                painter.drawGlyphRun(baseline, run);
        }
        y += metrics.lineSpacing();
    }
    return y;
}

} // namespace talvor::BlockText
