/*
 * Defines the destructor that lets a Clone() result be deleted through the base.
 */
#include "kq/index/KqSortCriterion.h"

KqSortCriterion::~KqSortCriterion() = default;
