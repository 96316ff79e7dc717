#pragma once

#include <QProxyStyle>

namespace talvor {

// The application's style: the platform's own, but the arrows of the extension button that
// every menu bar and tool bar makes are read at their first drawing. The platform style reads
// them at once, and its image reader loads every image format plugin first (JPEG, GIF, ICO and
// SVG, for three PNG files), while the button stays hidden until a bar is too narrow.
class ExtensionButtonStyle : public QProxyStyle {
public:
    // Over `base` (taken over), or over the platform's default style without one.
    explicit ExtensionButtonStyle(QStyle *base = nullptr) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace talvor
