#pragma once
// The database library's value texts for the shell's windows, whose own
// helpers share some of the library's names.
#include "platform/vcl/AnsiString.h"

#include <cstdint>

// The count with "," every three digits.
AnsiString CountWithCommas(int64_t Count);
