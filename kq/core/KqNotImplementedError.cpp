/*
 * Gives each such error level 3 as it is constructed.
 */
#include "kq/core/KqNotImplementedError.h"

KqNotImplementedError::KqNotImplementedError() : KqException() { SetLevel(3); }

KqNotImplementedError::~KqNotImplementedError() = default;
