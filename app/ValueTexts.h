#pragma once
// The database library's value texts for the shell's windows, whose own
// helpers share some of the library's names.
#include "platform/vcl/AnsiString.h"

#include <cstdint>

// "Number in 10,000" ... "xx.xxxx%" for the output formats 0 to 7.
AnsiString OutputFormatName(int32_t Format);
// The count with "," every three digits.
AnsiString CountWithCommas(int64_t Count);
