// A stream that reads and writes. Both sides are virtual bases, so a reader
// and a writer handed the two sides of one object reach the same stream.
#pragma once

#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"

class KqStreamInterface : public virtual KqInputStreamInterface,
                          public virtual KqOutputStreamInterface
{
public:
    ~KqStreamInterface() override = default;
};
