// Reads a sparse string list's stored "List" from untrusted bytes, then
// looks up every entry and inserts and deletes around the ends. Indices
// beyond the directory must be refused, never written.
#include "grid/base/TStringSparseList.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    for (bool Large : {false, true}) {
        TStringSparseList List(Large);
        TMemoryStream Stream;
        Stream.WriteBuffer(Data, static_cast<int32_t>(Size));
        Stream.SetPosition(0);
        try {
            TReader Reader(Stream);
            Reader.ReadProperties(&List);
        } catch (const Exception &) {
        }
        int32_t Count = List.Count();
        for (int32_t I = 0; I < Count && I < 100000; ++I)
            (void)List.Get(I);
        try {
            List.Insert(0, "first");
            List.Put(List.Count(), "last");
            List.Delete(0);
            List.Move(0, List.Count());
        } catch (const Exception &) {
        }
    }
    return 0;
}
