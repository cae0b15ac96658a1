// A record action could not be registered or read.
#pragma once

#include "kq/core/KqException.h"

KQ_EXCEPTION_CLASS(KqRecordActionException, KqException);
