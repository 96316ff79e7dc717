#include "calendar/blocks/view/BlockText.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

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

// The lines of the texts last wrapped, a few weeks of busy days' titles and time ranges.
QCache<Wrapping, QStringList> &keptLines()
{
    static QCache<Wrapping, QStringList> kept(4096);
    return kept;
}

QStringList laidOutLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        const bool last = lines.size() + 1 == maxLines && line.textStart() + line.textLength() < text.size();
        // A line the layout measured within the width is not measured again; only a word
        // longer than the width is, and elided.
        const bool fits =
            !last && (line.naturalTextWidth() <= width || metrics.horizontalAdvance(part.trimmed()) <= width);
        lines.append(fits ? part.trimmed()
                          : metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
        if (last)
            break;
    }
    layout.endLayout();
    return lines;
}

// The lines `drawWrapped` draws, kept or worked out.
QStringList wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    Wrapping wrapping {text, font, width, maxLines};
    QCache<Wrapping, QStringList> &kept = keptLines();
    if (const QStringList *lines = kept.object(wrapping))
        return *lines;
    QStringList lines = laidOutLines(text, font, width, maxLines);
    kept.insert(std::move(wrapping), new QStringList(lines));
    return lines;
}

} // namespace

qreal drawWrapped(QPainter &painter, const QRectF &rect, const QString &text, int maxLines)
{
    const QFont &font = painter.font();
    const QFontMetricsF metrics(font);
    const QStringList lines = wrappedLines(text, font, rect.width(), maxLines);
    qreal y = 0;
    for (const QString &line : lines) {
        painter.drawText(QPointF(rect.left(), rect.top() + y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
    return y;
}

} // namespace talvor::BlockText
