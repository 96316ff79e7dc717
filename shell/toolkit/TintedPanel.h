#pragma once

#include <QWidget>

namespace talvor {

// A rounded box filled with the primary colour at a low opacity, optionally with a 1 px outline
// of the same tint, following the palette through light and dark. Its layout holds the content.
class TintedPanel : public QWidget {
    Q_OBJECT

public:
    enum class Outline { None, Tinted };

    explicit TintedPanel(qreal opacity, Outline outline = Outline::None, QWidget *parent = nullptr, qreal radius = 8);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity;
    Outline m_outline;
    qreal m_radius;
};

} // namespace talvor
