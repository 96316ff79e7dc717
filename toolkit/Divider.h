#pragma once

#include <QWidget>

namespace talvor {

// A 1 px line in the primary colour at a low opacity, horizontal or vertical, following the
// palette through light and dark.
class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, qreal opacity = 0.12, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity;
};

} // namespace talvor
