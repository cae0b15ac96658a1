// A stream names a record action type that is not registered.
#pragma once

#include "kq/file/KqRecordActionException.h"

class KqRecordActionUnknown : public KqRecordActionException
{
public:
    KqRecordActionUnknown() = default;
    KqRecordActionUnknown(const KqRecordActionUnknown &other) = default;
    ~KqRecordActionUnknown() override;
};
