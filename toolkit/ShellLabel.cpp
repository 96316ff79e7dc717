/*
 * Keeps a label's text readable by writing a computed colour into its own palette. Opacity and
 * base colour setters, palette changes and parent changes all lead to applyColor(), which starts
 * from the inherited palette and lets readableColor() adjust the result. Eliding runs separately:
 * isElided() compares text and width afresh at each call, and painting and the resize tooltip both
 * follow its answer.
 */
#include "toolkit/ShellLabel.h"

#include "platform/desktop/PlainToolTip.h"
#include "toolkit/ShellColors.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace talvor {

ShellLabel::ShellLabel(const QString &text, int pixelSize, QFont::Weight weight, qreal opacity, QWidget *parent)
    : QLabel(text, parent), m_opacity(opacity)
{
    QFont type = font();
    type.setPixelSize(pixelSize);
    type.setWeight(weight);
    setFont(type);
    applyColor();
}

void ShellLabel::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    applyColor();
}

void ShellLabel::setBaseColor(const QColor &color)
{
    m_base = color;
    applyColor();
}

void ShellLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    updateGeometry();
    update();
}

bool ShellLabel::isElided() const
{
    return m_elide != Qt::ElideNone && !wordWrap() && fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize ShellLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    // The hint drops to three ellipsis widths at most, so a layout may squeeze the label; a text
    // narrower than that keeps its own smaller hint.
    if (m_elide != Qt::ElideNone && !wordWrap())
        hint.setWidth(std::min(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3));
    return hint;
}

void ShellLabel::paintEvent(QPaintEvent *event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), m_elide, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void ShellLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Without an elide mode the tooltip is left alone; with one, each resize overwrites or clears
    // it.
    if (m_elide != Qt::ElideNone)
        setToolTip(isElided() ? plainToolTip(text()) : QString());
}

void ShellLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // applyColor() calls setPalette(), which sends PaletteChange straight back here; m_applying
    // stops that from recursing.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !m_applying)
        applyColor();
}

QColor ShellLabel::readableColor(const QColor &base, qreal opacity, const QColor &window)
{
    // A tint (orange, red, green) or a faint opacity that would read below the contrast text
    // needs on the window is darkened or lightened, its hue kept.
    const QColor drawn = ShellColors::withOpacity(base, opacity);
    // Contrast is judged on the blended colour, yet the translucent one is returned when it
    // passes.
    const QColor seen = ShellColors::over(drawn, window);
    return ShellColors::contrast(seen, window) >= ShellColors::textContrast ? drawn
                                                                             : ShellColors::readableOn(seen, window);
}

void ShellLabel::applyColor()
{
    // The text colour of the palette this label would inherit, not of its own.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    // An invalid m_base, as before setBaseColor(), selects the inherited text colour.
    const QColor base = m_base.isValid() ? m_base : inherited.color(QPalette::WindowText);
    QPalette own = palette();
    own.setColor(QPalette::WindowText, readableColor(base, m_opacity, inherited.color(QPalette::Window)));
    m_applying = true;
    setPalette(own);
    m_applying = false;
}

} // namespace talvor
