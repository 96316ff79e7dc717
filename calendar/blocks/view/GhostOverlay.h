#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class QVariantAnimation;

namespace talvor {

class GhostBox;
class Motion;

// The drag-ghost layer of a main window: draws the ghost of the window's GhostBox over all
// other content, never taking the mouse, and hidden while the box holds no ghost. A move of the ghost animates over the time the box
// names (at once with reduced motion); a fade follows the box's opacity.
class GhostOverlay : public QWidget {
    Q_OBJECT

public:
    // `box` and `motion` outlive the overlay.
    GhostOverlay(GhostBox &box, Motion &motion, QWidget *parent = nullptr);

    // Where the ghost is drawn now, in the overlay's coordinates; empty without one.
    QRectF shownRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    GhostBox &m_box;
    Motion &m_motion;
    QRectF m_rect;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace talvor
