// The writing side of every stream of the data library. Code that only
// writes holds this side; the typed writers are built on its one transfer
// operation.
#pragma once

#include <cstdint>

class KqString;

class KqOutputStreamInterface
{
public:
    virtual ~KqOutputStreamInterface() = default;

    // Assigns the stream's name to the string and returns it (for messages).
    virtual KqString &GetFileName(KqString &name) = 0;

    // Writes the bytes at the current position and advances it by length.
    virtual void Write(const void *buffer, uint32_t length) = 0;
};
