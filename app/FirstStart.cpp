/*
 * Handles each kind of database on its own, so a folder that cannot be made does not keep the next
 * kind from its turn.
 */
#include "app/FirstStart.h"

#include "app/Catalog.h"
#include "database/DbKind.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsPaths.h"

#include <cstdint>

namespace {

// An empty path stays empty, which the caller tests for.
AnsiString WithSlash(AnsiString Dir)
{
    if (!Dir.empty() && Dir.back() != '/')
        Dir += '/';
    return Dir;
}

} // namespace

void PrepareDefaultDataDirectories(Catalog &Databases, const AnsiString (&Dirs)[kDbKindCount],
                                   const AnsiString &ProgramDirectory)
{
    for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
        const AnsiString Dir = WithSlash(Dirs[Kind]);
        // With both sides ending in a slash, "/a/db" and "/a/db/" compare equal.
        if (Dir.empty() || Dir != WithSlash(Databases.GetDefaultDbDir(Kind)))
            continue;
        if (!os::MakeDirectories(Dir))
            continue;
        const AnsiString Shipped = WithSlash(ProgramDirectory) + "data/protected/";
        if (Kind == kDbProtected && !os::PathExists(Dir + "protected.des") &&
            os::PathExists(Shipped + "protected.des"))
            os::CopyMissingFiles(Shipped, Dir);
    }
}
