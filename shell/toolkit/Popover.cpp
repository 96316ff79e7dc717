/*
 * Shows a card beside an anchor widget, with an arrow pointing at it. open stores the anchor and
 * the wanted edge; reposition derives from them the card, the edge really used and the arrow's
 * tip, which paintEvent draws. It runs again when the content, the popover's size or the anchor
 * changes, the last seen through an event filter. m_open says that the popover is wanted, even
 * while it is hidden for lack of content or a visible anchor.
 */
#include "shell/toolkit/Popover.h"

#include "shell/toolkit/GlassSurface.h"
#include "shell/toolkit/ShellColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace talvor {
namespace {

Qt::Edge opposite(Qt::Edge edge)
{
    switch (edge) {
    case Qt::TopEdge:
        return Qt::BottomEdge;
    case Qt::BottomEdge:
        return Qt::TopEdge;
    case Qt::LeftEdge:
        return Qt::RightEdge;
    case Qt::RightEdge:
        return Qt::LeftEdge;
    }
    // Reached only by a value that is none of the four edges.
    return edge;
}

// The card of `size` on `edge` of `anchor`, moved along that edge to stay within `area`.
QRect placed(const QRect &anchor, QSize size, Qt::Edge edge, const QRect &area)
{
    QRect card(QPoint(0, 0), size);
    const int gap = Popover::arrowLength;
    switch (edge) {
    case Qt::BottomEdge:
        // QRect::bottom() is the last row inside: an anchor with top 10 and height 20 has bottom
        // 29, so the card starts at 30 plus the gap, which leaves room for the arrow.
        card.moveTop(anchor.bottom() + 1 + gap);
        card.moveLeft(anchor.center().x() - size.width() / 2);
        break;
    case Qt::TopEdge:
        card.moveBottom(anchor.top() - 1 - gap);
        card.moveLeft(anchor.center().x() - size.width() / 2);
        break;
    case Qt::LeftEdge:
        card.moveRight(anchor.left() - 1 - gap);
        card.moveTop(anchor.center().y() - size.height() / 2);
        break;
    case Qt::RightEdge:
        card.moveLeft(anchor.right() + 1 + gap);
        card.moveTop(anchor.center().y() - size.height() / 2);
        break;
    }
    if (edge == Qt::TopEdge || edge == Qt::BottomEdge) {
        // In an area from 0 to 199 a card 50 wide may start at 150 at most. The left limit comes
        // second and wins, so a card wider than the area starts at its left side and runs out on
        // the right.
        card.moveLeft(std::min(card.left(), area.right() - size.width() + 1));
        card.moveLeft(std::max(card.left(), area.left()));
    } else {
        // The same along the vertical: the top limit wins for a card that is too high.
        card.moveTop(std::min(card.top(), area.bottom() - size.height() + 1));
        card.moveTop(std::max(card.top(), area.top()));
    }
    return card;
}

} // namespace

