/*
 * Defines the cancellation exception's defaulted constructor and destructor out of line.
 */
#include "kq/index/KqCommissionCanceled.h"

KqCommissionCanceled::KqCommissionCanceled() = default;

KqCommissionCanceled::~KqCommissionCanceled() = default;
