/*
 * Maps a URL to a workspace in three steps, scheme, host and query, and gives up with nullopt at
 * the first mismatch.
 */
#include "app/scenes/WorkspaceLink.h"

#include <QUrlQuery>

namespace talvor {

std::optional<WorkspaceLink> WorkspaceLink::parse(const QUrl &url, const QString &scheme)
{
    // The scheme is compared without regard to case, so the caller may pass it in either spelling.
    if (!url.isValid() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString host = url.host();
    WorkspaceLink link;
    if (host == u"board")
        link.workspace = Workspace::Board;
    else if (host == u"notes")
        link.workspace = Workspace::Notes;
    else if (host == u"meetings")
        link.workspace = Workspace::Meetings;
    else if (host == u"people")
        link.workspace = Workspace::People;
    else
        return std::nullopt;
    if (link.workspace == Workspace::People) {
        // FullyDecoded resolves percent escapes, so "a%20b" becomes "a b" before it serves as a
        // key.
        const QString project = QUrlQuery(url).queryItemValue(QStringLiteral("project"), QUrl::FullyDecoded);
        if (!project.isEmpty())
            link.projectID = project;
    }
    return link;
}

} // namespace talvor
