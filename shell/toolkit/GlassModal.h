#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace talvor {

class Motion;

// A card centred over a dimmed backdrop: the container of the window's sheets and palettes.
// A click on the backdrop or Escape dismisses it: it plays its closing animation and then
// sends `dismissed`; the owner decides whether it goes (it hides itself only through
// `dismiss` and `close`). Every opening animates in.
class GlassModal : public QWidget {
    Q_OBJECT

public:
    static constexpr int cornerRadius = 18;
    static constexpr int appearMilliseconds = 220;
    static constexpr int closeMilliseconds = 160;

    // `motion` outlives the modal.
    explicit GlassModal(Motion &motion, QWidget *parent = nullptr);

    // The card's content, sized by its size hint; the modal takes ownership.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Shows the modal, animating in.
    void present();
    // Animates out, hides and then sends `dismissed`.
    void dismiss();
    // Hides at once, without a signal.
    void close();

    QRect cardGeometry() const { return m_card; }

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCard();
    void setProgress(qreal progress);

    Motion &m_motion;
    QPointer<QWidget> m_content;
    QPointer<QVariantAnimation> m_animation;
    QRect m_card;
    // 0 closed, 1 fully in: the backdrop's dimming and the card's lift follow it.
    qreal m_progress = 0;
    bool m_dismissing = false;
};

} // namespace talvor
