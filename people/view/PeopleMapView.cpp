/*
 * Paints the people of a project with their links and group frames on a map that pans and zooms,
 * and turns mouse, wheel and pinch input into calls on the model. Node positions, drags and the
 * viewport live in the model; its signals come back to contentChanged, which drops the cached
 * pictures, or to viewportMoved, which keeps them for the movement. mapPainter copies what a
 * painting needs into a function that can run on another thread. paintEvent runs that function
 * directly or shows a picture of the motion layer, and the settle timer asks for an exact picture
 * once the map has come to rest.
 */
#include "people/view/PeopleMapView.h"

#include "contacts/ContactsService.h"
#include "core/LocalizedText.h"
#include "people/model/GroupFrames.h"
#include "people/model/MapGeometry.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/graph/PeopleViewModel.h"
#include "people/view/FloatingCapsule.h"
#include "people/view/PersonNodePainter.h"
#include "planning/item/ItemColors.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/Divider.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellColors.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// The pulse is cleared 100 ms after its animation should end, so the last step can still be seen.
constexpr int pulseMilliseconds = 850;
constexpr int pulseClearMilliseconds = 950;

// Measuring and painting both take this font, so the chip that chipAt tests is the chip on screen.
QFont chipFont(QFont font)
{
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor clusterColor(const Cluster &cluster)
{
    // A colour text that cannot be read gives grey, so the group still shows.
    return colorFromHex(cluster.colorHex).value_or(QColor(Qt::gray));
}

// In map coordinates, with 8 of padding on each side of the name and 3 above and below. A frame at
// (100, 50) and a name 40 wide and 14 high give a chip at (107, 57) of 56 by 20. Painting and hit
// testing share this function and must go on doing so.
QRectF chipRect(const Cluster &cluster, const QRectF &frame, const QFont &font)
{
    const QFontMetricsF metrics(chipFont(font));
    return {frame.left() + 7, frame.top() + 7, metrics.horizontalAdvance(cluster.name) + 16, metrics.height() + 6};
}

// What the map paints, copied from the model on the interface thread so that the painting may
// run on another while the model changes.
struct MapContent {
    // Qt's containers share their data until one side writes, so these copies cost little and a
    // later change in the model does not reach them.
    QList<Cluster> clusters;
    QList<PersonLink> links;
    // The places at rest; a running drag comes from the field below, and the two are put together
    // while painting.
    QHash<QString, QPointF> positions;
    DragPositions drag;
    QSet<QString> dimmedIDs;
    std::optional<QRectF> drawnFrame;
    // The nodes near the area painted, in drawing order.
    QList<std::pair<QPointF, PersonNodeLook>> nodes;
    // The palette and the font are copied too, because a widget must not be read from another
    // thread.
    QPalette palette;
    QFont font;
};

void paintFrames(QPainter &painter, const MapContent &content, const QRectF &shown)
{
    // The 2 around the area keep a frame whose edge just touches it from being left out.
    const QRectF visible = shown.adjusted(-2, -2, 2, 2);
    for (const Cluster &cluster : content.clusters) {
        const std::optional<QRectF> frame = liveFrame(cluster.memberIDs, content.positions, content.drag);
        if (!frame || !visible.intersects(*frame))
            continue;
        const QColor color = clusterColor(cluster);
        painter.setBrush(ShellColors::withOpacity(color, 0.1));
        QPen pen(ShellColors::withOpacity(color, 0.45), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 7 and gaps of 5 in
        // map units.
        pen.setDashPattern({7 / 1.5, 5 / 1.5});
        painter.setPen(pen);
        // The line is centred on its path; moving the path in by half the pen width keeps the
        // stroke inside the frame.
        painter.drawRoundedRect(frame->adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
        const QRectF chip = chipRect(cluster, *frame, content.font);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::withOpacity(color, 0.18));
        // A radius of half the height rounds the chip into a capsule.
        painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        painter.setFont(chipFont(content.font));
        painter.setPen(color);
        painter.drawText(chip, Qt::AlignCenter, cluster.name);
    }
}

void paintLinks(QPainter &painter, const MapContent &content, const QRectF &shown)
{
    const QPalette &palette = content.palette;
    // The links are parted by the person being dragged, so that the live ones can be drawn last,
    // over the still ones.
    const LinkSplit split = splitLinks(content.links, content.drag.draggingID);
    const QColor accent = ShellColors::accent(palette);
    const QColor primary = palette.color(QPalette::WindowText);
    QFont labelFont = content.font;
    labelFont.setPixelSize(10);
    labelFont.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(labelFont);
    // Room for a label standing out of its curve's hull.
    const QRectF visible = shown.adjusted(-120, -120, 120, 120);
    // The 120 above covers a label centred on the edge of its hull: wrapped at 220, it reaches 110
    // and 5 of padding, 115 in all, from its middle.
    const auto draw = [&](const QList<PersonLink> &links, bool live) {
        for (const PersonLink &link : links) {
            const std::optional<LinkCurve> curve =
                linkCurve(link, content.positions, content.drag, live, content.dimmedIDs);
            if (!curve)
                continue;
            // A cubic curve lies inside the hull of its four points.
            const QRectF hull = QPolygonF({curve->a, curve->control1, curve->control2, curve->b}).boundingRect();
            // The 2 make room for the pen and also give a flat hull some area. A level, straight
            // link has a hull of height 0, and QRectF::intersects answers false for such a
            // rectangle, so the link would vanish.
            if (!visible.intersects(hull.adjusted(-2, -2, 2, 2)))
                continue;
            // The curve gets the visible area as well, so its path can depend on what is shown.
            const QPainterPath path = curve->path(visible);
            painter.setBrush(Qt::NoBrush);
            if (curve->custom) {
                QPen pen(ShellColors::withOpacity(accent, curve->faded ? 0.08 : 0.95), 2.4, Qt::CustomDashLine,
                         Qt::RoundCap, Qt::MiterJoin);
                pen.setDashPattern({6 / 2.4, 4 / 2.4});
                painter.setPen(pen);
            } else {
                painter.setPen(QPen(ShellColors::withOpacity(primary, curve->faded ? 0.06 : 0.45), 2.5, Qt::SolidLine,
                                    Qt::FlatCap, Qt::MiterJoin));
            }
            painter.drawPath(path);
            if (!curve->label)
                continue;
            // The label is measured with the same wrapping it is drawn with; otherwise its bubble
            // would not fit the lines.
            const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 220, 40), Qt::TextWordWrap, *curve->label);
            const QPointF mid = curve->labelPoint();
            const QRectF bubble(mid.x() - bounds.width() / 2 - 5, mid.y() - bounds.height() / 2 - 2,
                                bounds.width() + 10, bounds.height() + 4);
            painter.setPen(Qt::NoPen);
            // The nearly opaque ground hides the curve behind the words, so it has to be painted
            // after the path and before the text. A label of 60 by 12 gets a ground of 70 by 16.
            painter.setBrush(ShellColors::withOpacity(palette.color(QPalette::Base), 0.9));
            painter.drawRoundedRect(bubble, 5, 5);
            painter.setFont(labelFont);
            painter.setPen(primary);
            painter.drawText(bubble, Qt::AlignCenter | Qt::TextWordWrap, *curve->label);
        }
    };
    draw(split.still, false);
    draw(split.live, true);
}

} // namespace

