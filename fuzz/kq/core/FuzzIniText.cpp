// Reads untrusted text as an ini file, asks every key for every typed
// reading, and writes the file back. Once written, the file must keep its
// sections and keys through further rounds; only values may still lose a
// pair of quotes or the control characters that a pair uncovers.
#include "kq/core/KqIniFile.h"
#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr int kOpenFlags = KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE;

// The section names and the keys of each, one per line.
std::string Shape(const std::string &path)
{
    KqIniFile ini(path.c_str(), true, false, kOpenFlags);
    std::string shape;
    for (int32_t i = 0; i < ini.GetNumSections(); ++i) {
        KqIniSection *section = ini.GetSection(i);
        shape += section->GetName();
        shape += '\n';
        for (int32_t j = 0; j < section->GetNumLines(); ++j) {
            shape += section->GetLine(j)->GetKey();
            shape += '\n';
        }
    }
    return shape;
}

void ReadAndRewrite(const std::string &path)
{
    KqIniFile ini(path.c_str(), true, false, kOpenFlags);
    for (int32_t i = 0; i < ini.GetNumSections(); ++i) {
        KqIniSection *section = ini.GetSection(i);
        for (int32_t j = 0; j < section->GetNumLines(); ++j) {
            const char *key = section->GetLine(j)->GetKey();
            section->GetBool(key, false);
            section->GetInt(key, 0);
            unsigned char buffer[8];
            try {
                section->GetBinaryString(key, buffer, sizeof buffer, 0);
            } catch (KqException &) {
                // Most values are not hexadecimal.
            }
        }
    }
    ini.Write(true, kOpenFlags);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A directory of its own for each input.
    const ScratchDir directory("fuzz-ini");
    const std::string path =
        directory.Write("fuzz.ini", std::string(reinterpret_cast<const char *>(data), size));
    try {
        ReadAndRewrite(path);
    } catch (KqException &) {
        return 0; // a line end the reader refuses
    }
    std::string first = Shape(path);
    ReadAndRewrite(path);
    if (Shape(path) != first)
        __builtin_trap();
    return 0;
}
