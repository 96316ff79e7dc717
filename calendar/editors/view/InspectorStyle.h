#pragma once

#include "core/Date.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace talvor {

// The small pieces the inspector's fields share: the rounded field background, a frameless
// text field, a field with a leading symbol, and how dates are shown.
namespace InspectorStyle {

// A rounded rectangle filled with the primary colour at 5 %.
class FieldFrame : public QWidget {
public:
    explicit FieldFrame(QWidget *parent = nullptr, qreal radius = 6) : QWidget(parent), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

// A single-line text field without frame or background.
QLineEdit *plainField(const QString &placeholder, QWidget *parent);
// A frame holding a 12 px secondary symbol in a 16 px column and a plain field; the field is
// the frame's child named `objectName`.
QWidget *labelledField(const QString &symbol, const QString &placeholder, const QString &objectName, QLineEdit **field,
                       QWidget *parent);
// The application font at `pixelSize` and `weight`.
void setPixelSize(QWidget &widget, int pixelSize, QFont::Weight weight = QFont::Normal);
// Dates and times are written as the interface language writes them.
QLocale fieldLocale();
// An instant as the date fields show it: in the local zone.
QDateTime shownDateTime(Date date);

} // namespace InspectorStyle

} // namespace talvor
