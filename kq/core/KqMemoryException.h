// The exception of a failed allocation. It is a std::bad_alloc as well, so a
// handler that turns standard failures into library exceptions treats it as
// one.
#pragma once

#include "kq/core/KqException.h"

#include <new>

class KqMemoryException : public std::bad_alloc, public virtual KqException
{
public:
    // The message is formatted by the caller, at most 127 characters.
    explicit KqMemoryException(const char *message = nullptr);
    KqMemoryException(const KqMemoryException &other) = default;
    ~KqMemoryException() override;
};
