#pragma once

#include <QString>

namespace talvor::test {

// The bus name and object path of the desktop portal, where the fake portals register.
inline const QString desktopPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString desktopPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace talvor::test
