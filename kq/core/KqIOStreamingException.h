// Raised when a stream holds an object of another kind than the one asked
// for (a library header of the wrong type).
#pragma once

#include "kq/core/KqException.h"

class KqIOStreamingException : public KqException
{
public:
    KqIOStreamingException(const char *message, const char *className);
    KqIOStreamingException(const KqIOStreamingException &other) = default;
    ~KqIOStreamingException() override;

private:
    [[maybe_unused]] bool m_flag = false;
};
