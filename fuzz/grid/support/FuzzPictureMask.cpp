// A picture and a text from untrusted bytes, separated by the first NUL. A
// picture that parses is checked against the text both ways and with the
// text's own bytes inserted at every position, with and without literal
// fill: none of it may crash, hang or read outside the texts.
#include "grid/support/TSMask.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find('\0');
    const std::string picture = input.substr(0, split);
    const std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);
    if (picture.size() > 32 || text.size() > 32)
        return 0;
    TtsTextMask mask(nullptr);
    try {
        mask.SetPicture(picture);
    } catch (const Exception &) {
        // A refused picture lets everything through.
        if (!mask.ValidText(text, true))
            std::abort();
        return 0;
    }
    mask.ValidText(text, true);
    mask.ValidText(text, false);
    for (int32_t pos = 1; pos <= static_cast<int32_t>(text.size()) + 1; ++pos) {
        const std::string typed = text.substr(static_cast<size_t>(pos - 1), 2);
        for (const bool autoFill : {false, true}) {
            std::string insert = typed;
            mask.ValidInput(text, insert, pos, false, autoFill);
            mask.ValidInput(text, insert, pos, true, autoFill);
        }
    }
    return 0;
}