// The motion layer is given a function that calls update, which is how it can ask for a paint. The
// contacts may be null: then there is no connection to them, and mapPainter sets no photos.
PeopleMapView::PeopleMapView(PeopleCanvasModel &model, ContactsService *contacts, Motion &motion, QWidget *parent)
    : QWidget(parent), m_model(model), m_contacts(contacts), m_motion(motion), m_motionLayer([this] { update(); })
{
    setObjectName(u"people.map"_s);
    // Without tracking, moves would arrive only with a button held, and the viewport would not
    // learn where the pointer is.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setFocusPolicy(Qt::ClickFocus);
    m_zoomControls = makeZoomControls();

    // Starting a running single-shot timer begins its interval again, so it fires only after a
    // whole interval without a new start.
    m_settle = new QTimer(this);
    m_settle->setObjectName(u"people.map.settle"_s);
    m_settle->setSingleShot(true);
    m_settle->setInterval(settleMilliseconds);
    // At rest the map shows a picture of exactly its view, drawn off the interface thread; it
    // goes on showing what it showed until that picture is ready.
    connect(m_settle, &QTimer::timeout, this, [this] {
        // The movement is declared over before the picture is asked for, because paintEvent shows
        // a still picture only while m_moving is false.
        m_moving = false;
        m_changedWhileMoving = false;
        m_motionLayer.settle(
            frame(), [this](const QRectF &area) { return mapPainter(area); }, [this] { return underneath(); });
    });

    // These signals change what is on the map, so the pictures made before them are out of date.
    const auto repaint = [this] { contentChanged(); };
    connect(&model, &PeopleCanvasModel::contentChanged, this, repaint);
    connect(&model, &PeopleCanvasModel::stateChanged, this, repaint);
    connect(&model.drag(), &NodeDragState::translationChanged, this, repaint);
    connect(&model.drag(), &NodeDragState::pendingChanged, this, repaint);
    connect(&model.drag(), &NodeDragState::draggingIDChanged, this, repaint);
    // Pan and zoom go to their own slot: the same content is seen from another place, so the
    // existing pictures stay of use.
    connect(&model.viewport(), &CanvasViewportState::zoomChanged, this, &PeopleMapView::viewportMoved);
    connect(&model.viewport(), &CanvasViewportState::panChanged, this, &PeopleMapView::viewportMoved);
    connect(&model, &PeopleCanvasModel::pulseStarted, this, &PeopleMapView::startPulse);
    if (contacts)
        connect(contacts, &ContactsService::contactsChanged, this, repaint);
}

