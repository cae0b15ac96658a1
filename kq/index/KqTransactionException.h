// The failures of the transaction code.
#pragma once

#include "kq/core/KqException.h"

KQ_EXCEPTION_CLASS(KqTransactionException, virtual KqException);
