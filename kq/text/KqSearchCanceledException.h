// The user stopped a search during its record pass.
#pragma once

#include "kq/core/KqCanceledException.h"

KQ_EXCEPTION_CLASS(KqSearchCanceledException, KqCanceledException,
                   SetMessageText("Search cancelled by user");
                   SetClassName("KqSearchBase"););