Popover::Popover(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shell.popover"));
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void Popover::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    // The old content may be the sender of the signal that led here.
    if (m_content) {
        // Hidden at once, because the deletion waits for the event loop and the old content would
        // stay visible beside the new.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    reposition();
}

void Popover::open(QWidget *anchor, Qt::Edge edge)
{
    follow(anchor);
    m_edge = edge;
    // Set even when nothing can be shown yet: a later setContent or the anchor's Show event then
    // makes the popover appear.
    m_open = true;
    reposition();
}

void Popover::close()
{
    m_open = false;
    // Takes the event filter off the old anchor, so its later moves no longer reach this popover.
    follow(nullptr);
    hide();
}

void Popover::follow(QWidget *anchor)
{
    if (m_anchor == anchor)
        return;
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    m_anchor = anchor;
    if (anchor)
        anchor->installEventFilter(this);
}

void Popover::reposition()
{
    // Only hides and leaves m_open alone, so the popover comes back by itself when its anchor is
    // shown again.
    if (!m_open || !m_content || !m_anchor || !m_anchor->isVisible() || !parentWidget()) {
        hide();
        return;
    }
    const QRect area = rect().adjusted(margin, margin, -margin, -margin);
    // Both origins are taken in window coordinates and subtracted: an anchor at (300, 200) and a
    // popover at (100, 50) give (200, 150). The anchor must therefore be in the popover's own
    // window, but need not be its relative.
    const QRect anchor(m_anchor->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), m_anchor->size());
    QSize size = m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
    if (m_content->hasHeightForWidth())
        size.setHeight(m_content->heightForWidth(size.width()));
    m_shownEdge = m_edge;
    m_card = placed(anchor, size, m_edge, area);
    // The card was moved only along its edge, so it can still stick out across it, for example
    // below the area. The opposite edge is used only if the card fits there completely; otherwise
    // the wanted edge stays.
    if (!area.contains(m_card)) {
        const QRect flipped = placed(anchor, size, opposite(m_edge), area);
        if (area.contains(flipped)) {
            m_shownEdge = opposite(m_edge);
            m_card = flipped;
        }
    }
    switch (m_shownEdge) {
    case Qt::BottomEdge:
        m_arrowTip = QPoint(anchor.center().x(), anchor.bottom() + 1);
        break;
    case Qt::TopEdge:
        m_arrowTip = QPoint(anchor.center().x(), anchor.top());
        break;
    case Qt::LeftEdge:
        m_arrowTip = QPoint(anchor.left(), anchor.center().y());
        break;
    case Qt::RightEdge:
        m_arrowTip = QPoint(anchor.right() + 1, anchor.center().y());
        break;
    }
    m_content->setGeometry(m_card);
    // Read before show changes it. Focus moves only when the popover appears, not each time it
    // follows its anchor or a resize.
    const bool opening = isHidden();
    show();
    raise();
    // The content takes the keys it handles (Return); Escape comes up to the popover.
    if (opening)
        (m_content->focusPolicy() != Qt::NoFocus ? m_content.data() : this)->setFocus(Qt::PopupFocusReason);
    update();
}

void Popover::paintEvent(QPaintEvent *)
{
    if (m_card.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassSurface::paintCard(painter, QRectF(m_card), cornerRadius, palette(), 0.22, 18, 6);

    // The arrow: a triangle from the card's edge to the anchor, clamped along the card's edge.
    const qreal half = arrowLength;
    QPointF tip = m_arrowTip;
    QPointF base1;
    QPointF base2;
    const QRectF card(m_card);
    switch (m_shownEdge) {
    case Qt::BottomEdge:
    case Qt::TopEdge: {
        // Keeps the whole base of the arrow on the straight part of the side, clear of the rounded
        // corners. For an anchor near a corner the arrow then points beside the anchor's centre.
        const qreal x = std::clamp(tip.x(), card.left() + cornerRadius + half, card.right() - cornerRadius - half);
        // The base lies half a pixel inside the card, so that arrow and card overlap without a
        // gap.
        const qreal y = m_shownEdge == Qt::BottomEdge ? card.top() + 0.5 : card.bottom() - 0.5;
        tip.setX(x);
        base1 = QPointF(x - half, y);
        base2 = QPointF(x + half, y);
        break;
    }
    case Qt::LeftEdge:
    case Qt::RightEdge: {
        const qreal y = std::clamp(tip.y(), card.top() + cornerRadius + half, card.bottom() - cornerRadius - half);
        const qreal x = m_shownEdge == Qt::RightEdge ? card.left() + 0.5 : card.right() - 0.5;
        tip.setY(y);
        base1 = QPointF(x, y - half);
        base2 = QPointF(x, y + half);
        break;
    }
    }
    // The path stays open: filling closes it by itself, while the outline follows only the two
    // slanted sides and draws no line across the base.
    QPainterPath arrow;
    arrow.moveTo(base1);
    arrow.lineTo(tip);
    arrow.lineTo(base2);
    painter.fillPath(arrow, ShellColors::glassFill(palette()));
    painter.setPen(QPen(ShellColors::primary(palette(), 0.08), 1));
    painter.drawPath(arrow);
}

void Popover::mousePressEvent(QMouseEvent *event)
{
    // The arrow lies outside m_card, so a press on it dismisses too.
    if (!m_card.contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void Popover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    reposition();
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches: the event still goes on to the anchor.
    if (watched == m_anchor) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            reposition();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Popover::dismiss()
{
    // Closed before the signal, so a slot that opens the popover again is not undone. close alone
    // sends nothing.
    close();
    Q_EMIT dismissed();
}

} // namespace talvor
