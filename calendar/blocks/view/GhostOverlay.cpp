/*
 * Follows the ghost its GhostBox holds and paints it at a place of its own, which may still be on
 * the way to the ghost's. Each ghostChanged runs follow(), which sets that place or starts an
 * animation towards it; opacityChanged only repaints. The place is kept in the window's
 * coordinates, and shownRect() turns it into the layer's for painting.
 */
#include "calendar/blocks/view/GhostOverlay.h"

#include "calendar/blocks/model/GhostBox.h"
#include "calendar/blocks/view/BlockText.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellColors.h"
#include "toolkit/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace talvor {

GhostOverlay::GhostOverlay(GhostBox &box, Motion &motion, QWidget *parent)
    : QWidget(parent), m_box(box), m_motion(motion)
{
    setObjectName(u"calendar.ghostOverlay"_qs);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&m_box, &GhostBox::ghostChanged, this, &GhostOverlay::follow);
    connect(&m_box, &GhostBox::opacityChanged, this, qOverload<>(&QWidget::update));
    // Takes up a ghost the box already holds, or hides the layer when there is none: no signal
    // tells of the state before the connection.
    follow();
}

QRectF GhostOverlay::shownRect() const
{
    if (!m_box.ghost())
        return {};
    // m_rect counts from the window's corner, so the layer's own offset is taken off: with the
    // layer at (0, 30), a ghost at (100, 130) is painted at (100, 100).
    return m_rect.translated(-QPointF(mapTo(window(), QPoint(0, 0))));
}

void GhostOverlay::follow()
{
    // An animation still running would go on writing m_rect beside the new one. Its last value
    // stays there, so the next move starts where the ghost was last drawn.
    if (m_animation)
        m_animation->stop();
    // Without a ghost the layer is hidden: a shown layer over the whole window would keep the
    // toolkit from moving the pixels of the widgets below it when they scroll.
    if (!m_box.ghost()) {
        // The null place makes the next ghost appear at its target at once rather than travel from
        // where the last one ended.
        m_rect = QRectF();
        hide();
        return;
    }
    show();
    const QRectF target = m_box.ghost()->rect;
    const int milliseconds = m_box.transitionMilliseconds();
    if (milliseconds <= 0 || m_rect.isNull()) {
        m_rect = target;
        update();
        return;
    }
    m_animation = m_motion.animate(this, m_rect, target, milliseconds, Motion::spring(), [this](const QVariant &value) {
        m_rect = value.toRectF();
        update();
    });
}

void GhostOverlay::paintEvent(QPaintEvent *)
{
    const std::optional<CalendarGhost> &ghost = m_box.ghost();
    if (!ghost || m_box.opacity() <= 0)
        return;
    const QRectF rect = shownRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_box.opacity());
    SoftShadow::paint(painter, rect, 7, 8, QPointF(0, 3), QColor(0, 0, 0, 77));
    QPainterPath shape;
    shape.addRoundedRect(rect, 7, 7);
    painter.fillPath(shape, ShellColors::withOpacity(ghost->color, ghost->isFree ? 0.28 : 0.95));
    if (ghost->isFree) {
        QPen dashed(ghost->color, 1.5, Qt::CustomDashLine);
        dashed.setDashPattern({4 / 1.5, 3 / 1.5});
        dashed.setMiterLimit(10);
        painter.setPen(dashed);
        QPainterPath inside;
        inside.addRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 6.25, 6.25);
        painter.drawPath(inside);
    }
    painter.setClipPath(shape);
    painter.setPen(Qt::white);
    QFont title = font();
    title.setPixelSize(13);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    // A height of 52 gives (52 - 22) / 15 = 2 title lines; 34 gives 0, raised to 1.
    const int lines = std::max(1, int((rect.height() - 22) / 15));
    QRectF content(rect.left() + 6, rect.top() + 4, rect.width() - 12, rect.height() - 8);
    QFont small = font();
    small.setPixelSize(11);
    if (rect.height() < 34) {
        // A short ghost has one line: its times at the trailing end, the title before them.
        const qreal timeWidth = std::min(qreal(QFontMetricsF(small).horizontalAdvance(ghost->subtitle)), content.width());
        painter.setFont(small);
        painter.drawText(QRectF(content.right() - timeWidth, content.top(), timeWidth, 15),
                         Qt::AlignRight | Qt::AlignVCenter, ghost->subtitle);
        // In a ghost 200 wide the content has 188; times 70 wide leave the title 188 - 70 - 6 =
        // 112.
        content.setRight(content.right() - timeWidth - 6);
        painter.setFont(title);
        BlockText::drawWrapped(painter, content, ghost->title, 1);
        return;
    }
    const qreal titleHeight = BlockText::drawWrapped(painter, content, ghost->title, lines);
    const QRectF titleRect(content.left(), content.top(), content.width(), titleHeight);
    painter.setFont(small);
    // setOpacity replaces the value set above, so the box's fade is multiplied in again: at 0.5
    // the times are drawn at 0.425.
    painter.setOpacity(m_box.opacity() * 0.85);
    BlockText::drawWrapped(painter, QRectF(content.left(), titleRect.bottom() + 1, content.width(), 14),
                           ghost->subtitle, 1);
}

} // namespace talvor
