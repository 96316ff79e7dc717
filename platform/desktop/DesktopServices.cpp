#include "platform/desktop/DesktopServices.h"

#include "platform/bundle/BundledResource.h"

#include <QApplication>
#include <QDesktopServices>

namespace talvor {

bool DesktopServices::openUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopServices::openFile(const QString &path)
{
    return !path.isEmpty() && openUrl(QUrl::fromLocalFile(path));
}

bool DesktopServices::openBundledResource(const QString &name, const QString &extension)
{
    const std::optional<QString> path = bundledResourcePath(name, extension);
    if (path && openFile(*path))
        return true;
    beep();
    return false;
}

void DesktopServices::beep()
{
    QApplication::beep();
}

} // namespace talvor