void PeopleMapView::viewportMoved()
{
    m_moving = true;
    m_settle->start();
    update();
}

void PeopleMapView::contentChanged()
{
    // Notes whether this change fell into a movement; the settle timer clears the note.
    m_changedWhileMoving = m_moving;
    m_motionLayer.clear();
    update();
}

void PeopleMapView::changeEvent(QEvent *event)
{
    // Pictures hold the colours and the font of the moment they were drawn, so a change of either
    // makes them stale.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        m_motionLayer.clear();
    QWidget::changeEvent(event);
}

QWidget *PeopleMapView::makeZoomControls()
{
    auto *controls = new FloatingCapsule(this);
    controls->setObjectName(u"people.map.zoom"_s);
    auto *column = new QVBoxLayout(controls);
    // The controls' widget includes the capsule's shadow, so the contents have to stand in by that
    // margin before their own padding counts.
    constexpr int margin = GlassSurface::capsuleShadowMargin;
    column->setContentsMargins(margin + 4, margin + 6, margin + 4, margin + 6);
    column->setSpacing(2);
    const auto addButton = [&](const QString &symbol, const QString &name, const QString &label, auto action) {
        auto *button = new QToolButton(controls);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(SymbolIcon::icon(symbol, palette().color(QPalette::WindowText)));
        button->setIconSize(QSize(14, 14));
        button->setFixedSize(30, 26);
        button->setAccessibleName(label);
        connect(button, &QToolButton::clicked, this, action);
        column->addWidget(button, 0, Qt::AlignHCenter);
    };
    const auto addDivider = [&] {
        auto *divider = new Divider(Qt::Horizontal, 0.12, controls);
        divider->setFixedWidth(20);
        column->addWidget(divider, 0, Qt::AlignHCenter);
    };
    CanvasViewportState &viewport = m_model.viewport();
    // The viewport state finds the end of the zoom; the view eases towards it.
    const auto zoomBy = [this, &viewport](double factor) {
        // The viewport makes the step at once so that its own limits and its new pan can be read,
        // then it is put back and the way there is animated. From 1, the plus button finds 1.25,
        // returns to 1 and eases to 1.25. The jump is not seen, since update only schedules a
        // paint.
        const double before = viewport.zoom();
        const QPointF pan = viewport.pan();
        viewport.zoomBy(factor);
        const double zoom = viewport.zoom();
        const QPointF target = viewport.pan();
        // At the end of the zoom range the step changes nothing, so there is nothing to put back
        // or animate.
        if (zoom == before)
            return;
        // The pan is restored after the zoom, so that its saved value is the one that stands.
        viewport.applyZoom(before, QPointF());
        viewport.setPan(pan);
        animateViewport(zoom, target);
    };
    // The two factors undo each other, as 1.25 * 0.8 = 1.
    addButton(u"plus.magnifyingglass"_s, u"people.map.zoomIn"_s, localized(u"Увеличить", u"Zoom in"),
              [zoomBy] { zoomBy(1.25); });
    addDivider();
    addButton(u"minus.magnifyingglass"_s, u"people.map.zoomOut"_s, localized(u"Уменьшить", u"Zoom out"),
              [zoomBy] { zoomBy(0.8); });
    addDivider();
    addButton(u"arrow.counterclockwise"_s, u"people.map.zoomReset"_s, localized(u"Сбросить масштаб", u"Reset zoom"),
              [this] { animateViewport(1, QPointF()); });
    // No layout of the map holds the capsule, so it has to take its size from its contents here;
    // placeZoomControls relies on that size.
    controls->adjustSize();
    return controls;
}

