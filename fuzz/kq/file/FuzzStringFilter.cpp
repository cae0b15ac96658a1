// Untrusted picture strings and texts: the bytes up to the first newline are
// a filter's picture (stored in structure files), the rest a field's value or
// a text typed by a user. The picture must be refused or hold; showing the
// value and reading the text back must end, within the longest text a field
// shows, whatever the picture repeats. The same bytes are also read as a
// filter's stream form.
#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqStringFilter.h"
#include "tests/support/MemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Shows the text and reads it back: the shown text never passes what a
// field shows, and the value read back never passes the text it came from.
void Run(const KqStringFilter &filter, const std::string &text)
{
    KqString shown(text.c_str());
    try {
        filter.FilterValue(shown);
        if (shown.GetLength() > INT16_MAX)
            __builtin_trap();
    } catch (KqException &) {
    }
    KqString value(text.c_str());
    try {
        filter.UnfilterValue(value);
        if (value.GetLength() > static_cast<int32_t>(text.size()))
            __builtin_trap();
    } catch (KqException &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t newline = input.find('\n');
    std::string picture = input.substr(0, newline);
    std::string text = newline == std::string::npos ? "" : input.substr(newline + 1);
    picture.resize(std::strlen(picture.c_str()));
    text.resize(std::strlen(text.c_str()));

    try {
        KqStringFilter filter;
        filter.SetPictureString(picture.c_str());
        Run(filter, text);
    } catch (KqException &) {
    }

    try {
        MemoryStream stream(std::vector<unsigned char>(data, data + size));
        KqStringFilter filter;
        filter.Read(stream, KqGlobalNullProgress);
        Run(filter, "1234567890");
    } catch (KqException &) {
    }
    return 0;
}
