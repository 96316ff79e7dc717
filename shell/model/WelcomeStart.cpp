#include "shell/model/WelcomeStart.h"

#include "preferences/AppSettings.h"
#include "shell/model/LiveOnboarding.h"
#include "shell/model/ShellHost.h"

#include <QPointer>
#include <QTimer>

namespace talvor {

QCoro::Task<WelcomeStart::Outcome> WelcomeStart::run(bool startTour, QUuid window)
{
    // The window holding this start may close while access is asked: the run goes on with a
    // copy of its own, whose references are the program's.
    const WelcomeStart start = *this;
    if (!start.onboarding.finishWelcome(startTour, window))
        co_return Outcome::Refused;
    Outcome outcome = Outcome::OpenedWithoutTour;
    if (startTour) {
        // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a
        // co_await expression twice.
        QCoro::Task<> asking = start.host.startRequestingAccess();
        co_await asking;
        start.settings.setWelcomeShown(true);
        start.leaveWelcome();
        while (!start.host.scheduleAccessGranted()) {
            QCoro::Task<bool> alert = start.showAccessAlert();
            if (!co_await alert)
                break;
            QCoro::Task<> again = start.host.startRequestingAccess();
            co_await again;
        }
        if (start.host.scheduleAccessGranted()) {
            QPointer<LiveOnboarding> tour(&start.onboarding);
            QTimer::singleShot(0, &start.onboarding, [tour, window] {
                if (tour)
                    tour->startLiveOnboarding(false, window);
            });
            outcome = Outcome::TourStarting;
        } else {
            outcome = Outcome::AccessMissing;
        }
    } else {
        start.host.setWorkspace(Workspace::Notes);
        start.settings.setWelcomeShown(true);
        start.leaveWelcome();
        QCoro::Task<> starting = start.host.start();
        co_await starting;
    }
    start.onboarding.setWelcomeBootstrapInProgress(false);
    co_return outcome;
}

} // namespace talvor
