/*
 * Starts value animations for other objects, or jumps straight to the end when motion is reduced.
 * The setting is read when an animation starts, so changing it leaves running ones alone.
 */
#include "toolkit/Motion.h"

#include <QVariantAnimation>

namespace talvor {

Motion::Motion(QObject *parent) : QObject(parent) {}

void Motion::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    Q_EMIT reduceMotionChanged();
}

QVariantAnimation *Motion::animate(QObject *owner, const QVariant &from, const QVariant &to, int milliseconds,
                                   const QEasingCurve &curve, std::function<void(const QVariant &)> apply,
                                   std::function<void()> finished) const
{
    // Both callbacks run before this returns, and the result is null, so callers must be ready for
    // either.
    if (m_reduceMotion || milliseconds <= 0) {
        apply(to);
        if (finished)
            finished();
        return nullptr;
    }
    auto *animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, std::move(apply));
    if (finished)
        QObject::connect(animation, &QVariantAnimation::finished, animation, std::move(finished));
    // The animation deletes itself once stopped, so a caller that keeps the pointer needs a
    // guarded one such as `QPointer`.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

} // namespace talvor
