#pragma once

#include "context/model/PanelResizeDrag.h"

#include <QWidget>

#include <functional>

namespace talvor {

// The thin strip by which the user drags a panel's width, held elsewhere: a drag writes the
// clamped width at every move, a double click resets it (unclamped). The strip shows its
// line while hovered or dragged; its own cursor is the left-right resize cursor.
class PanelResizeHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripWidth = 9;

    struct Binding {
        std::function<double()> width;
        std::function<void(double)> setWidth;
        // What a double click sets.
        double resetWidth = 0;
    };

    PanelResizeHandle(Binding binding, double lowerBound, double upperBound, bool growsRightward,
                      QWidget *parent = nullptr);

    bool isHovering() const { return m_hovering; }
    bool isDragging() const { return m_drag.isDragging(); }
    // The line shows.
    bool showsLine() const { return m_hovering || m_drag.isDragging(); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Binding m_binding;
    PanelResizeDrag m_drag;
    bool m_hovering = false;
    // Global x of the press.
    std::optional<double> m_pressX;
};

} // namespace talvor
