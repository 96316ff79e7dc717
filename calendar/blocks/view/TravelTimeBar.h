#pragma once

#include <QColor>
#include <QWidget>

namespace talvor {

// The dashed bar before an event with a travel time, drawn in the frame the column gives it
// (TravelTime::barFrame); its tooltip says how long the trip is. Brighter under the pointer.
class TravelTimeBar : public QWidget {
    Q_OBJECT

public:
    TravelTimeBar(QColor color, int minutes, QWidget *parent = nullptr);

    int minutes() const { return m_minutes; }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_color;
    int m_minutes;
    bool m_hovered = false;
};

} // namespace talvor
