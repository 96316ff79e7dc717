#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace talvor {

// The vertical time scale of the calendar's day and week grids: 56 px per hour, 1344 px a day.
namespace TimeGridGeometry {

constexpr int hourHeight = 56;
constexpr int hours = 24;
constexpr int dayHeight = hours * hourHeight;
constexpr int rulerWidth = 46;
constexpr int rulerPadding = 4;
constexpr int labelPixelSize = 10;

// The hour line of `hour` (0 to 23), 1 px high at the hour's top.
qreal lineY(int hour);
// "%02d:00" whatever the clock preference; hours 1 to 23 have one, 0 has none.
QString labelText(int hour);
bool hasLabel(int hour);
// Where the label of `hour` goes in the ruler for text `textHeight` high: the full ruler
// width, centred on the hour line.
QRectF labelRect(int hour, qreal textHeight);

} // namespace TimeGridGeometry

// The 24 hour bands of a day column with a hairline at the start of each hour, in the primary
// colour at 6 %; as wide as it is given, 1344 px high. It takes no input.
class TimeGrid : public QWidget {
    Q_OBJECT

public:
    explicit TimeGrid(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The hour labels beside the time grid, right-aligned in 46 px with 4 px after them, in the
// secondary colour at 10 px; each centred on its hour line.
class HoursRuler : public QWidget {
    Q_OBJECT

public:
    explicit HoursRuler(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvor
