// One kind of database as the manager keeps it: its code, its open
// descriptor file and its directory.
#pragma once

#include "database/DbKind.h"
#include "kq/core/KqFileName.h"

#include <cstdint>

class KqIniFile;

class ImportList;

struct DatabaseTypeStruct
{
    int16_t type = kDbProtected;
    KqIniFile *descriptor = nullptr; // owned by the manager; null while the kind is closed
    KqFileName directory;            // drive and directory, no file name
    // While an import runs: where it lists the files it makes.
    ImportList *importList = nullptr;
};
