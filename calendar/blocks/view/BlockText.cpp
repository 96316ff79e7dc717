#include "calendar/blocks/view/BlockText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace talvor::BlockText {

qreal drawWrapped(QPainter &painter, const QRectF &rect, const QString &text, int maxLines)
{
    const QFontMetricsF metrics(painter.font());
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const QString part = text.mid(line.textStart(), line.textLength());
        const bool last = lines + 1 == maxLines && line.textStart() + line.textLength() < text.size();
        const QString drawn = last || metrics.horizontalAdvance(part.trimmed()) > rect.width()
            ? metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, rect.width())
            : part.trimmed();
        painter.drawText(QPointF(rect.left(), rect.top() + y + metrics.ascent()), drawn);
        y += metrics.lineSpacing();
        ++lines;
        if (last)
            break;
    }
    layout.endLayout();
    return y;
}

} // namespace talvor::BlockText
