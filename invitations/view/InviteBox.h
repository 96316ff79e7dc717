#pragma once

#include <QColor>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace talvor {

// A rounded box of the invitations pane: a column with 10 px padding and 8 px spacing on a
// fill of the primary colour at 4 % (or of a colour of its own), following light and dark.
class InviteBox : public QWidget {
    Q_OBJECT

public:
    explicit InviteBox(QWidget *parent = nullptr, int radius = 8, int padding = 10);

    QVBoxLayout *column() const { return m_column; }
    // Fills with `color` at `opacity` instead of the primary colour.
    void setFill(const QColor &color, qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    int m_radius;
    std::optional<QColor> m_fill;
    qreal m_opacity = 0.04;
};

} // namespace talvor
