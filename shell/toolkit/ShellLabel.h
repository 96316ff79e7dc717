#pragma once

#include <QFont>
#include <QLabel>

namespace talvor {

// A text in the shell's type: the application font at a pixel size and weight, in the
// primary text colour at some opacity (the secondary text is 55 %), following the palette it
// inherits through light and dark.
class ShellLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr qreal secondary = 0.55;

    ShellLabel(const QString &text, int pixelSize, QFont::Weight weight = QFont::Normal, qreal opacity = 1.0,
               QWidget *parent = nullptr);

    // The opacity of the primary colour the text is drawn in.
    void setOpacity(qreal opacity);
    // Draws in `color` at the label's opacity instead of the primary text colour.
    void setBaseColor(const QColor &color);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColor();

    qreal m_opacity;
    QColor m_base;
    bool m_applying = false;
};

} // namespace talvor
