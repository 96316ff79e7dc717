#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace talvor {

// The mark of a view while a drag it takes is over it: a tint of the mark's colour over the
// view's rounded shape and an outline just inside its edge, painted last. Setting it repaints
// the view when it changes.
class DropHighlight {
public:
    static constexpr qreal tintOpacity = 0.14;
    static constexpr qreal outlineWidth = 2;

    explicit DropHighlight(QWidget &view) : m_view(view) {}

    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    // Paints the mark in `color` over `rect` with corners of `radius`, when it shows.
    void paint(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color) const;

private:
    QWidget &m_view;
    bool m_shown = false;
};

} // namespace talvor
