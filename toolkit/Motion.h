#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariant>

#include <functional>

class QVariantAnimation;

namespace talvor {

// The one switch of the program's motion: every animation of the shell runs through
// `animate`, which makes it instant while "reduce motion" is on. Main thread only.
class Motion : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    // Springs of the views become these eases of the same duration.
    static QEasingCurve spring() { return QEasingCurve::OutCubic; }
    static QEasingCurve bouncySpring() { return QEasingCurve::OutBack; }

    explicit Motion(QObject *parent = nullptr);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    // Runs `apply` with the values from `from` to `to` over `milliseconds`, then `finished`.
    // With reduced motion `apply` gets `to` and `finished` runs before the call returns. The
    // animation belongs to `owner` and ends with it. Returns the running animation, or null.
    QVariantAnimation *animate(QObject *owner, const QVariant &from, const QVariant &to, int milliseconds,
                               const QEasingCurve &curve, std::function<void(const QVariant &)> apply,
                               std::function<void()> finished = {}) const;

Q_SIGNALS:
    void reduceMotionChanged();

private:
    bool m_reduceMotion = false;
};

} // namespace talvor
