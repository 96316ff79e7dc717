#pragma once

#include "toolkit/CardLayer.h"

#include <QPointer>

class QVariantAnimation;

namespace talvor {

class Motion;

// A card centred over a dimmed backdrop: the container of the window's sheets and palettes.
// A click on the backdrop or Escape dismisses it: it plays its closing animation and then
// sends `dismissed`; the owner decides whether it goes (it hides itself only through
// `dismiss` and `close`). Every opening animates in. While it is up, focus stays on it: Tab
// and a focused field that goes away or is disabled move around the card's own fields, never
// to the window behind.
class GlassModal : public CardLayer {
    Q_OBJECT

public:
    static constexpr int cornerRadius = 18;
    static constexpr int appearMilliseconds = 220;
    static constexpr int closeMilliseconds = 160;

    // `motion` outlives the modal.
    explicit GlassModal(Motion &motion, QWidget *parent = nullptr);

    // Shows the modal, animating in.
    void present();
    // Animates out, hides and then sends `dismissed`.
    void dismiss() override;
    // Hides at once, without a signal.
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeCard() override;
    void setProgress(qreal progress);

    Motion &m_motion;
    QPointer<QVariantAnimation> m_animation;
    // 0 closed, 1 fully in: the backdrop's dimming and the card's lift follow it.
    qreal m_progress = 0;
    bool m_dismissing = false;
};

} // namespace talvor
