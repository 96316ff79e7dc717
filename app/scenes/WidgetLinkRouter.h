#pragma once

#include "store/eventkit/widgetlinks/WidgetLinkTarget.h"

#include <functional>

namespace talvor {

class AppEnvironment;

// Where the widget's links lead in this program. The calendar workspace and bringing the
// window forward exist; the day view, the editor, toasts and the quick task window come with
// their views, and until then a link that needs one is answered by a log line only.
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
