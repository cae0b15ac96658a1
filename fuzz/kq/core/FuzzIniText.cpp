// Reads untrusted text as an ini file, asks every key for every typed
// reading, and writes the file back. Once written, the file must keep its
// sections and keys through further rounds; only values may still lose a
// pair of quotes or the control characters that a pair uncovers.
#include "kq/core/KqIniFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kOpenFlags = KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE;

// A directory of this process's own for one input, removed when it is done.
class ScratchDirectory
{
public:
    ScratchDirectory()
        : m_path(std::filesystem::temp_directory_path() /
                 ("fuzz-ini-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDirectory() { std::filesystem::remove_all(m_path); }
    std::string File(const char *name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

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
    ScratchDirectory directory;
    std::string path = directory.File("fuzz.ini");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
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
