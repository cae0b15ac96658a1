// Untrusted date formats and texts: the bytes up to the first newline are a
// filter's format (stored in structure files), the rest a text typed by a
// user. The format must be refused or hold; every timestamp it shows must
// fit its display length; the text must be read or refused without running
// off its end. The same bytes are also read as a filter's stream form.
#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqTimestampFilter.h"
#include "tests/support/MemoryStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Show(const KqTimestampFilter &filter, const char *digits)
{
    KqTimestamp timestamp;
    timestamp.SetString(digits);
    // Exactly the room the filter asks for, so that the sanitizer sees any
    // byte written past it.
    std::vector<char> buffer(filter.GetDisplayLength() + 1u);
    filter.FilterTimestamp(buffer.data(), filter.GetDisplayLength(), timestamp);
    if (std::strlen(buffer.data()) > filter.GetDisplayLength())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t newline = input.find('\n');
    std::string format = input.substr(0, newline);
    std::string text = newline == std::string::npos ? "" : input.substr(newline + 1);
    format.resize(std::strlen(format.c_str()));

    try {
        KqTimestampFilter filter(format.c_str());
        for (const char *digits : {"00010101000000000", "99991231235959999", "00000000000000000",
                                   "20000229120000000", "99999999999999999"})
            Show(filter, digits);
        KqTimestamp timestamp;
        filter.UnfilterTimestamp(timestamp, text.c_str());
    } catch (KqException &) {
    }

    try {
        MemoryStream stream(std::vector<unsigned char>(data, data + size));
        KqTimestampFilter filter;
        filter.Read(stream, KqGlobalNullProgress);
        Show(filter, "20010704130509012");
    } catch (KqException &) {
    }
    return 0;
}