void PeopleMapView::animateViewport(double zoom, QPointF pan)
{
    CanvasViewportState &viewport = m_model.viewport();
    // The running animation is stopped before the start values are read. The new one then goes on
    // from where the map stands, and the two do not both write to the viewport.
    if (m_viewportAnimation)
        m_viewportAnimation->stop();
    const double fromZoom = viewport.zoom();
    const QPointF fromPan = viewport.pan();
    m_viewportAnimation = m_motion.animate(
        this, 0.0, 1.0, 300, Motion::spring(), [&viewport, fromZoom, fromPan, zoom, pan](const QVariant &value) {
            // Zoom and pan move by the same share of the way: from zoom 2 to 1, a value of 0.5
            // gives 1.5 and half of the pan's distance. The pan is written last, so it has the
            // final word over applyZoom.
            const double t = value.toDouble();
            const double current = fromZoom + (zoom - fromZoom) * t;
            viewport.applyZoom(current, QPointF());
            viewport.setPan(fromPan + (pan - fromPan) * t);
        });
}

void PeopleMapView::placeZoomControls()
{
    // The capsule, not its shadow, stands 16 from the edges.
    constexpr int inset = 16 - GlassSurface::capsuleShadowMargin;
    // Both distances count from the far edges, so this has to run again at each resize.
    m_zoomControls->move(width() - m_zoomControls->width() - inset, height() - m_zoomControls->height() - inset);
    m_zoomControls->raise();
}

void PeopleMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The viewport works in the map's own coordinates, so its frame starts at the origin wherever
    // the widget stands in the window.
    m_model.viewport().setCanvasFrame(QRectF(QPointF(), size()));
    placeZoomControls();
}

// These four values decide whether a picture fits the view: its size, its pixel density, and the
// pan and zoom it was drawn for.
MapFrame PeopleMapView::frame() const
{
    const CanvasViewportState &viewport = m_model.viewport();
    return {size(), devicePixelRatioF(), viewport.pan(), viewport.zoom()};
}

// Gives the motion layer the background that lies behind the map. A window has nothing behind it
// and gets a null image.
QImage PeopleMapView::underneath() const
{
    if (isWindow())
        return {};
    const qreal ratio = devicePixelRatioF();
    // The image has device pixels: a map of 300 by 200 at a ratio of 2 needs 600 by 400. Setting
    // the ratio lets the painting below go on in widget coordinates.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QList<QWidget *> ancestors;
    // The walk goes up to the window and includes it, then stops, so whatever lies beyond the
    // window is left out. Prepending puts the outermost ancestor first, which is the order they
    // paint in.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget())
        ancestors.prepend(ancestor);
    // What each ancestor paints under the map, without its children, from the window down.
    for (QWidget *ancestor : std::as_const(ancestors)) {
        // Leaving out DrawChildren also keeps an ancestor from rendering the map itself into its
        // own background. The window background is asked for only where an ancestor fills one.
        const QWidget::RenderFlags flags = ancestor->isWindow() || ancestor->autoFillBackground()
            ? QWidget::DrawWindowBackground
            : QWidget::RenderFlags();
        // The region is the map's rectangle in the ancestor's coordinates, and it lands at the
        // image's origin, so the layers line up.
        ancestor->render(&image, QPoint(), QRegion(QRect(mapTo(ancestor, QPoint()), size())), flags);
    }
    return image;
}

