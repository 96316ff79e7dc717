#pragma once

#include "people/model/MapDrag.h"
#include "people/view/MapMotionLayer.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

class QTimer;
class QVariantAnimation;

namespace talvor {

class ContactsService;
class Motion;

// The map of one people project: group frames, links and person nodes painted over the
// geometry of the canvas model, zoomed and panned by the viewport state. Drags on a node move
// it (select mode, free layout), drags on empty space pan (select mode) or draw a group frame
// (group mode); the wheel zooms about the pointer and a pinch about the centre, both in the
// map's own events. The zoom buttons are child controls in the bottom-trailing corner. While
// the map pans or zooms it shows a picture of itself moved and scaled; once it has been still
// for a moment it shows a picture of exactly its view. Both are drawn off the interface
// thread. What changes on the map is painted at once, directly.
class PeopleMapView : public QWidget {
    Q_OBJECT

public:
    // All of them outlive the view; `contacts` may be null (no photos).
    PeopleMapView(PeopleCanvasModel &model, ContactsService *contacts, Motion &motion, QWidget *parent = nullptr);

    // The member whose node lies under a viewport point, topmost first.
    std::optional<QString> nodeAt(QPointF viewportPoint) const;
    // The group whose name chip lies under a viewport point, the later group first.
    std::optional<Cluster> chipAt(QPointF viewportPoint) const;
    // The pulse ring's phase, while it runs.
    std::optional<double> pulsePhase() const { return m_pulsePhase; }
    // Whether the map pans or zooms now.
    bool isMoving() const { return m_moving; }
    // Whether it shows its picture while it moves: not once what it shows changed during the
    // move (a node's pulse, a drag), as the picture would be drawn again for every frame.
    bool showsPicture() const { return m_moving && !m_changedWhileMoving; }
    // Whether its picture holds all of the view now.
    bool pictureCoversView() const;
    // Whether it rests and shows the picture of exactly its view.
    bool showsStillPicture() const;
    // Whether it rests and has drawn the picture around its view that a move starts with.
    bool isReadyToMove() const { return showsStillPicture() && m_motionLayer.isReadyToMove(); }

    // How long the map stays still before it paints itself again.
    static constexpr int settleMilliseconds = 160;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // What lies under the map's points now.
    MapHitTest hitTest() const;
    void apply(const MapDragStep &step);
    QWidget *makeZoomControls();
    void placeZoomControls();
    // The map's rectangle on screen now.
    QRectF shownMap() const;
    // The view of the map now.
    MapFrame frame() const;
    // What its parent paints under the map; null without a parent.
    QImage underneath() const;
    // What the map paints over `shown` (map coordinates), the painter in map coordinates: what
    // it paints is copied here, so the painting may run on another thread.
    MapMotionLayer::Painter mapPainter(const QRectF &shown) const;
    void viewportMoved();
    void contentChanged();
    void startPulse(int pulse);
    void animateViewport(double zoom, QPointF pan);

    PeopleCanvasModel &m_model;
    ContactsService *m_contacts;
    Motion &m_motion;
    QWidget *m_zoomControls = nullptr;
    MapDrag m_drag;
    double m_pinch = 1;
    std::optional<double> m_pulsePhase;
    QPointer<QVariantAnimation> m_pulseAnimation;
    QPointer<QVariantAnimation> m_viewportAnimation;
    bool m_moving = false;
    bool m_changedWhileMoving = false;
    QTimer *m_settle = nullptr;
    MapMotionLayer m_motionLayer;
};

} // namespace talvor
