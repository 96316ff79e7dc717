#include "app/StartWarmUp.h"
#include "app/scenes/ExtensionButtonStyle.h"
#include "app/scenes/TalvorApp.h"
#include "core/LocalizedText.h"
#include "localization/Localization.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/desktop/FirstPaintWatch.h"
#include "platform/desktop/SingleInstance.h"
#include "settings/localdata/LocalDataInventory.h"
#include "toolkit/CheckBoxFrameStyle.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char **argv)
{
    // Threads other than the main one run Qt's own event loop instead of glib's: a model
    // download hands its network data between two threads in thousands of small events, each
    // of which costs a glib wake-up. The main loop stays on glib for the desktop's libraries.
    // Set before any thread starts; a value from the caller's environment is kept.
    ::setenv("QT_NO_THREADED_GLIB", "1", 0);
    QApplication app(argc, argv);
    // Before any widget: the window's menu bar makes its extension button at once.
    QApplication::setStyle(new talvor::ExtensionButtonStyle(new talvor::CheckBoxFrameStyle));
    QApplication::setApplicationName(QStringLiteral("Talvor"));
    QApplication::setDesktopFileName(QStringLiteral("talvor"));
    // The start benchmark's finish line: the first paint of an event's block.
    talvor::FirstPaintWatch::probeIfAsked(
        [](const QWidget &widget) { return widget.objectName().startsWith(QLatin1StringView("calendar.block.")); });
    talvor::SingleInstance instance(talvor::BundleInfo::main().widgetURLScheme().value_or(QStringLiteral("talvor")));
    if (instance.start(QApplication::arguments().mid(1)) == talvor::SingleInstance::Role::Secondary)
        return 0;
    // The window's first texts are measured in fonts a worker lists meanwhile.
    talvor::StartWarmUp::fonts();

    // A deletion of local data armed at the last quit runs before anything reads a store or a
    // preference, the language service included; its failures are worded when they are shown.
    talvor::LocalDataInventory::EraseResult erased;
    if (const std::optional<talvor::LocalDataInventory::Locations> locations = talvor::LocalDataInventory::defaultLocations())
        erased = talvor::LocalDataInventory::performPendingErasure(*locations);

    // Every text of every layer is resolved by the language service from here on.
    talvor::Localization::shared();
    // Its first dates are written with ICU data a worker reads meanwhile.
    talvor::StartWarmUp::dates(talvor::localizedLocale());
    talvor::StartWarmUp::symbols(app.devicePixelRatio());

    talvor::TalvorApp talvor(instance);
    talvor.setLaunchErasure(erased);
    return app.exec();
}