bool PeopleMapView::pictureCoversView() const
{
    return m_motionLayer.covers(frame());
}

bool PeopleMapView::showsStillPicture() const
{
    return !m_moving && m_motionLayer.isStill(frame());
}

void PeopleMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const MapFrame shown = frame();
    // A picture finished in the meantime is taken over first, so that the choices below already
    // count with it.
    m_motionLayer.takeDrawn(shown);
    if (showsPicture()) {
        const auto prepare = [this](const QRectF &area) { return mapPainter(area); };
        // An empty layer has nothing to show, so its first picture is drawn within this paint;
        // after that, follow keeps it up with the view.
        if (m_motionLayer.isEmpty())
            m_motionLayer.drawNow(shown, prepare);
        m_motionLayer.follow(shown, prepare);
        m_motionLayer.draw(painter, shown);
        return;
    } else if (!m_moving && !m_motionLayer.isEmpty() && (m_motionLayer.isStill(shown) || m_motionLayer.isDrawing())) {
        // At rest a picture is shown if it fits exactly, or while the exact one is still being
        // drawn; this avoids a costly direct paint in between.
        m_motionLayer.draw(painter, shown);
        return;
    }
    // Painted as it is; once it has been still for a moment, its picture is drawn. The moment
    // counts from the last move or change, not from the last paint: paints that follow each
    // other faster than the moment would otherwise keep the picture from ever being drawn.
    if (!m_moving && !m_motionLayer.isDrawing() && !m_settle->isActive())
        m_settle->start();
    const CanvasViewportState &viewport = m_model.viewport();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pan comes before the scale, so a map point p lands at pan + zoom * p. With a pan of (30,
    // 10) and a zoom of 2, the point (100, 50) is drawn at (230, 110). In the other order the pan
    // would be scaled too.
    painter.translate(viewport.pan());
    painter.scale(viewport.zoom(), viewport.zoom());
    mapPainter(shownMap())(painter);
}

