// The options dialog with the settings it edits in one object, so that a
// case reads the dialog's pages and what its OK stored alike, and a
// start-up runs on both as the program's windows do.
#pragma once

#include "app/OptionsSettings.h"
#include "app/TfrmOptions.h"

struct OptionsUnderTest : OptionsSettings, TfrmOptions
{
    OptionsUnderTest() : TfrmOptions(nullptr) {}

    // The dialog on these settings; the modal result.
    int32_t Edit() { return TfrmOptions::Edit(*this); }
};
