// A field name that no field of a file or record has; the message is the name.
#pragma once

#include "kq/core/KqException.h"

class KqFieldNotFoundException : public virtual KqException
{
public:
    explicit KqFieldNotFoundException(const char *name);
    KqFieldNotFoundException(const KqFieldNotFoundException &other) = default;
    ~KqFieldNotFoundException() override;
};
