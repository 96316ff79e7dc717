#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace talvor {

// The applications the desktop names as defaults (xdg-mime), and the hand-offs that need one:
// a link opened in the program named for its scheme, a new mail in the mail program.
class DefaultApplications {
public:
    DefaultApplications() = delete;

    // The installed desktop entry named as the default for `mimeType`; empty without one.
    static QString entryPath(const QString &mimeType);
    // Whether the desktop names an installed application for links of `scheme` ("mailto",
    // "sms"): without one, the desktop's opener starts and nothing takes the link.
    static bool handlesScheme(const QString &scheme);
    // Opens the link where the desktop names a program for its scheme; false otherwise, or
    // when the desktop did not take it.
    static bool openLink(const QUrl &url);
    // Opens a new mail in the desktop's mail program (xdg-email) to `recipients`, with the
    // subject and the file attached. Returns whether a mail program is named and was started;
    // nothing is sent from here.
    static bool composeMail(const QStringList &recipients, const QString &subject, const QString &attachmentPath);
};

} // namespace talvor
