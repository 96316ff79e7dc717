// The floors of the start benchmark: a Qt window of the program's size with nothing in it, or,
// with TALVOR_BARE_WINDOW_LABELS set to a count, with that many one-line labels in seven
// columns (what drawing text alone costs a start), reporting its first paint through the same
// probe.
#include "app/scenes/MainWindow.h"
#include "platform/desktop/FirstPaintWatch.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int labels = qEnvironmentVariableIntValue("TALVOR_BARE_WINDOW_LABELS");
    talvor::FirstPaintWatch::probeIfAsked([labels](const QWidget &widget) { return labels == 0 || qobject_cast<const QLabel *>(&widget); });
    QMainWindow window;
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    for (int label = 0; label < labels; ++label)
        grid->addWidget(new QLabel(QStringLiteral("Planning meeting %1 with the team").arg(label)), label / 7, label % 7);
    window.setCentralWidget(content);
    window.resize(talvor::MainWindow::defaultSize);
    window.show();
    return app.exec();
}
