#pragma once
// The border styles of windows. Forms take any of them; a control with a
// border of its own (a grid) takes bsNone or bsSingle. One enumeration
// serves both, so that a unit holding a form and a grid sees one bsNone.
#include <cstdint>

enum TFormBorderStyle : uint8_t {
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};
