#pragma once

#include "planning/widgetlinks/WidgetLinkTarget.h"

#include <functional>
#include <memory>

namespace talvor {

class AppEnvironment;
class QuickTaskWindow;

// Where the widget's links lead in this program: the calendar workspace on a day, the event
// editor, an error toast, the main window brought forward and the quick task window (made at
// the first link, kept for the run).
class WidgetLinkRouter final : public WidgetLinkTarget {
public:
    // `activate` brings the main window to the front.
    WidgetLinkRouter(AppEnvironment &environment, std::function<void()> activate);
    ~WidgetLinkRouter() override;

    void showCalendarWorkspace() override;
    QCoro::Task<> showDay(Date day) override;
    void openEditor(const PlannedItem &item) override;
    void showErrorToast(const QString &message) override;
    void openQuickTaskWindow() override;
    void activate() override;

    // The quick task window, null before the first "new-task" link.
    QuickTaskWindow *quickTaskWindow() const { return m_quickTaskWindow.get(); }

private:
    AppEnvironment &m_environment;
    std::function<void()> m_activate;
    std::unique_ptr<QuickTaskWindow> m_quickTaskWindow;
};

} // namespace talvor
