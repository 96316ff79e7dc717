#pragma once

#include "shell/model/Workspace.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace talvor {

// The links that open a workspace of the main window, for a desktop launcher or a shortcut
// bound to `xdg-open`: "talvor://board", "talvor://notes", "talvor://meetings" and
// "talvor://people", the last one on a project's map with "?project=<id>". The calendar's
// link is the widget's ("talvor://calendar", on a day).
struct WorkspaceLink {
    Workspace workspace = Workspace::People;
    // Only ever a look-up key among the projects.
    std::optional<QString> projectID;

    // None for a link of another scheme or host.
    static std::optional<WorkspaceLink> parse(const QUrl &url, const QString &scheme);

    friend bool operator==(const WorkspaceLink &, const WorkspaceLink &) = default;
};

} // namespace talvor
