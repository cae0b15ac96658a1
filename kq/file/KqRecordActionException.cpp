/*
 * Defines out of line the defaulted destructor of this exception base.
 */
#include "kq/file/KqRecordActionException.h"

KqRecordActionException::~KqRecordActionException() = default;
