// An index build stopped because its progress object asked to stop.
#pragma once

#include "kq/core/KqCanceledException.h"

KQ_EXCEPTION_CLASS(KqIndexBuildCanceled, KqCanceledException);
