// A record action's type letter was registered twice.
#pragma once

#include "kq/file/KqRecordActionException.h"

class KqRecordActionAgain : public KqRecordActionException
{
public:
    KqRecordActionAgain() = default;
    KqRecordActionAgain(const KqRecordActionAgain &other) = default;
    ~KqRecordActionAgain() override;
};
