#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <vector>

class QPainter;

namespace talvor {

// The resting pictures of a column's blocks put together into one image ahead of a paint, so
// that the paint blends one image instead of each picture on its own. Only pictures that overlap
// no other go into it: put onto transparent pixels each keeps its own pixels exactly, and the
// transparent ones leave what lies under them as it is, so blending the image equals blending
// those pictures one by one. Pictures that overlap others are drawn one by one after it, in their
// order. A paint uses the image only for the very pictures at the places it was made from; any
// other picture, place or order falls back to drawing each picture.
class RestingComposition {
public:
    // A picture where the column paints it, in the column's coordinates.
    struct Placed {
        QPixmap picture;
        QPoint position;
    };

    // Puts `pictures`, bottom first, together. Nothing is put together at a fractional pixel
    // ratio, where a picture's pixels need not fall on whole device pixels, nor fewer than two
    // pictures: each is then drawn on its own.
    void compose(const QList<Placed> &pictures);
    void drop();
    // Paints `pictures`, bottom first, as drawing each in turn does, within `area`: from the image
    // where they are those it was put together from, else one by one. Answers whether they were.
    bool paint(QPainter &painter, const QList<Placed> &pictures, const QRect &area) const;
    // The pictures the image holds.
    qsizetype composedCount() const { return m_composedCount; }

private:
    // Whether it was put together from `pictures` in this order, as far as they lie within `area`.
    bool holds(const QList<Placed> &pictures, const QRect &area) const;

    // A picture it was put together from: whether it is in the image, else drawn on its own.
    struct Entry {
        qint64 picture = 0;
        QRect rect;
        bool composed = false;
    };

    std::vector<Entry> m_entries;
    QImage m_image;
    // Where the image stands in the column.
    QPoint m_origin;
    qsizetype m_composedCount = 0;
};

} // namespace talvor
