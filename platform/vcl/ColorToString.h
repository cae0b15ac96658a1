#pragma once
// A colour written as text.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"

// The colour's name as the program writes it: the identifier of a named
// colour ("clRed", "clBtnFace"), else "$" and its eight hex digits
// ("$00FF8000").
AnsiString ColorToString(TColor Color);
