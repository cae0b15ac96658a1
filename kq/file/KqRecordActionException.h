// A record action could not be registered or read.
#pragma once

#include "kq/core/KqException.h"

class KqRecordActionException : public KqException
{
public:
    KqRecordActionException() = default;
    KqRecordActionException(const KqRecordActionException &other) = default;
    ~KqRecordActionException() override;
};
