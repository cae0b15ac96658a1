// A relate-tree lookup that found no node: the message is the name looked
// for, empty for a lookup by number, "[root]" for an empty tree's root.
#pragma once

#include "kq/core/KqException.h"

class KqRelateNodeNotFound : public virtual KqException
{
public:
    explicit KqRelateNodeNotFound(const char *name);
    KqRelateNodeNotFound(const KqRelateNodeNotFound &other) = default;
    ~KqRelateNodeNotFound() override;
};
