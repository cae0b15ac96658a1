// A block copy was asked to stop by its progress object.
#pragma once

#include "kq/core/KqCanceledException.h"

KQ_EXCEPTION_CLASS(KqIOCanceledException, KqCanceledException);
