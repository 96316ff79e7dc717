#pragma once

#include <QProxyStyle>

namespace talvor {

// The application's style: the platform's own, but for the arrows of the extension button that
// every menu bar and tool bar makes. The platform style reads them with an image reader that
// loads every image format plugin first (JPEG, GIF, ICO and SVG, for three PNG files); here the
// same images of Qt's resources are read as PNG alone.
class ExtensionButtonStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace talvor
