#pragma once

#include "planning/widgetlinks/WidgetLinkTarget.h"

#include <functional>

namespace talvor {

class AppEnvironment;

// Where the widget's links lead in this program: the calendar workspace on a day, the event
// editor, an error toast and the main window brought forward. The quick task window comes with
// quick capture; until then its link is answered by a log line only.
class WidgetLinkRouter final : public WidgetLinkTarget {
public:
    // `activate` brings the main window to the front.
    WidgetLinkRouter(AppEnvironment &environment, std::function<void()> activate);

    void showCalendarWorkspace() override;
    QCoro::Task<> showDay(Date day) override;
    void openEditor(const PlannedItem &item) override;
    void showErrorToast(const QString &message) override;
    void openQuickTaskWindow() override;
    void activate() override;

private:
    AppEnvironment &m_environment;
    std::function<void()> m_activate;
};

} // namespace talvor
