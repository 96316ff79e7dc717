#pragma once

#include <QWidget>

namespace talvor {

// Takes a child widget out of view and deletes it once the current event is handled: the
// model calls that rebuild a view may come from an event handler of that very child.
inline void discard(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace talvor
