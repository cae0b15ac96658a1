#pragma once
// How a text lines up across its box.
#include <cstdint>

enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
