/*
 * Derives a label's text colour from the palette it inherits and writes the result into the
 * label's own palette. The constructor and both setters store their values and then call
 * applyColor(), and changeEvent() calls it again when the palette or the parent changes.
 */
#include "shell/toolkit/ShellLabel.h"

#include "shell/toolkit/ShellColors.h"

#include <QApplication>
#include <QEvent>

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

void ShellLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !m_applying)
        applyColor();
}

void ShellLabel::applyColor()
{
    // The text colour of the palette this label would inherit, not of its own.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    // An invalid m_base means that no base colour was set, so the inherited text colour is used.
    const QColor base = m_base.isValid() ? m_base : inherited.color(QPalette::WindowText);
    QPalette own = palette();
    own.setColor(QPalette::WindowText, ShellColors::withOpacity(base, m_opacity));
    // setPalette() sends a PaletteChange to changeEvent() before it returns; the flag keeps that
    // from calling applyColor() again without end.
    m_applying = true;
    setPalette(own);
    m_applying = false;
}

} // namespace talvor
