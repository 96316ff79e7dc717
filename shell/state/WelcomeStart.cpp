/*
 * Carries out the choice made on the welcome screen as a coroutine. Once finishWelcome accepts the
 * run, it either asks for access and schedules the tour, or opens the notes workspace and starts
 * the host. Both ways mark the welcome as shown, leave it and end by clearing the bootstrap flag.
 */
#include "shell/state/WelcomeStart.h"

#include "settings/AppSettings.h"
#include "shell/state/LiveOnboarding.h"
#include "shell/state/ShellHost.h"

#include <QPointer>
#include <QTimer>

namespace talvor {

QCoro::Task<WelcomeStart::Outcome> WelcomeStart::run(bool startTour, QUuid window)
{
    if (!onboarding.finishWelcome(startTour, window))
        co_return Outcome::Refused;
    Outcome outcome = Outcome::OpenedWithoutTour;
    if (startTour) {
        // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a
        // co_await expression twice.
        QCoro::Task<> asking = host.startRequestingAccess();
        co_await asking;
        settings.setWelcomeShown(true);
        leaveWelcome();
        // Access granted by the first request skips the alert. Otherwise each answer of true asks
        // once more, and false ends the loop with access still missing.
        while (!host.scheduleAccessGranted()) {
            QCoro::Task<bool> alert = showAccessAlert();
            if (!co_await alert)
                break;
            QCoro::Task<> again = host.startRequestingAccess();
            co_await again;
        }
        if (host.scheduleAccessGranted()) {
            QPointer<LiveOnboarding> tour(&onboarding);
            // The zero timer fires from the event loop, so the bootstrap flag below is already
            // cleared when the tour starts.
            QTimer::singleShot(0, &onboarding, [tour, window] {
                if (tour)
                    tour->startLiveOnboarding(false, window);
            });
            outcome = Outcome::TourStarting;
        } else {
            outcome = Outcome::AccessMissing;
        }
    } else {
        host.setWorkspace(Workspace::Notes);
        settings.setWelcomeShown(true);
        leaveWelcome();
        QCoro::Task<> starting = host.start();
        co_await starting;
    }
    onboarding.setWelcomeBootstrapInProgress(false);
    co_return outcome;
}

} // namespace talvor
