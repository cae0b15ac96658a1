/*
 * Defines the exception's constructor and destructor, both with default behaviour.
 */
#include "kq/index/KqSortCanceledException.h"

KqSortCanceledException::KqSortCanceledException() = default;

KqSortCanceledException::~KqSortCanceledException() = default;
