// A file could not be opened or deleted. The message names the operation, the
// file and the reason.
#pragma once

#include "kq/core/KqException.h"

KQ_EXCEPTION_CLASS(KqFileOpenFailedException, virtual KqException, SetClassName("KqIO"););