// Must run on the interface thread, as it reads the model, the contacts and the widget. The
// function it returns works on its own copies alone.
MapMotionLayer::Painter PeopleMapView::mapPainter(const QRectF &shown) const
{
    const PeopleProject &project = m_model.project();
    const NodeDragState &drag = m_model.drag();
    const PeopleViewModel &people = m_model.people();
    // The test below looks at a node's centre, so the area grows by a node's width to keep people
    // who stand partly outside it.
    const QRectF near = shown.adjusted(-NodeMetrics::width, -NodeMetrics::width, NodeMetrics::width, NodeMetrics::width);
    // Only the nodes on screen are put in drawing order.
    QList<std::pair<QPointF, PersonNodeLook>> nodes;
    QList<std::pair<QString, QPointF>> shownIDs;
    for (const QString &id : project.members) {
        const QPointF centre = drag.livePosition(id, m_model.layout().positions.value(id, NodeMetrics::missingPosition));
        if (near.contains(centre))
            shownIDs.append({id, centre});
    }
    // With nobody dragged or pulsing, the members' own order stands and the sort is spared. The
    // sort has to be stable, because nodeAt counts on later members lying over earlier ones of
    // equal order.
    if (drag.draggingID() || m_model.pulsingPersonID()) {
        std::ranges::stable_sort(shownIDs, [&](const auto &a, const auto &b) {
            return nodeStackingOrder(a.first, drag.draggingID(), m_model.pulsingPersonID()) <
                nodeStackingOrder(b.first, drag.draggingID(), m_model.pulsingPersonID());
        });
    }
    nodes.reserve(shownIDs.size());
    for (const auto &[id, centre] : std::as_const(shownIDs)) {
        PersonNodeLook look;
        // A member whose record is not found is still drawn, with the ID as the name, so it can be
        // seen and moved.
        if (const PersonNode *person = people.person(id))
            look.person = *person;
        else
            look.person.name = id;
        look.status = project.statuses.value(id, AgreeStatus::Unknown);
        look.badge = people.emoji(look.person);
        if (m_contacts && look.person.contactID)
            look.photo = m_contacts->image(*look.person.contactID);
        look.dimmed = m_model.dimmedIDs().contains(id);
        look.selected = m_model.linkFromID() == id;
        look.lifted = m_model.liftedPersonID() == id;
        // The phase belongs to the view and may not be set yet when the model already names a
        // pulsing person; 0 is the start of the pulse.
        if (m_model.pulsingPersonID() == id)
            look.pulse = m_pulsePhase.value_or(0);
        nodes.append({centre, std::move(look)});
    }
    // The values follow the order of the fields in MapContent, so a field added or moved there has
    // to be added or moved here.
    MapContent content{project.clusters,   project.links,   m_model.layout().positions, drag.positions(),
                       m_model.dimmedIDs(), m_model.drawnFrame(), std::move(nodes), palette(), font()};
    return [shown, content = std::move(content)](QPainter &painter) {
        const QPalette &palette = content.palette;
        // The order here is the stacking on screen: frames lie under links, and nodes cover both.
        // nodeAt and chipAt, asked in that order, give the matching answer to a click.
        paintFrames(painter, content, shown);
        paintLinks(painter, content, shown);
        if (const std::optional<QRectF> &drawn = content.drawnFrame) {
            const QColor accent = ShellColors::accent(palette);
            painter.setBrush(ShellColors::withOpacity(accent, 0.12));
            QPen pen(accent, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setDashPattern({5 / 1.5, 4 / 1.5});
            painter.setPen(pen);
            painter.drawRoundedRect(drawn->adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        }
        for (const auto &[centre, look] : content.nodes)
            paintPersonNode(painter, centre, look, palette);
    };
}

QRectF PeopleMapView::shownMap() const
{
    // This undoes the painter's transform for two corners. With a pan of (30, 10), a zoom of 2 and
    // a view of 800 by 600, it runs from (-15, -5) to (385, 295).
    const CanvasViewportState &viewport = m_model.viewport();
    return QRectF(viewport.toMap(QPointF()), viewport.toMap(QPointF(width(), height())));
}

std::optional<QString> PeopleMapView::nodeAt(QPointF viewportPoint) const
{
    const QPointF point = m_model.viewport().toMap(viewportPoint);
    const PeopleProject &project = m_model.project();
    const NodeDragState &drag = m_model.drag();
    std::optional<QString> found;
    int foundOrder = 0;
    for (const QString &id : project.members) {
        const PersonNode *person = m_model.people().person(id);
        // A role that is set but empty counts as none, and nodeContains takes this into account
        // for the node's extent.
        const bool hasRole = person && person->role && !person->role->isEmpty();
        const QPointF centre = drag.livePosition(id, m_model.layout().positions.value(id, NodeMetrics::missingPosition));
        // The same order as in mapPainter, so the topmost node under the pointer is the one found.
        const int order = nodeStackingOrder(id, drag.draggingID(), m_model.pulsingPersonID());
        // Later members lie over earlier ones of the same order.
        if (nodeContains(centre, hasRole, point) && order >= foundOrder) {
            found = id;
            foundOrder = order;
        }
    }
    return found;
}

std::optional<Cluster> PeopleMapView::chipAt(QPointF viewportPoint) const
{
    const QPointF point = m_model.viewport().toMap(viewportPoint);
    const QList<Cluster> &clusters = m_model.project().clusters;
    // Frames are painted from first to last, so the search runs backwards: where two chips
    // overlap, the one on top answers.
    for (auto cluster = clusters.crbegin(); cluster != clusters.crend(); ++cluster) {
        const std::optional<QRectF> frame = liveFrame(cluster->memberIDs, m_model.layout().positions, m_model.drag().positions());
        if (frame && chipRect(*cluster, *frame, font()).contains(point))
            return *cluster;
    }
    return std::nullopt;
}

void PeopleMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPoint = event->position();
    // The press is also kept in map coordinates, as nodes and drawn frames are measured there; the
    // view's own pixels serve the pan.
    m_pressMapPoint = m_model.viewport().toMap(m_pressPoint);
    m_dragging = false;
    // A node is asked for first because it is painted over the chips. In group mode a chip counts
    // as background, so a frame can be started on top of it.
    if (const std::optional<QString> node = nodeAt(m_pressPoint)) {
        m_press = PressTarget::Node;
        m_pressedID = *node;
    } else if (const std::optional<Cluster> chip = chipAt(m_pressPoint);
               chip && m_model.mode() != PeopleCanvasModel::Mode::Group) {
        m_press = PressTarget::Chip;
        m_pressedID = chip->id;
    } else {
        m_press = PressTarget::Background;
    }
    event->accept();
}

void PeopleMapView::mouseMoveEvent(QMouseEvent *event)
{
    // The pointer is reported before the button is looked at, so plain hovering keeps it current
    // too.
    m_model.viewport().setCursorInViewport(event->position());
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - m_pressPoint;
    const QPointF mapPoint = m_model.viewport().toMap(event->position());
    // The same movement in map units: at a zoom of 2, ten pixels are 5. A node moved by this
    // amount stays under the pointer.
    const QPointF mapMoved = mapPoint - m_pressMapPoint;
    const double distance = std::hypot(moved.x(), moved.y());
    switch (m_press) {
    case PressTarget::Node:
        // The threshold is in map units, so at a zoom of 2 the pointer has to travel ten pixels.
        // If nodes cannot be dragged now, the press stays a click. Once a drag has begun, coming
        // back near the start does not end it.
        if (!m_dragging && std::hypot(mapMoved.x(), mapMoved.y()) >= 5 && m_model.nodesDraggable())
            m_dragging = true;
        // The distance is the total since the press, not the last step, so a skipped move event
        // does no harm.
        if (m_dragging)
            m_model.nodeDragChanged(m_pressedID, mapMoved);
        break;
    case PressTarget::Background:
        if (m_model.mode() == PeopleCanvasModel::Mode::Group) {
            // The two background drags start by screen pixels, 3 for a frame and 4 for a pan;
            // shorter movements count as a click.
            if (m_dragging || distance >= 3) {
                m_dragging = true;
                m_model.frameDragChanged(m_pressMapPoint, mapPoint);
            }
        } else if (m_dragging || distance >= 4) {
            m_dragging = true;
            m_model.viewport().backgroundDragChanged(moved, m_model.mode() == PeopleCanvasModel::Mode::Select);
        }
        break;
    // Movement on a chip does nothing here; the release decides whether it was a click.
    case PressTarget::Chip:
    case PressTarget::None:
        break;
    }
}

void PeopleMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press state is cleared before the model is called, so events that arrive during those
    // calls find no press in progress.
    const PressTarget press = std::exchange(m_press, PressTarget::None);
    const bool dragged = std::exchange(m_dragging, false);
    const QPointF mapMoved = m_model.viewport().toMap(event->position()) - m_pressMapPoint;
    switch (press) {
    case PressTarget::Node:
        // A press that did not pass the drag threshold is a click on the node.
        if (dragged)
            m_model.nodeDragEnded(m_pressedID, mapMoved);
        else
            m_model.clickNode(m_pressedID);
        break;
    case PressTarget::Chip:
        // The chip counts as clicked only if the button is let go over the same one; leaving it
        // calls the click off. The lookup also fetches the group as it is now.
        if (const std::optional<Cluster> chip = chipAt(event->position()); chip && chip->id == m_pressedID)
            m_model.editCluster(*chip);
        break;
    case PressTarget::Background:
        // A frame is finished only after a real drag, so a plain click in group mode draws none.
        // The viewport is told of the end in each mode.
        if (m_model.mode() == PeopleCanvasModel::Mode::Group && dragged)
            m_model.frameDragEnded(m_model.viewport().toMap(event->position()));
        m_model.viewport().backgroundDragEnded();
        break;
    case PressTarget::None:
        break;
    }
}

void PeopleMapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Twice on empty map returns to a zoom of 1 and no pan.
    if (event->button() == Qt::LeftButton && !nodeAt(event->position()) && !chipAt(event->position())) {
        animateViewport(1, QPointF());
        return;
    }
    // Qt sends a double click in place of the second press, so it is handed on as one; otherwise
    // the second of two quick clicks on a node would be lost.
    mousePressEvent(event);
}

void PeopleMapView::leaveEvent(QEvent *event)
{
    // With the pointer gone, its last place must not go on counting as the cursor.
    m_model.viewport().setCursorInViewport(std::nullopt);
    QWidget::leaveEvent(event);
}

void PeopleMapView::wheelEvent(QWheelEvent *event)
{
    // The place is given before the input is handled, since a wheel event can come without a move
    // before it.
    m_model.viewport().setCursorInViewport(event->position());
    WheelInput input;
    input.hasPreciseDeltas = !event->pixelDelta().isNull();
    input.hasMomentumPhase = event->phase() == Qt::ScrollMomentum;
    // Touchpads report pixels. A wheel reports angles, 120 for a usual notch, which makes one
    // notch 1.0 here; deltaY keeps the raw angle.
    input.scrollingDeltaY = input.hasPreciseDeltas ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    input.deltaY = event->angleDelta().y();
    // An event the viewport has no use for is ignored, so that a parent widget can have it.
    if (m_model.viewport().handleScrollWheel(input))
        event->accept();
    else
        event->ignore();
}

