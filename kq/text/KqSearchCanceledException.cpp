/*
 * Gives the cancel exception its fixed message and class name on construction.
 */
#include "kq/text/KqSearchCanceledException.h"

KqSearchCanceledException::KqSearchCanceledException()
{
    SetMessageText("Search cancelled by user");
    SetClassName("KqSearchBase");
}

KqSearchCanceledException::~KqSearchCanceledException() = default;
