#pragma once
// The failure of a grid operation, with the grid's message text.
#include "platform/vcl/Exception.h"

PERLIX_VCL_EXCEPTION(EInvalidGridOperation, Exception);

// The grid's message texts.
inline constexpr const char *SIndexOutOfRange = "Grid index out of range";
inline constexpr const char *STooManyDeleted = "Too many rows or columns deleted";
inline constexpr const char *SGridTooLarge = "Grid too large for operation";
inline constexpr const char *SFixedColTooBig = "Fixed column count must be less than column count";
inline constexpr const char *SFixedRowTooBig = "Fixed row count must be less than row count";
