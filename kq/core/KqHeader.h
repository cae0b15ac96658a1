// The six bytes that open every streamed object of the library:
//   offset 0  int32  type tag (a signed byte, stored sign-extended)
//   offset 4  int16  version
// KqOutputStreamInterface::WriteKqHeader writes it and
// KqInputStreamInterface::ReadKqHeader reads and checks it; only the low
// byte of a stored tag is compared.
#pragma once

#include <cstdint>

struct KqHeader
{
    static constexpr int kSize = 4 + 2;

    // Type tags of the streamed objects.
    static constexpr char kIndexKey = 0;
    static constexpr char kIndexFile = 3;
    static constexpr char kFilter = 4;
    static constexpr char kSet = 11;
};
