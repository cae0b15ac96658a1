#pragma once
// New globally unique identifiers, as 38 characters: upper-case hex digits
// in the 8-4-4-4-12 groups, in braces.
#include "platform/vcl/AnsiString.h"

AnsiString CreateGuidString();
