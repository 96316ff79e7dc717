#include "app/scenes/ExtensionButtonStyle.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QStyleOption>

namespace talvor {
namespace {

// The images of one arrow in Qt's resources, at each of its sizes.
QIcon arrowIcon(QLatin1StringView name, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (const int size : sizes) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(name).arg(size),
                            QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        if (const QImage image = reader.read(); !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

QIcon ExtensionButtonStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    using namespace Qt::StringLiterals;
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
        return arrowIcon(direction == Qt::RightToLeft ? "toolbar-ext-h-rtl"_L1 : "toolbar-ext-h"_L1, {8, 16, 32});
    }
    if (icon == SP_ToolBarVerticalExtensionButton)
        return arrowIcon("toolbar-ext-v"_L1, {5, 10, 20});
    return QProxyStyle::standardIcon(icon, option, widget);
}

} // namespace talvor
