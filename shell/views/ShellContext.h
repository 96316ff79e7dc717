#pragma once

#include <QtGlobal>

#include <optional>

namespace talvor {

class AppSettings;
class BundleInfo;
class LiveOnboarding;
class Motion;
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
};

} // namespace talvor
