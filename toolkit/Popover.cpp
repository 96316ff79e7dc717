/*
 * Places a card beside an anchor widget or in the middle of the host, and paints it with its
 * arrow. Opening and closing set the anchor and `m_open`; reposition turns these into a shown or
 * hidden popover and works out the card's place, the edge used and the arrow's tip, which
 * paintEvent reads later. An event filter on the anchor runs reposition again when the anchor
 * changes. `m_open` is the wish to be open, not visibility: an open popover hides with its anchor
 * and comes back with it.
 */
#include "toolkit/Popover.h"

#include "toolkit/FirstField.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/ShellColors.h"

#include <QEvent>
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
    return edge;
}

// The card of `size` on `edge` of `anchor`, moved along that edge to stay within `area`.
QRect placed(const QRect &anchor, QSize size, Qt::Edge edge, const QRect &area)
{
    QRect card(QPoint(0, 0), size);
    const int gap = Popover::arrowLength;
    switch (edge) {
    case Qt::BottomEdge:
        // QRect::bottom() is the last row inside, hence the 1: an anchor on rows 100 to 119 puts
        // the card's top at 128, leaving the 8 rows 120 to 127 for the arrow.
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
        card.moveLeft(std::min(card.left(), area.right() - size.width() + 1));
        // The left bound comes second so that it wins for a card wider than the area: 500 wide in
        // an area from 8 to 407 goes to -92, then back to 8.
        card.moveLeft(std::max(card.left(), area.left()));
    } else {
        card.moveTop(std::min(card.top(), area.bottom() - size.height() + 1));
        card.moveTop(std::max(card.top(), area.top()));
    }
    return card;
}

} // namespace

Popover::Popover(QWidget *parent) : CardLayer(parent)
{
    setObjectName(QStringLiteral("shell.popover"));
}

void Popover::open(QWidget *anchor, Qt::Edge edge)
{
    follow(anchor);
    m_edge = edge;
    m_open = true;
    reposition();
}

void Popover::openCentred()
{
    follow(nullptr);
    m_open = true;
    reposition();
}

void Popover::close()
{
    m_open = false;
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
    QWidget *const content = this->content();
    if (!m_open || !content || (m_anchor && !m_anchor->isVisible()) || !parentWidget()) {
        hide();
        return;
    }
    const QRect area = rect().adjusted(margin, margin, -margin, -margin);
    if (!m_anchor) {
        QRect card(QPoint(0, 0), contentSize());
        card.moveCenter(area.center());
        setCardGeometry(card);
        m_arrowTip = QPoint();
        showContent(content, card);
        return;
    }
    // Goes through the window because the anchor need not be inside the popover: an anchor at
    // (300, 200) in the window and a popover at (0, 40) give (300, 160) here.
    const QRect anchor(m_anchor->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), m_anchor->size());
    const QSize size = contentSize();
    m_shownEdge = m_edge;
    QRect card = placed(anchor, size, m_edge, area);
    // The card was moved along the edge only and may still stick out across it. The other side is
    // taken just when the card fits there whole, else the asked edge stays. In a host 400 high the
    // area ends at row 391: a card 100 high below an anchor on rows 350 to 369 would end at 477,
    // so it goes above, to rows 242 to 341.
    if (!area.contains(card)) {
        const QRect flipped = placed(anchor, size, opposite(m_edge), area);
        if (area.contains(flipped)) {
            m_shownEdge = opposite(m_edge);
            card = flipped;
        }
    }
    setCardGeometry(card);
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
    showContent(content, card);
}

void Popover::showContent(QWidget *content, const QRect &card)
{
    content->setGeometry(card);
    // Read before show(), which clears it. Focus is given only on this change from hidden to
    // shown, so a reposition while the user types leaves the focus where it is.
    const bool opening = isHidden();
    show();
    raise();
    // The content's first text field takes the typing, else the content the keys it handles
    // (Return); Escape comes up to the popover.
    if (opening) {
        if (QWidget *field = FirstField::of(*content))
            field->setFocus(Qt::PopupFocusReason);
        else
            (content->focusPolicy() != Qt::NoFocus ? content : this)->setFocus(Qt::PopupFocusReason);
    }
    update();
}

void Popover::paintEvent(QPaintEvent *)
{
    if (cardGeometry().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(cardGeometry());
    GlassSurface::paintCard(painter, card, cornerRadius, palette(), 0.22, 18, 6);
    if (!m_anchor)
        return;

    // The arrow: a triangle from the card's edge to the anchor, clamped along the card's edge.
    const qreal half = arrowLength;
    QPointF tip = m_arrowTip;
    QPointF base1;
    QPointF base2;
    switch (m_shownEdge) {
    case Qt::BottomEdge:
    case Qt::TopEdge: {
        // Keeps the arrow's base off the rounded corners: on a card from x 100 to 300 the tip
        // stays within 120 to 280, so a tip at 105 moves to 120 and the base spans 112 to 128.
        const qreal x = std::clamp(tip.x(), card.left() + cornerRadius + half, card.right() - cornerRadius - half);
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
    QPainterPath arrow;
    // The path stays open at the base: the fill closes the triangle by itself, while the outline
    // draws just the two slanted sides and no line between card and arrow.
    arrow.moveTo(base1);
    arrow.lineTo(tip);
    arrow.lineTo(base2);
    painter.fillPath(arrow, ShellColors::glassFill(palette()));
    painter.setPen(QPen(ShellColors::primary(palette(), 0.08), 1));
    painter.drawPath(arrow);
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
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
    // Closed before the signal, so that a slot finds isOpen() false and can open the popover again
    // without this close undoing it.
    close();
    Q_EMIT dismissed();
}

} // namespace talvor
