/*
 * Defines the output interface's virtual destructor, which has nothing to release.
 */
#include "kq/index/KqSortOutput.h"

KqSortOutput::~KqSortOutput() = default;
