/*
 * Gives the exception class its out-of-line destructor, defaulted, in this source file.
 */
#include "kq/file/KqRecordActionAgain.h"

KqRecordActionAgain::~KqRecordActionAgain() = default;
