#pragma once

#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "shell/model/LiveOnboarding.h"
#include "tests/shell/support/FakeShellHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QTemporaryDir>

namespace talvor::test {

// The tour over a fake application object, settings in a temporary file and a still clock.
struct OnboardingFixture {
    QTemporaryDir root;
    UserDefaults defaults{root.filePath(QStringLiteral("defaults.json"))};
    RecordingDiagnostics diagnostics;
    AppSettings settings{defaults, diagnostics};
    FakeShellHost host;
    FakeClock clock;
    LiveOnboarding tour{host, settings, clock};
    QUuid windowA = QUuid::createUuid();
    QUuid windowB = QUuid::createUuid();

    // Lets the pause between two cards run out.
    void passPause()
    {
        clock.advance(LiveOnboarding::stepDelaySeconds);
        tour.checkTransitionDue();
    }
};

} // namespace talvor::test
