// Scratch directory for the format dictionary tests: dictionaries are
// written as plain text, so that each test shows the file it reads.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class FormatScratchDir {
public:
    FormatScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kqfmt-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~FormatScratchDir() { std::filesystem::remove_all(m_path); }
    FormatScratchDir(const FormatScratchDir &) = delete;
    FormatScratchDir &operator=(const FormatScratchDir &) = delete;

    // Writes the text as the file of that name and returns its path.
    std::string Write(const std::string &name, const std::string &text) const
    {
        std::string path = (m_path / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    std::string operator/(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
