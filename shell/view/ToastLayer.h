#pragma once

#include "shell/model/ToastCenter.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace talvor {

class Motion;

// Draws the toast center's current toast as a pill at the bottom centre of the window, 92 px
// above its bottom: the symbol (orange for an error, green otherwise), up to two lines of the
// message and the toast's actions after it, in the accent colour. A new toast rises in while
// the one it replaces sinks out; clicks go through to what lies beneath, except on the pill
// of a toast with actions, where a click on an action chooses it.
class ToastLayer : public QWidget {
    Q_OBJECT

public:
    static constexpr int bottomPadding = 92;
    static constexpr int maximumTextWidth = 420;
    static constexpr int appearMilliseconds = 300;
    static constexpr int disappearMilliseconds = 250;

    // `toasts` and `motion` outlive the layer.
    ToastLayer(ToastCenter &toasts, Motion &motion, QWidget *parent = nullptr);

    // The toast drawn, or leaving, now; none once it has gone.
    std::optional<QUuid> shownToastID() const;
    // Where the pill of the shown toast sits when it has arrived.
    QRect pillRect() const;
    // The lines the message is drawn in, at most two.
    QStringList shownLines() const;
    // Where each action of the shown toast is drawn, in its order.
    QList<QRect> actionRects() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Pill {
        ToastCenter::Toast toast;
        QStringList lines;
        // The actions' widths, after the text.
        QList<int> actionWidths;
        QSize size;
        // 0 away below, 1 in place.
        qreal presence = 0;
        QPointer<QVariantAnimation> animation;
    };

    void follow();
    Pill makePill(const ToastCenter::Toast &toast) const;
    QRect placed(const Pill &pill) const;
    QList<QRect> actionRects(const Pill &pill, const QRect &rect) const;
    // Clicks reach the layer only on the pill of a toast with actions.
    void updateMouseArea();
    void paintPill(QPainter &painter, const Pill &pill) const;

    ToastCenter &m_toasts;
    Motion &m_motion;
    std::optional<Pill> m_shown;
    std::optional<Pill> m_leaving;
};

} // namespace talvor
