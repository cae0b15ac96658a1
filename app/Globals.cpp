/*
 * Defines the shell's three shared pointers, null until they are set.
 */
#include "app/Catalog.h"
#include "app/MainWindow.h"
#include "app/OptionsSettings.h"

MainWindow *frmMain = nullptr;
Catalog *dbCatalog = nullptr;
OptionsSettings *appSettings = nullptr;
