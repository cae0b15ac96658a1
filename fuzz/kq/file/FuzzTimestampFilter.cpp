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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A read-only stream over the input bytes.
class InputStream : public KqStreamInterface {
public:
    InputStream(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    KqString &GetFileName(KqString &name) override { return name = "fuzz"; }
    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override
    {
        size_t count = std::min<size_t>(length, m_size - m_position);
        std::memcpy(buffer, m_data + m_position, count);
        m_position += count;
        if (mustRead && count < length)
            KqGenerateException("Short read", "InputStream");
        return static_cast<uint32_t>(count);
    }
    void Write(const void *, uint32_t) override {}

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_position = 0;
};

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
        InputStream stream(data, size);
        KqTimestampFilter filter;
        filter.Read(stream, KqGlobalNullProgress);
        Show(filter, "20010704130509012");
    } catch (KqException &) {
    }
    return 0;
}
