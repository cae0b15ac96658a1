// The numbers of the column, row and cell properties, by which the grid
// sets, resets and resolves them; the numbers are the bit positions of a
// stored property set.
#pragma once

#include <cstdint>

enum TtsProperty : uint8_t {
    prColor = 0,
    prFont = 1,
    prDisplayNumber = 2,
    prWidth = 3,
    prHeight = 4,
    prReadOnly = 5,
    prAlign = 6,
    prAlignment = 7,
    prIs3D = 8,
    prSelected = 9,
    prVisible = 10,
    prChanged = 11,
    prHeadingButton = 12,
    prSortPicture = 13,
    prMaxLength = 14,
    prWordWrap = 15,
    prButtonType = 16,
    prDropDownStyle = 17,
    prCellReadOnly = 18,
    prAllowGrayed = 19,
    prParentFont = 20,
    prMask = 21,
    prCombo = 22,
    prParentCombo = 23,
    prPicture = 24,
    prControlType = 25,
    prSpinOptions = 26,
    prSpinIncrement = 27,
    prHorzAlignment = 28,
    prVertAlignment = 29,
    prDateTime = 30,
    prTag = 31,
    prData = 32,
};

inline constexpr int TtsPropertyCount = 33;
