/*
 * Holds one content widget as a card, measures it, and turns Escape or a press outside the card
 * into dismiss. The card is placed anew after each change of content or size.
 */
#include "shell/toolkit/CardLayer.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace talvor {

CardLayer::CardLayer(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void CardLayer::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    // The old content may be the sender of the signal that led here.
    if (m_content) {
        // Hidden at once, because deleteLater removes it only when control is back in the event
        // loop.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    placeCard();
}

QSize CardLayer::contentSize() const
{
    if (!m_content)
        return {};
    // A hint 200 wide with a minimum of 240 gives 240. A height that depends on the width is then
    // computed from this bounded width.
    QSize size = m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
    if (m_content->hasHeightForWidth())
        size.setHeight(m_content->heightForWidth(size.width()));
    return size;
}

void CardLayer::mousePressEvent(QMouseEvent *event)
{
    if (!m_card.contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void CardLayer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

} // namespace talvor
