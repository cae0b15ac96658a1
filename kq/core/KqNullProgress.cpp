/*
 * Defines the shared do-nothing progress object, initialized before any dynamic initialization.
 */
#include "kq/core/KqNullProgress.h"

constinit KqNullProgress KqGlobalNullProgress;
