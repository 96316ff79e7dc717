#pragma once

#include <QString>
#include <QUrl>

namespace talvor {

// Hands URLs and files to the user's desktop.
class DesktopServices {
public:
    DesktopServices() = delete;

    // Opens the URL with the application the desktop associates with it. Returns whether the
    // desktop accepted it.
    static bool openUrl(const QUrl &url);
    // Opens a local file with the user's default application for its type.
    static bool openFile(const QString &path);
    // Opens the installed document "<name>.<extension>" with the user's default application.
    // When it is missing, or the desktop cannot open it, the system beep sounds instead.
    // Returns whether it was handed over.
    static bool openBundledResource(const QString &name, const QString &extension);
    // Starts the application the desktop names as the default for `mimeType` (xdg-mime), from
    // its desktop entry's Exec line without field codes. Returns whether one was started.
    static bool openDefaultApplication(const QString &mimeType);
    // Sounds the system beep.
    static void beep();
};

} // namespace talvor
