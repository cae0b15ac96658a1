/*
 * Fills in the exception for a failed field lookup, reporting KqFileRecord as class whoever throws
 * it.
 */
#include "kq/file/KqFieldNotFoundException.h"

KqFieldNotFoundException::KqFieldNotFoundException(const char *name)
{
    SetMessageText(name);
    SetClassName("KqFileRecord");
    SetLevel(0);
}

KqFieldNotFoundException::~KqFieldNotFoundException() = default;
