/*
 * Gives the exception's defaulted constructor and destructor their one definition, outside the
 * header.
 */
#include "kq/index/KqIndexBuildCanceled.h"

KqIndexBuildCanceled::KqIndexBuildCanceled() = default;

KqIndexBuildCanceled::~KqIndexBuildCanceled() = default;
