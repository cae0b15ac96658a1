// The reading side of every stream of the data library. Code that only reads
// holds this side; the typed readers are built on its one transfer operation.
#pragma once

#include <cstdint>

class KqString;

class KqInputStreamInterface
{
public:
    virtual ~KqInputStreamInterface() = default;

    // Assigns the stream's name to the string and returns it (for messages).
    virtual KqString &GetFileName(KqString &name) = 0;

    // Reads up to length bytes at the current position and advances it by
    // the count returned; with mustRead a short read raises.
    virtual uint32_t Read(void *buffer, uint32_t length, bool mustRead) = 0;
};
