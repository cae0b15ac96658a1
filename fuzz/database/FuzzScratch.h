// A directory of this process's own for one input, removed when it is done.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// The directory's name is the prefix plus the process id, so two live objects with the same prefix
// in one process would share it, and the second would wipe the first's files.
class FuzzScratch
{
public:
    explicit FuzzScratch(const char *prefix)
        : m_path(std::filesystem::temp_directory_path() /
                 (std::string(prefix) + std::to_string(::getpid())))
    {
        // Clears what a process with the same id left behind when it aborted before its destructor
        // ran.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~FuzzScratch() { std::filesystem::remove_all(m_path); }
    std::string Dir() const { return m_path.string() + "/"; }
    std::string Write(const char *name, const std::string &bytes) const
    {
        std::string path = Dir() + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Gives an empty string for a file that can't be opened.
    std::string Read(const char *name) const
    {
        std::ifstream in(Dir() + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The files but the descriptors' lock files, which stay once made.
    size_t Count() const
    {
        size_t count = 0;
        // Looks at the top level only: user.des, in.lmd and one .lock file count as 2.
        for (const auto &entry : std::filesystem::directory_iterator(m_path))
            count += entry.path().extension() != ".lock" ? 1 : 0;
        return count;
    }

private:
    std::filesystem::path m_path;
};
