#pragma once

#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "shell/model/ToastCenter.h"
#include "shell/model/LiveOnboarding.h"
#include "toolkit/Motion.h"
#include "shell/view/RootView.h"
#include "shell/view/SettingsWindowController.h"
#include "shell/window/WindowFrame.h"
#include "shell/window/WindowFrameSaver.h"
#include "tests/shell/support/FakeShellHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace talvor::test {

// The application objects a main window is built over, with a fake application object,
// settings in a temporary file, a still clock and instant motion.
struct ShellFixture {
    QTemporaryDir root;
    UserDefaults defaults{root.filePath(QStringLiteral("defaults.json"))};
    RecordingDiagnostics diagnostics;
    AppSettings settings{defaults, diagnostics};
    FakeShellHost host;
    FakeClock clock;
    LiveOnboarding onboarding{host, settings, clock};
    ToastCenter toasts{clock};
    Motion motion;
    WindowFrameSaver frameSaver{defaults, clock};
    SettingsWindowController settingsWindow{host};
    BundleInfo bundle{QJsonObject{{QStringLiteral("CFBundleVersion"), QStringLiteral("7")}}};
    std::optional<quint64> memory = 32ULL << 30;

    ShellFixture()
    {
        motion.setReduceMotion(true);
        settings.setWelcomeShown(true);
    }

    // Lets the pause between two tour cards run out.
    void passPause()
    {
        clock.advance(LiveOnboarding::stepDelaySeconds);
        onboarding.checkTransitionDue();
    }

    ShellContext context()
    {
        return ShellContext{host,  onboarding, settings,       toasts, defaults,
                            motion, frameSaver, settingsWindow, bundle, memory, {}, {}, {}, {}, {}, {}};
    }

    // A main window holding a root view, shown at `size`.
    struct Window {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        RootView *root = nullptr;
    };
    Window window(QSize size = QSize(1180, 770), bool show = true)
    {
        Window made;
        auto *layout = new QVBoxLayout(made.window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        made.root = new RootView(context(), made.window.get());
        layout->addWidget(made.root);
        made.window->resize(size);
        // The frame the saver restores at the first show.
        std::ignore = defaults.set(WindowFrameSaver::defaultsKey, WindowFrame::format(QRect(QPoint(0, 0), size)));
        if (show) {
            made.window->show();
            if (!QTest::qWaitForWindowExposed(made.window.get()))
                qWarning("window not exposed");
        }
        return made;
    }
};

} // namespace talvor::test
