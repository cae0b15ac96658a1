/*
 * Holds the defaulted destructor, the exception's one member defined out of line.
 */
#include "kq/file/KqRecordActionUnknown.h"

KqRecordActionUnknown::~KqRecordActionUnknown() = default;
