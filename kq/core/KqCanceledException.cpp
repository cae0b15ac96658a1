/*
 * Sets the cancellation level in the constructor body, after KqException is built.
 */
#include "kq/core/KqCanceledException.h"

KqCanceledException::KqCanceledException() : KqException() { SetLevel(3); }

KqCanceledException::~KqCanceledException() = default;
