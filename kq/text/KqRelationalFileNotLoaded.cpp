/*
 * Fills in the exception under the tree's class name; a null name gives empty text.
 */
#include "kq/text/KqRelationalFileNotLoaded.h"

KqRelationalFileNotLoaded::KqRelationalFileNotLoaded(const char *name)
{
    SetMessageText(name != nullptr ? name : "");
    SetClassName("KqRelateTree");
    SetLevel(0);
}

KqRelationalFileNotLoaded::~KqRelationalFileNotLoaded() = default;
