/*
 * Fills in the failed lookup's exception; a null name gives empty text.
 */
#include "kq/text/KqRelateNodeNotFound.h"

KqRelateNodeNotFound::KqRelateNodeNotFound(const char *name)
{
    SetMessageText(name != nullptr ? name : "");
    SetClassName("KqRelateTree");
    SetLevel(0);
}

KqRelateNodeNotFound::~KqRelateNodeNotFound() = default;
