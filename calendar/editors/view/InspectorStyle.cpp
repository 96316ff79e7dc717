/*
 * Builds the small parts that the inspector's sections share: a painted rounded background, text
 * fields that let it show through, and one way of setting fonts and showing dates.
 */
#include "calendar/editors/view/InspectorStyle.h"

#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace talvor::InspectorStyle {

void FieldFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, ShellColors::primary(palette(), 0.05));
}

QLineEdit *plainField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    // The field paints no background of its own, so the fill that a FieldFrame draws behind it
    // stays visible.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    setPixelSize(*field, 13);
    return field;
}

QWidget *labelledField(const QString &symbol, const QString &placeholder, const QString &objectName, QLineEdit **field,
                       QWidget *parent)
{
    auto *frame = new FieldFrame(parent);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto *icon = new SymbolView(symbol, 12, frame);
    icon->setTone(SymbolView::Tone::Secondary);
    icon->setFixedWidth(16);
    row->addWidget(icon);
    *field = plainField(placeholder, frame);
    (*field)->setObjectName(objectName);
    // The stretch of 1 gives the field all the width that the fixed 16 px symbol column leaves
    // over.
    row->addWidget(*field, 1);
    return frame;
}

void setPixelSize(QWidget &widget, int pixelSize, QFont::Weight weight)
{
    // Starting from a copy of the widget's own font keeps its family and style; size and weight
    // are both replaced, so leaving the weight out resets it to normal.
    QFont font = widget.font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget.setFont(font);
}

QLocale fieldLocale()
{
    return localizedLocale();
}

QDateTime shownDateTime(Date date)
{
    return date.toDateTime().toLocalTime();
}

} // namespace talvor::InspectorStyle
