/*
 * A left press asks the window's native handle to start a system move and reports it if accepted;
 * other buttons, or no handle, get QWidget's default handling.
 */
#include "toolkit/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

namespace talvor {

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    QWindow *handle = window()->windowHandle();
    if (event->button() != Qt::LeftButton || !handle) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (handle->startSystemMove())
        Q_EMIT moveStarted();
}

} // namespace talvor
