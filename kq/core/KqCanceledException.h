// The base of the cancellation exceptions: the user asked a long operation to
// stop. Cancellations are level 3.
#pragma once

#include "kq/core/KqException.h"

KQ_EXCEPTION_CLASS(KqCanceledException, virtual KqException, SetLevel(3););
