/*
 * Builds the cancellation exception at level 3; CopyBlocks then adds its message and class name.
 */
#include "kq/core/KqIOCanceledException.h"

KqIOCanceledException::KqIOCanceledException() : KqException() { SetLevel(3); }

KqIOCanceledException::~KqIOCanceledException() = default;
