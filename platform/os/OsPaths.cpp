/*
 * Finds the documents folder from the environment, then the user's settings file, then the home
 * directory, stopping at the first that gives a usable answer. The directory helpers build on one
 * stat check, which also decides whether making directories succeeded. Copying fills in absent
 * files one by one and carries on past a file whose copy fails.
 */
#include "platform/os/OsPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

std::string Home()
{
    const char *home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// "XDG_DOCUMENTS_DIR" of user-dirs.dirs: a quoted path that may begin with
// "$HOME".
std::string FromUserDirs()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset.
    const std::string dir = config != nullptr && config[0] == '/' ? config : Home() + "/.config";
    std::ifstream in(dir + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With HOME as /home/u, "$HOME/Docs" becomes /home/u/Docs; a value still not absolute is
        // passed over and the reading goes on.
        if (value.compare(0, 5, "$HOME") == 0)
            value = Home() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return "";
}

} // namespace

std::string DocumentsDirectory()
{
    const char *env = std::getenv("XDG_DOCUMENTS_DIR");
    if (env != nullptr && env[0] == '/')
        return WithSlash(env);
    const std::string fromFile = FromUserDirs();
    if (!fromFile.empty())
        return WithSlash(fromFile);
    if (Home().empty())
        return "";
    return WithSlash(Home() + "/Documents");
}

bool DirectoryExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DirectoryWritable(const std::string &path)
{
    return DirectoryExists(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool MakeDirectories(const std::string &path)
{
    std::error_code error;
    // The error is dropped because only the final state counts: a directory another process made
    // meanwhile is a success.
    std::filesystem::create_directories(path, error);
    return DirectoryExists(path);
}

bool CopyMissingFiles(const std::string &fromDirectory, const std::string &toDirectory)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator files(fromDirectory, error);
    if (error)
        return false;
    bool whole = true;
    for (const fs::directory_entry &file : files) {
        if (!file.is_regular_file(error))
            continue;
        const fs::path target = fs::path(toDirectory) / file.path().filename();
        if (fs::exists(target, error))
            continue;
        fs::path temporary = target;
        temporary += ".part";
        // copy_file refuses an existing target, so a .part left by an interrupted copy must go
        // first.
        fs::remove(temporary, error);
        fs::copy_file(file.path(), temporary, error);
        if (!error)
            fs::rename(temporary, target, error);
        // Set by a failure of either the copy or the rename, since a successful copy clears the
        // code.
        if (error) {
            fs::remove(temporary, error);
            whole = false;
        }
    }
    return whole;
}

} // namespace os