bool PeopleMapView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinch = 1;
            return true;
        case Qt::ZoomNativeGesture:
            // Each event carries only its own increment, while magnifyChanged gets the product
            // since the gesture began: two steps of 0.1 give 1.1 and then 1.21.
            m_pinch *= 1 + gesture->value();
            m_model.viewport().magnifyChanged(m_pinch);
            return true;
        case Qt::EndNativeGesture:
            m_pinch = 1;
            m_model.viewport().magnifyEnded();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void PeopleMapView::contextMenuEvent(QContextMenuEvent *event)
{
    const std::optional<QString> node = nodeAt(event->pos());
    if (!node)
        return;
    // The ID and the groups below are copied, because the menu runs its own event loop and the
    // project may change while it is open.
    const QString personID = *node;
    QMenu menu(this);
    QMenu *groups = menu.addMenu(SymbolIcon::icon(u"square.dashed"_s, palette().color(QPalette::WindowText)),
                                 localized(u"В группу", u"Add to group"));
    const QList<Cluster> clusters = m_model.project().clusters;
    // With no groups the entry stays visible but cannot be opened.
    groups->setEnabled(!clusters.isEmpty());
    for (const Cluster &cluster : clusters) {
        QAction *action = groups->addAction(cluster.name);
        if (cluster.memberIDs.contains(personID))
            action->setIcon(SymbolIcon::icon(u"checkmark"_s, palette().color(QPalette::WindowText)));
        const QString clusterID = cluster.id;
        connect(action, &QAction::triggered, this, [this, personID, clusterID] { m_model.addToGroup(personID, clusterID); });
    }
    // exec returns when the menu has closed, so the menu and its actions can live on the stack.
    menu.exec(event->globalPos());
}

void PeopleMapView::startPulse(int pulse)
{
    // A new pulse takes over from a running one; otherwise both animations would write the phase
    // in turn.
    if (m_pulseAnimation)
        m_pulseAnimation->stop();
    m_pulsePhase = 0;
    m_pulseAnimation = m_motion.animate(this, 0.0, 1.0, pulseMilliseconds, QEasingCurve::OutCubic,
                                        [this](const QVariant &value) {
                                            // The phase is part of the copied node looks, so each
                                            // step has to drop the pictures as well as repaint.
                                            m_pulsePhase = value.toDouble();
                                            contentChanged();
                                        });
    // The number tells the model which pulse is over. If a second pulse starts at 500 ms, the
    // first one's timer still fires at 950 ms; the phase is then kept as long as the model names a
    // pulsing person.
    QTimer::singleShot(pulseClearMilliseconds, this, [this, pulse] {
        m_model.finishPulse(pulse);
        if (!m_model.pulsingPersonID())
            m_pulsePhase.reset();
    });
}

} // namespace talvor
