#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace talvor {

class AppSettings;
class BundleInfo;
class LiveOnboarding;
class Motion;
class RootView;
class SettingsWindowController;
class ShellHost;
class ToastCenter;
class UserDefaults;
class WindowFrameSaver;

// What every main window's root view is built over: the application's objects, which outlive
// all main windows.
struct ShellContext {
    ShellHost &host;
    LiveOnboarding &onboarding;
    AppSettings &settings;
    ToastCenter &toasts;
    UserDefaults &defaults;
    Motion &motion;
    WindowFrameSaver &frameSaver;
    SettingsWindowController &settingsWindow;
    const BundleInfo &bundle;
    // The computer's memory for the transcription warning; none when unknown.
    std::optional<quint64> physicalMemoryBytes;
    // The views of the calendar workspaces, made once per window under `parent` while `root`
    // builds its layout; none shows the workspace's name in their place.
    using ViewFactory = std::function<QWidget *(RootView &root, QWidget *parent)>;
    ViewFactory calendarCanvas;
    ViewFactory remindersSidebar;
    // The board workspace; none shows its name.
    ViewFactory board;
    // The notes screen, of the notes and the meetings workspaces; none shows its name.
    ViewFactory notes;
    // The people workspace; none shows its name.
    ViewFactory people;
    // The context panel beside the calendar; none shows its name. Its minimum width is the
    // least width the window draws it at.
    ViewFactory contextPanel;
};

} // namespace talvor
