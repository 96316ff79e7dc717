/*
 * Sets plain text and no interaction once the base label is built, so markup stays literal.
 */
#include "toolkit/DataLabel.h"

namespace talvor {

DataLabel::DataLabel(const QString &text, int pixelSize, QFont::Weight weight, qreal opacity, QWidget *parent)
    : ShellLabel(text, pixelSize, weight, opacity, parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

} // namespace talvor
