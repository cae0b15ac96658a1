#pragma once
// The start of a run: the old settings file, the settings file, the data
// directories (with the options dialog when one is not usable), then the
// one database or session the main window loads.
#include "platform/vcl/AnsiString.h"

#include <functional>

class OptionsSettings;
class TfrmOptions;

// CommandLine is the program's first argument: a session or database file
// to open, or empty. A failure the run cannot go on from is shown as fatal.
void StartUp(OptionsSettings &Settings, TfrmOptions &Dialog, const AnsiString &CommandLine);
// The same with the options dialog made only when the start-up needs it.
void StartUp(OptionsSettings &Settings, const std::function<TfrmOptions &()> &Dialog,
             const AnsiString &CommandLine);
