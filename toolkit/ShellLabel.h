#pragma once

#include <QFont>
#include <QLabel>

namespace talvor {

// A text in the shell's type: the application font at a pixel size and weight, in the
// primary text colour at some opacity (the secondary text is 55 %), following the palette it
// inherits through light and dark, and never below the contrast text needs on the window.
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
    // A one-line text that does not fit its width ends in an ellipsis (the whole text is the
    // tooltip then) instead of being cut; the label may then be narrower than its text.
    void setElideMode(Qt::TextElideMode mode);
    // Whether the text shown is shortened.
    bool isElided() const;

    QSize minimumSizeHint() const override;

    // The colour a label of `base` at `opacity` is drawn in over `window`: as asked where that
    // keeps the contrast text needs, else made readable.
    static QColor readableColor(const QColor &base, qreal opacity, const QColor &window);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColor();

    qreal m_opacity;
    QColor m_base;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    bool m_applying = false;
};

} // namespace talvor
