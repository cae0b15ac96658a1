// A stream names a record action type that is not registered.
#pragma once

#include "kq/file/KqRecordActionException.h"

KQ_EXCEPTION_CLASS(KqRecordActionUnknown, KqRecordActionException);
