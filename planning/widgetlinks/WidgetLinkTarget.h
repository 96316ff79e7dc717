#pragma once

#include "core/Date.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace talvor {

class PlannedItem;

// What the widget's links do to the application: the screens and windows they open. The
// application object implements it; WidgetURLHandler decides what to call.
class WidgetLinkTarget {
public:
    virtual ~WidgetLinkTarget() = default;

    // The main window switches to the calendar workspace (its change hook runs every time).
    virtual void showCalendarWorkspace() = 0;
    // The calendar's anchor becomes `day`; finishes once the calendar model has reloaded.
    virtual QCoro::Task<> showDay(Date day) = 0;
    // The event editor opens on an editable copy of `item`.
    virtual void openEditor(const PlannedItem &item) = 0;
    virtual void showErrorToast(const QString &message) = 0;
    // The quick task window opens and brings the application forward.
    virtual void openQuickTaskWindow() = 0;
    // The application comes to the front, taking focus from other applications.
    virtual void activate() = 0;
};

} // namespace talvor
