#include "calendar/blocks/view/BlockText.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

namespace talvor::BlockText {
namespace {

// A text wrapped in a font to a width.
struct Wrapping {
    QString text;
    QFont font;
    qreal width = 0;
    int maxLines = 1;
    bool operator==(const Wrapping &) const = default;
};

size_t qHash(const Wrapping &wrapping, size_t seed = 0)
{
    // Equal wrappings have equal fonts, whose own hash is dearer than the rest.
    return qHashMulti(seed, wrapping.text, wrapping.width, wrapping.maxLines, wrapping.font.pixelSize());
}

// A line as drawn: its text, and its glyphs placed from the left end of its baseline.
struct Line {
    QString text;
    QList<QGlyphRun> glyphs;
};

// The lines of the texts last wrapped, a few weeks of busy days' titles and time ranges, each
// thread's own: their glyphs hold the fonts of the thread that shaped them. The window's thread's
// go with the application, a helper's with its thread.
QCache<Wrapping, QList<Line>> &keptLines()
{
    thread_local QCache<Wrapping, QList<Line>> kept = [] {
        const QCoreApplication *application = QCoreApplication::instance();
        if (application && application->thread() == QThread::currentThread())
            qAddPostRoutine([] { keptLines().clear(); });
        return QCache<Wrapping, QList<Line>>(4096);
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

// `text` shaped on a line of its own.
Line shaped(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Line shown {text, {}};
    if (line.isValid() && !text.isEmpty()) {
        line.setLineWidth(unbounded);
        shown.glyphs = glyphsOf(line, 0, int(text.size()));
    }
    layout.endLayout();
    return shown;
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

// Whether `text` from `from` on is cut here as it is measured on the line: a plain run of words
// in a left-to-right script, a glyph for each character.
bool elidesOnTheLine(const QString &text, int from)
{
    const QStringView rest = QStringView(text).sliced(from);
    if (rest.isEmpty() || rest.front().isSpace() || rest.back().isSpace())
        return false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        // Below Hebrew: no script that joins or runs right to left.
        if (c.unicode() >= 0x0590 || (c.isSpace() && (c != u' ' || rest[i - 1] == u' ')))
            return false;
    }
    return true;
}

// The lines `drawWrapped` draws: the layout's own glyphs for each line that fits, the last line
// (or a word wider than the width) cut behind an ellipsis. The title is shaped once, the cut
// line once more as the text it shows.
QList<Line> laidOutLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QList<Line> lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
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
        // A line the layout measured within the width is not measured again; only a line the
        // layout found wider (a word longer than the width, or glyphs that draw closer on their
        // own) is, and cut unless it fits.
        const bool fits = !last &&
            (line.naturalTextWidth() <= width ||
             QFontMetricsF(font).horizontalAdvance(text.mid(first, after - first)) <= width);
        if (fits) {
            lines.append(
                {text.mid(first, after - first), first < after ? glyphsOf(line, first, after) : QList<QGlyphRun>()});
            continue;
        }
        if (last && elidesOnTheLine(text, start)) {
            // The rest of the text on this line, measured as it was shaped.
            line.setLineWidth(unbounded);
            if (oneGlyphEach(line, start, int(text.size()))) {
                lines.append(shaped(elided(layout, line, start, width, font), font));
                break;
            }
        }
        const QFontMetricsF metrics(font);
        lines.append(shaped(metrics.elidedText(text.mid(start).simplified(), Qt::ElideRight, width), font));
        if (last)
            break;
    }
    layout.endLayout();
    return lines;
}

// The lines `drawWrapped` draws, kept or worked out.
QList<Line> wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    Wrapping wrapping {text, font, width, maxLines};
    QCache<Wrapping, QList<Line>> &kept = keptLines();
    if (const QList<Line> *lines = kept.object(wrapping))
        return *lines;
    QList<Line> lines = laidOutLines(text, font, width, maxLines);
    kept.insert(std::move(wrapping), new QList<Line>(lines));
    return lines;
}

} // namespace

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
