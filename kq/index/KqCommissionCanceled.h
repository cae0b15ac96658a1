// A logged commit stopped because its progress object asked to stop.
#pragma once

#include "kq/core/KqCanceledException.h"

KQ_EXCEPTION_CLASS(KqCommissionCanceled, KqCanceledException);
