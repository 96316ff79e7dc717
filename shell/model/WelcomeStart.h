#pragma once

#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>

namespace talvor {

class AppSettings;
class LiveOnboarding;
class ShellHost;

// The welcome screen's start action of one main window.
struct WelcomeStart {
    enum class Outcome {
        // Another welcome start runs; nothing changed.
        Refused,
        // The notes workspace without the tour; the plain start ran.
        OpenedWithoutTour,
        // Access was granted; the tour starts on the next turn of the event loop.
        TourStarting,
        // Access is still missing; the access alert was shown and answered.
        AccessMissing,
    };

    ShellHost &host;
    LiveOnboarding &onboarding;
    AppSettings &settings;
    // Leaves this window's welcome screen: clears its own request to show it again.
    std::function<void()> leaveWelcome;
    // The modal alert for missing calendar and reminder access; answers whether to ask again.
    std::function<QCoro::Task<bool>()> showAccessAlert;

    // Runs the user's choice for `window`. The objects referred to outlive the run; this start
    // itself may go meanwhile (its window closed), the run keeping a copy.
    QCoro::Task<Outcome> run(bool startTour, QUuid window);
};

} // namespace talvor
