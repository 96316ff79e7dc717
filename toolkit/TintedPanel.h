#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace talvor {

// A rounded box filled with the primary colour at a low opacity, optionally with a 1 px outline
// of the same tint, following the palette through light and dark; or filled with one fixed
// colour, such as a warning's orange. Its layout holds the content.
class TintedPanel : public QWidget {
    Q_OBJECT

public:
    enum class Outline { None, Tinted };

    explicit TintedPanel(qreal opacity, Outline outline = Outline::None, QWidget *parent = nullptr, qreal radius = 8);
    // `fill` is taken as it is, opacity included.
    TintedPanel(QColor fill, QWidget *parent, qreal radius = 8);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_fill;
    qreal m_opacity = 0;
    Outline m_outline = Outline::None;
    qreal m_radius;
};

} // namespace talvor
