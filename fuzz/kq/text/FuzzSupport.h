// What the text-file fuzz targets share: a directory of this process's own,
// made once and removed at exit, and a two-field structure file in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzztext {

class ScratchDirectory
{
public:
    explicit ScratchDirectory(const char *prefix)
        : m_path(std::filesystem::temp_directory_path() /
                 (std::string(prefix) + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDirectory() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string &name) const { return (m_path / name).string(); }

    void Write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path m_path;
};

// Code (3) and Name (7): record length 10.
constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=Code\r\nType=A\r\nLength=3\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=7\r\nByteOffset=3\r\n";

} // namespace fuzztext
