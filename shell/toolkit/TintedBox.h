#pragma once

#include <QWidget>

namespace talvor {

// A light rounded fill behind grouped content: the primary colour at 5 %.
class TintedBox : public QWidget {
public:
    explicit TintedBox(QWidget *parent = nullptr, qreal radius = 8);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

} // namespace talvor
