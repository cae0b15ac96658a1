// Scratch files for tests, fuzz targets and benchmarks: a private directory
// that disappears with its owner, and whole-file reads and writes that bypass
// the library, so that a test shows exactly the bytes a file holds. It needs
// nothing but the standard library, so a fuzz target or a benchmark can use
// it as a test does.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class ScratchDir
{
public:
    // A new directory "<prefix>-XXXXXX" in the system's temporary directory;
    // throws std::system_error when it cannot be made.
    explicit ScratchDir(const std::string &prefix = "perlix")
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::filesystem::path &Path() const { return m_path; }
    std::string operator/(const std::string &name) const { return (m_path / name).string(); }

    // Writes the bytes as the file of that name and returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const;

private:
    std::filesystem::path m_path;
};

inline void WriteWholeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ScratchDir::Write(const std::string &name, const std::string &bytes) const
{
    std::string path = *this / name;
    WriteWholeFile(path, bytes);
    return path;
}
