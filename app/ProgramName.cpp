/*
 * Composes, from one pair of names, the registry key and the settings file path under which this
 * version's options are stored.
 */
#include "app/ProgramName.h"

#include "database/Version.h"
#include "platform/vcl/TRegistry.h"

AnsiString ProgramSettingsKey()
{
    return AnsiString("Software\\") + kProgramName.Publisher + "\\" + kProgramName.Program + "\\" +
           PERLIX_VERSION;
}

void UseProgramSettingsFile()
{
    TRegistry::SetDefaultName(AnsiString(kProgramName.Publisher) + "/" + kProgramName.Program +
                              ".ini");
}
