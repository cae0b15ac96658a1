// The user stopped a relate between two files.
#pragma once

#include "kq/core/KqCanceledException.h"

KQ_EXCEPTION_CLASS(KqRelateCanceledException, KqCanceledException,
                   SetMessageText("Relate cancelled by user");
                   SetClassName("KqRelate"););
