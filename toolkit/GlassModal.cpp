/*
 * Runs a centred card from one number, `m_progress`: `setProgress` stores it, places the card
 * again and repaints the backdrop. `present` drives it to 1, `dismiss` drives it to 0 and then
 * hides and signals, and `close` skips the animation. Each of them first stops the animation still
 * running, so two never drive the progress at once.
 */
#include "toolkit/GlassModal.h"

#include "toolkit/FirstField.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QVariantAnimation>

namespace talvor {
namespace {

constexpr qreal backdropOpacity = 0.28;
// How far below its place the card starts.
constexpr int lift = 14;

} // namespace

GlassModal::GlassModal(Motion &motion, QWidget *parent) : CardLayer(parent), m_motion(motion)
{
    setObjectName(QStringLiteral("shell.glassModal"));
}

void GlassModal::present()
{
    // Reopening during a close cancels it: an animation stopped midway does not emit `finished`,
    // so neither the hiding nor `dismissed` follows.
    m_dismissing = false;
    if (m_animation)
        m_animation->stop();
    // Set before `show`, so the first frame is not drawn at the progress left from the last
    // opening.
    setProgress(0);
    show();
    raise();
    if (content())
        FirstField::focus(*content(), Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
    m_animation = m_motion.animate(this, 0.0, 1.0, appearMilliseconds, Motion::spring(),
                                   [this](const QVariant &value) { setProgress(value.toReal()); });
}

void GlassModal::dismiss()
{
    if (m_dismissing || isHidden())
        return;
    m_dismissing = true;
    if (m_animation)
        m_animation->stop();
    // Starts from the progress reached, so a dismissal halfway through the opening does not jump
    // to fully open first.
    m_animation = m_motion.animate(
        this, m_progress, 0.0, closeMilliseconds, QEasingCurve::OutCubic,
        [this](const QVariant &value) { setProgress(value.toReal()); },
        [this] {
            // Cleared and hidden before the signal, so a receiver may call `present` again at
            // once.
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
    placeCard();
    update();
}

void GlassModal::placeCard()
{
    if (!content()) {
        setCardGeometry(QRect());
        return;
    }
    // Leaves at least 16 px on each side: in a 400 × 300 modal the card is at most 368 × 268.
    QRect card(QPoint(0, 0), contentSize().boundedTo(size() - QSize(32, 32)));
    card.moveCenter(rect().center());
    // At progress 0 the card sits 14 px low, at 0.5 it sits 7 px low, at 1 it is centred.
    card.translate(0, qRound((1.0 - m_progress) * lift));
    setCardGeometry(card);
    content()->setGeometry(card);
}

// Walks the window's chain itself and returns true even when nothing moved, so the default
// handling never carries the focus behind the modal.
bool GlassModal::focusNextPrevChild(bool next)
{
    QWidget *current = window()->focusWidget();
    // With the focus outside the modal, the walk starts from the modal itself.
    if (!current || !isAncestorOf(current))
        current = this;
    for (QWidget *candidate = current;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == current || !candidate)
            break;
        // The modal itself takes the keys only where its card has no control.
        if (candidate != this && isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Nothing on the card takes focus: the modal keeps the keys itself.
    if (current != this && !(current->isEnabled() && current->isVisible()))
        setFocus(Qt::OtherFocusReason);
    return true;
}

void GlassModal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The dimming follows the progress: 0.28 × 0.5 gives 14 % black halfway.
    painter.fillRect(rect(), ShellColors::withOpacity(Qt::black, backdropOpacity * m_progress));
    if (!cardGeometry().isEmpty())
        GlassSurface::paintPanel(painter, QRectF(cardGeometry()), palette());
}

} // namespace talvor
