// A record action's type letter was registered twice.
#pragma once

#include "kq/file/KqRecordActionException.h"

KQ_EXCEPTION_CLASS(KqRecordActionAgain, KqRecordActionException);
