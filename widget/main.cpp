/*
 * Runs the widget program in one of two modes chosen by the command line. With a row to complete,
 * it writes that one command and returns an exit code without showing a window or entering the
 * event loop. Otherwise it joins the provider, timeline, intent runner and window, reads a first
 * entry and runs until the application quits.
 */
#include "core/Clock.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/desktop/ApplicationAppearance.h"
#include "platform/desktop/SystemAppearance.h"
#include "platform/signals/WidgetSignalBus.h"
#include "store/widgetcontract/CompleteReminderIntent.h"
#include "widget/model/AgendaProvider.h"
#include "widget/model/AgendaTimeline.h"
#include "widget/model/WidgetIntentRunner.h"
#include "widget/view/WidgetWindow.h"

#include <QApplication>
#include <QCommandLineParser>

using namespace talvor;

// talvor-widget [--kind TalvorTodayWidget|TalvorTasksWidget]: one widget on the desktop.
// talvor-widget --complete <row id> --occurrence <due signature>: the completion of one row,
// as the desktop's own widget hosts run it; exits 0 once the command is written, 1 otherwise.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("talvor-widget"));
    QApplication::setDesktopFileName(QStringLiteral("talvor-widget"));

    QCommandLineParser parser;
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("TalvorTodayWidget or TalvorTasksWidget."),
                                  QStringLiteral("kind"), QStringLiteral("TalvorTodayWidget"));
    const QCommandLineOption complete(QStringLiteral("complete"), QStringLiteral("Completes the row of this id."),
                                      QStringLiteral("id"));
    const QCommandLineOption occurrence(QStringLiteral("occurrence"), QStringLiteral("The row's due signature."),
                                        QStringLiteral("signature"), QStringLiteral("none"));
    parser.addOption(kind);
    parser.addOption(complete);
    parser.addOption(occurrence);
    parser.addHelpOption();
    // Handles the help option and ends the process itself on an unknown option, so the code below
    // sees only options that parsed.
    parser.process(application);
    // Any other value, a misspelled one included, selects the today widget.
    const bool remindersOnly = parser.value(kind) == QStringLiteral("TalvorTasksWidget");

    if (parser.isSet(complete)) {
        WidgetSignalBus bus;
        WidgetIntentRunner runner(Clock::system(), BundleInfo::main(), &bus);
        // Only the write decides the exit code; nothing here waits for the application to act on
        // the command.
        return runner.perform(CompleteReminderIntent(parser.value(complete), parser.value(occurrence))) ? 0 : 1;
    }

    SystemAppearance system;
    ApplicationAppearance appearance(system);
    WidgetSignalBus bus;
    // The timeline keeps a reference to the provider, so the provider is declared first and
    // destroyed after it.
    const AgendaProvider provider;
    AgendaTimeline timeline(provider, &bus);
    WidgetIntentRunner runner(Clock::system(), BundleInfo::main(), &bus);
    WidgetWindow window(timeline, runner, remindersOnly, Clock::system());
    // Until this call the timeline holds a placeholder without a snapshot and its reload timer is
    // not running. The call reads the shared files and schedules the next reload before the window
    // appears.
    timeline.reload();
    window.show();
    return QApplication::exec();
}
