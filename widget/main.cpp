#include "core/Clock.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/desktop/ApplicationAppearance.h"
#include "platform/desktop/SystemAppearance.h"
#include "platform/signals/WidgetSignalBus.h"
#include "widget/model/AgendaProvider.h"
#include "widget/model/AgendaTimeline.h"
#include "widget/model/WidgetIntentRunner.h"
#include "widget/view/WidgetWindow.h"

#include <QApplication>
#include <QCommandLineParser>

using namespace talvor;

// talvor-widget [--kind TalvorTodayWidget|TalvorTasksWidget]: one widget on the desktop.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("talvor-widget"));
    QApplication::setDesktopFileName(QStringLiteral("talvor-widget"));

    QCommandLineParser parser;
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("TalvorTodayWidget or TalvorTasksWidget."),
                                  QStringLiteral("kind"), QStringLiteral("TalvorTodayWidget"));
    parser.addOption(kind);
    parser.addHelpOption();
    parser.process(application);
    const bool remindersOnly = parser.value(kind) == QStringLiteral("TalvorTasksWidget");

    SystemAppearance system;
    ApplicationAppearance appearance(system);
    WidgetSignalBus bus;
    const AgendaProvider provider;
    AgendaTimeline timeline(provider, &bus);
    WidgetIntentRunner runner(Clock::system(), BundleInfo::main(), &bus);
    WidgetWindow window(timeline, runner, remindersOnly, Clock::system());
    timeline.reload();
    window.show();
    return QApplication::exec();
}
