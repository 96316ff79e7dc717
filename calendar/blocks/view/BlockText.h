#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace talvor::BlockText {

// Draws `text` in the painter's font, wrapped on at most `maxLines` lines from the top of
// `rect`, the last line elided; answers the height used. The lines of a text, font and width
// are worked out once, shaped as glyphs, and kept for the next drawing of the same (the blocks
// of a day that comes back, the time ranges many blocks share), which shapes nothing. Each
// thread keeps its own lines; a painter on an image draws on any thread.
qreal drawWrapped(QPainter &painter, const QRectF &rect, const QString &text, int maxLines);

// What drawWrapped draws of `text` in `font` (as a painter on the device sets it) at `width`:
// the height its lines take, and whether none of them shows anything, as in a block narrower
// than an ellipsis, where each is cut to nothing. Its lines are kept for the drawing.
struct Extent {
    qreal height = 0;
    bool blank = true;
};
Extent extentOf(const QFont &font, qreal width, const QString &text, int maxLines);

} // namespace talvor::BlockText
