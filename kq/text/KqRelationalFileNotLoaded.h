// A relate node without a data file was asked for its file or its record
// set; the message is the node's name.
#pragma once

#include "kq/core/KqException.h"

class KqRelationalFileNotLoaded : public virtual KqException
{
public:
    explicit KqRelationalFileNotLoaded(const char *name);
    KqRelationalFileNotLoaded(const KqRelationalFileNotLoaded &other) = default;
    ~KqRelationalFileNotLoaded() override;
};
