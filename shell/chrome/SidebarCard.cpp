/*
 * Draws a side panel's card and keeps one content widget fitted inside it, and builds the heading
 * row such panels can use. cardRect is the shared source of geometry: painting uses it directly,
 * and the content sits 1 px inside it. No layout manages the content, so a resize, a new content
 * widget and a change of bottom room each set its geometry again.
 */
#include "shell/chrome/SidebarCard.h"

#include "toolkit/ShellColors.h"
#include "toolkit/RoundedCardPaint.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SoftShadow.h"
#include "toolkit/SymbolView.h"
#include "toolkit/WindowDragArea.h"

#include <QHBoxLayout>
#include <QPainter>

namespace talvor {

SidebarCard::SidebarCard(bool leading, QWidget *parent) : QWidget(parent), m_leading(leading) {}

// The wide gap is on the left for a leading card in a left-to-right layout and for a trailing one
// in right-to-left. A leading left-to-right card in a 300 by 600 widget with no bottom room starts
// at (10, 10) and measures 281 by 580.
QRect SidebarCard::cardRect() const
{
    const int towardEdge = edgeGap;
    const int towardMiddle = middleGap;
    const bool edgeIsLeft = m_leading == (layoutDirection() == Qt::LeftToRight);
    return rect().adjusted(edgeIsLeft ? towardEdge : towardMiddle, 10, -(edgeIsLeft ? towardMiddle : towardEdge),
                           -10 - m_bottomRoom);
}

void SidebarCard::setBottomRoom(int room)
{
    if (room == m_bottomRoom)
        return;
    m_bottomRoom = room;
    if (m_content)
        m_content->setGeometry(cardRect().adjusted(1, 1, -1, -1));
    update();
}

// The previous content is deleted, so pointers to it become invalid; null just empties the card.
// The early return keeps the same widget from being deleted and then used.
void SidebarCard::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        // The 1 px inset keeps the child from covering the border, which the parent paints beneath
        // it.
        content->setGeometry(cardRect().adjusted(1, 1, -1, -1));
        content->show();
    }
}

void SidebarCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(cardRect().adjusted(1, 1, -1, -1));
}

void SidebarCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(cardRect());
    const QColor fill = palette().color(QPalette::Window);
    // An opaque card hides the shadow's middle: only its rim is painted.
    const QRectF hidden = fill.alpha() == 255 ? card.adjusted(cornerRadius, cornerRadius, -cornerRadius, -cornerRadius)
                                              : QRectF();
    // The shadow goes first so that the card covers it. For a translucent fill the hidden area is
    // empty, as a gap in the shadow would show through.
    SoftShadow::paint(painter, card, cornerRadius, 14, QPointF(0, 4), ShellColors::withOpacity(Qt::black, 0.28), hidden);
    RoundedCardPaint::paint(painter, card, cornerRadius, fill, ShellColors::primary(palette(), 0.10));
}

SidebarHeading::SidebarHeading(const QString &title, const QString &symbol, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(new SymbolView(symbol, 15, this));
    row->addWidget(new ShellLabel(title, 13, QFont::DemiBold, 1.0, this));
    auto *drag = new WindowDragArea(this);
    // Keeps a strip to drag by even when the title leaves no spare width.
    drag->setMinimumWidth(12);
    row->addWidget(drag, 1);
}

} // namespace talvor
