/*
 * Defines the input interface's virtual destructor, which has nothing to release.
 */
#include "kq/index/KqSortInput.h"

KqSortInput::~KqSortInput() = default;
