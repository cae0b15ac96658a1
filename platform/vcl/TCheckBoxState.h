#pragma once
// The three states of a check box.
#include <cstdint>

enum TCheckBoxState : uint8_t { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };
