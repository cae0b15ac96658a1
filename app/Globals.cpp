#include "app/Catalog.h"
#include "app/MainWindow.h"

MainWindow *frmMain = nullptr;
Catalog *dbCatalog = nullptr;
