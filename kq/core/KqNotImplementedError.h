// An operation that a file type or class does not provide.
#pragma once

#include "kq/core/KqException.h"

KQ_EXCEPTION_CLASS(KqNotImplementedError, virtual KqException, SetLevel(3););
