// The baseline of the start-up pair: a bare Qt main window with a menu bar,
// a tool bar and a status bar, shown, and closed on the first tick of a
// tenth-of-a-second timer, as the program closes on the first key its
// scripted input plays (PERLIX_INPUT="CloseBox"). Timed as a whole process
// beside the program by StartUpPair.sh, which also reads the processor time
// both have used by the end of their first paint (PERLIX_FIRST_PAINT_CPU).
#include "platform/vcl/testing/FirstPaintProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication Application(argc, argv);
    const char *Probe = std::getenv("PERLIX_FIRST_PAINT_CPU");
    WatchFirstPaint(Probe ? Probe : "");
    QMainWindow Window;
    Window.setWindowTitle("Bare main window");
    QMenu *File = Window.menuBar()->addMenu("&File");
    File->addAction("E&xit", &Window, &QWidget::close);
    Window.menuBar()->addMenu("&Help")->addAction("&About");
    Window.addToolBar("Tools")->addAction("Execute");
    Window.setCentralWidget(new QLabel("Report"));
    Window.statusBar()->showMessage("Ready");
    Window.resize(800, 600);
    Window.show();
    QTimer Close;
    Close.setInterval(100);
    QObject::connect(&Close, &QTimer::timeout, &Window, &QWidget::close);
    Close.start();
    return Application.exec();
}
