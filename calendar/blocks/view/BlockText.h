#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace talvor::BlockText {

// Draws `text` in the painter's font, wrapped on at most `maxLines` lines from the top of
// `rect`, the last line elided; answers the height used.
qreal drawWrapped(QPainter &painter, const QRectF &rect, const QString &text, int maxLines);

} // namespace talvor::BlockText
