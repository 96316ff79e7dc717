#pragma once

#include "app/QuitGuard.h"

#include <QObject>

#include <functional>

class QSessionManager;

namespace talvor {

class AppEnvironment;
class TerminationSignalWatcher;

// The application's life-cycle handler: launch and activation reports to diagnostics, the
// click signal for diagnostics, and every quit path (the quit command, the tray, a
// terminating signal, the session's logout) through the one guarded quit.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // `quitApplication` ends the event loop once the guard allows it.
    explicit AppDelegate(std::function<void()> quitApplication, QObject *parent = nullptr);
    ~AppDelegate() override;

    QuitGuard &quitGuard() { return m_quitGuard; }

    // Installs the watches on the running application; call once the environment exists.
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    void applicationWillResignActive();

    // The one entry of every quit path. `Now` only while the allowed quit ends the program: the
    // windows it closes ask again, and that quit is already decided.
    QuitGuard::Reply applicationShouldTerminate();
    // A window's close that asks to quit: `Now` while the allowed quit closes the windows;
    // otherwise the quit is asked from the event loop once the close has returned, and the
    // window stays until it is allowed. A quit allowed at once, within the close, would close
    // every window but the one still in its close.
    QuitGuard::Reply closeRequestsTermination();
    // The session is ending (logout): flushes like a quit, whether or not the session lets the
    // program ask, and answers whether it may end. Without interaction nothing is shown.
    bool commitData(QuitGuard::Interaction interaction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitDataRequest(QSessionManager &manager);

    std::function<void()> m_quitApplication;
    QuitGuard m_quitGuard;
    TerminationSignalWatcher *m_signals = nullptr;
    bool m_launched = false;
    bool m_quitting = false;
};

} // namespace talvor
