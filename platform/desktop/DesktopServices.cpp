#include "platform/desktop/DesktopServices.h"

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

void DesktopServices::beep()
{
    QApplication::beep();
}

} // namespace talvor
