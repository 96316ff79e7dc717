/*
 * Shows a content widget as a centred card over a dimmed backdrop and animates it in and out. One
 * number, m_progress, drives the look: setProgress stores it, layoutCard derives the card's
 * position from it and paintEvent the dimming. present runs it from 0 to 1, dismiss back to 0
 * before hiding and sending the signal, and close skips the animation.
 */
#include "shell/toolkit/GlassModal.h"

#include "shell/toolkit/GlassSurface.h"
#include "shell/toolkit/Motion.h"
#include "shell/toolkit/ShellColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace talvor {
namespace {

// The dimming at full progress; halfway through the animation it is 0.14.
constexpr qreal backdropOpacity = 0.28;
// How far below its place the card starts.
constexpr int lift = 14;

} // namespace

GlassModal::GlassModal(Motion &motion, QWidget *parent) : QWidget(parent), m_motion(motion)
{
    setObjectName(QStringLiteral("shell.glassModal"));
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void GlassModal::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    // The old content may be the sender of the signal that led here.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    layoutCard();
}

void GlassModal::present()
{
    // The modal may be presented while it is still closing. With the flag left set, dismiss would
    // ignore Escape and backdrop clicks.
    m_dismissing = false;
    if (m_animation)
        m_animation->stop();
    // Set before show, so that the card does not appear first at the place and dimming of an
    // earlier run.
    setProgress(0);
    show();
    raise();
    if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
    m_animation = m_motion.animate(this, 0.0, 1.0, appearMilliseconds, Motion::spring(),
                                   [this](const QVariant &value) { setProgress(value.toReal()); });
}

void GlassModal::dismiss()
{
    // A second Escape or click during the closing animation does not restart it.
    if (m_dismissing || isHidden())
        return;
    m_dismissing = true;
    if (m_animation)
        m_animation->stop();
    // Starts at the present progress: a card dismissed while half open closes from there and does
    // not jump to fully open first.
    m_animation = m_motion.animate(
        this, m_progress, 0.0, closeMilliseconds, QEasingCurve::OutCubic,
        [this](const QVariant &value) { setProgress(value.toReal()); },
        [this] {
            // The modal is hidden and its flag reset before the signal, so a slot may present it
            // again at once.
            m_dismissing = false;
            hide();
            Q_EMIT dismissed();
        });
}

void GlassModal::close()
{
    if (m_animation)
        m_animation->stop();
    m_dismissing = false;
    hide();
}

void GlassModal::setProgress(qreal progress)
{
    m_progress = progress;
    layoutCard();
    update();
}

void GlassModal::layoutCard()
{
    if (!m_content) {
        m_card = QRect();
        return;
    }
    QSize size = m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
    if (m_content->hasHeightForWidth())
        size.setHeight(m_content->heightForWidth(size.width()));
    // Leaves at least 16 px free on each side: a modal of 400 by 300 allows a card of 368 by 268.
    // A modal no more than 32 px wide or high gives an empty card, which paintEvent skips.
    size = size.boundedTo(this->size() - QSize(32, 32));
    m_card = QRect(QPoint(0, 0), size);
    m_card.moveCenter(rect().center());
    // At progress 0.5 the card sits 7 px below the centre, at 1 exactly on it.
    m_card.translate(0, qRound((1.0 - m_progress) * lift));
    m_content->setGeometry(m_card);
}

void GlassModal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ShellColors::withOpacity(Qt::black, backdropOpacity * m_progress));
    if (!m_card.isEmpty())
        GlassSurface::paintPanel(painter, QRectF(m_card), palette());
}

void GlassModal::mousePressEvent(QMouseEvent *event)
{
    if (!m_card.contains(event->position().toPoint()))
        dismiss();
    // Accepted inside the card as well, so that a press does not go on to the parent widget.
    event->accept();
}

void GlassModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GlassModal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

} // namespace talvor
