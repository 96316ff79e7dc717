// The floor of the start benchmark: a Qt window of the program's size with nothing in it,
// reporting its first paint through the same probe.
#include "app/scenes/MainWindow.h"
#include "platform/desktop/FirstPaintWatch.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    talvor::FirstPaintWatch::probeIfAsked([](const QWidget &) { return true; });
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(talvor::MainWindow::defaultSize);
    window.show();
    return app.exec();
}
