#include "app/scenes/TalvorApp.h"
#include "localization/Localization.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/desktop/SingleInstance.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvor"));
    QApplication::setDesktopFileName(QStringLiteral("talvor"));
    // The icon ./scripts/run installs under the name the desktop entry and the notifications use.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("talvor")));
    // Every text of every layer is resolved by the language service from here on.
    talvor::Localization::shared();

    talvor::SingleInstance instance(talvor::BundleInfo::main().widgetURLScheme().value_or(QStringLiteral("talvor")));
    if (instance.start(QApplication::arguments().mid(1)) == talvor::SingleInstance::Role::Secondary)
        return 0;

    talvor::TalvorApp talvor(instance);
    return app.exec();
}
