/*
 * Default construction labels the exception with the class name "KqIO", not its own.
 */
#include "kq/core/KqFileOpenFailedException.h"

KqFileOpenFailedException::KqFileOpenFailedException() : KqException() { SetClassName("KqIO"); }

KqFileOpenFailedException::~KqFileOpenFailedException() = default;
