// Scratch files for tests: a private directory that disappears with the
// fixture, and whole-file reads and writes that bypass the library, so that
// a test shows exactly the bytes a file holds.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

class ScratchDir
{
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "perlix-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }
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
