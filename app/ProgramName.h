#pragma once
// The publisher and the program as the settings know them: the settings file
// lies in a folder named after the publisher, and this version's settings
// under a key that names both.
#include "platform/vcl/AnsiString.h"

struct ProgramName
{
    const char *Publisher;
    const char *Program;
};

inline constexpr ProgramName kProgramName{"Korvo, Inc.", "Perlix"};

// "Software\<publisher>\<program>\<version>": the key of this version's
// settings.
AnsiString ProgramSettingsKey();
// Points the registry at "<publisher>/<program>.ini" under the user's
// configuration directory; a file set for a test stays in use.
void UseProgramSettingsFile();
