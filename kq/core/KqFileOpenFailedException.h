// A file could not be opened or deleted. The message names the operation, the
// file and the reason.
#pragma once

#include "kq/core/KqException.h"

class KqFileOpenFailedException : public virtual KqException
{
public:
    KqFileOpenFailedException();
    KqFileOpenFailedException(const KqFileOpenFailedException &other) = default;
    ~KqFileOpenFailedException() override;
};
