#pragma once
// What an installation did for each user on the first start: the folders
// of the three kinds of database in the documents folder, and the shipped
// protected database in its folder.
#include "database/DbKind.h"
#include "platform/vcl/AnsiString.h"

class Catalog;

// For each kind whose directory is still the catalogue's default: makes
// the directory when it is missing; for the protected kind, when it holds
// no descriptor yet, copies the shipped protected database into it from
// "data/protected/" in the program's directory. A directory the user chose
// is left as it is. Whatever fails is left for the directory checks that
// follow to report.
void PrepareDefaultDataDirectories(Catalog &Databases, const AnsiString (&Dirs)[kDbKindCount],
                                   const AnsiString &ProgramDirectory);
