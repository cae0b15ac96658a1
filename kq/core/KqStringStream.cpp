// The stream form of KqString: a counted C text.
#include "kq/core/KqString.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"

void KqString::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", "KqString", [&] {
        // Null at first, so the catch block has a defined value to free if ReadCString() throws
        // early.
        char *text = nullptr;
        try {
            stream.ReadCString(text);
            Copy(text);
        } catch (...) {
            KqFree(text);
            throw;
        }
        // Copy() fills the string's own chunk, so this buffer is still ours to free.
        KqFree(text);
    });
}

void KqString::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", "KqString", [&] { stream.WriteCString(GetCString()); });
}
