#pragma once

#include <QWidget>

namespace talvor {

// An empty area that moves its window when dragged: a press with the left button hands the
// move to the desktop. Sidebars and headings put it behind or beside their content, so that
// any spot without a control moves the window; the controls keep their clicks.
class WindowDragArea : public QWidget {
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);

Q_SIGNALS:
    // A move was handed to the desktop.
    void moveStarted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace talvor
