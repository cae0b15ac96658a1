#pragma once
// The 8-bit string the grid and the windows use. The system code page is
// UTF-8, so a character is one to four bytes; lengths and positions are in
// bytes. std::string already is a shared-nothing, zero-terminated byte string
// with value semantics, which is all the callers need.
#include <string>

using AnsiString = std::string;
