// Reads a grid's stored cell values ("Data") from untrusted bytes. A form
// that is accepted must save to bytes that load again and save the same.
#include "grid/support/Tts2DStorage.h"
#include "grid/support/TtsBitmapSet.h"
#include "platform/vcl/TStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

std::vector<uint8_t> Save(const Tts2DStorage &store)
{
    TMemoryStream stream;
    store.SaveToStream(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

void Load(Tts2DStorage &store, const uint8_t *data, size_t size)
{
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int32_t>(size));
    stream.SetPosition(0);
    store.LoadFromStream(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    {
        Tts2DStorage store(0, 0);
        try {
            Load(store, data, size);
        } catch (const std::exception &) {
            FreeSharedBitmaps();
            return 0;
        }
        std::vector<uint8_t> first = Save(store);
        Tts2DStorage again(0, 0);
        try {
            Load(again, first.data(), first.size());
        } catch (const std::exception &) {
            std::abort(); // the store wrote what it cannot read
        }
        if (Save(again) != first)
            std::abort();
    }
    FreeSharedBitmaps();
    return 0;
}
