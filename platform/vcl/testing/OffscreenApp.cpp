/*
 * Creates the application object on first need and leaves an existing one untouched.
 */
#include "platform/vcl/testing/OffscreenApp.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <memory>

void EnsureOffscreenApplication()
{
    if (QApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps references to the argument count and list for its whole
    // life.
    static int Argc = 1;
    static char Name[] = "perlix";
    static char *Argv[] = {Name, nullptr};
    static std::unique_ptr<QApplication> App = std::make_unique<QApplication>(Argc, Argv);
    // Numbers written and read with printf-style formats keep their '.'.
    std::setlocale(LC_NUMERIC, "C");
}
