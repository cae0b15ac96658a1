/*
 * Gives a stopped relate its fixed message and class name.
 */
#include "kq/text/KqRelateCanceledException.h"

KqRelateCanceledException::KqRelateCanceledException()
{
    SetMessageText("Relate cancelled by user");
    SetClassName("KqRelate");
}

KqRelateCanceledException::~KqRelateCanceledException() = default;
