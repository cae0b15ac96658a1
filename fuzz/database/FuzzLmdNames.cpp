// Imports crafted database export records into a folder tree that holds
// other databases' files, and checks that no file outside the import's own
// is changed or removed: not by the import, not by the clean-up of a failed
// one, and not when the imported database is deleted with its files. The
// input is a kind (its first byte) and the record's lines, each ended by a
// NUL, so that names with separators, "..", absolute paths and values with
// line breaks are all a few bytes away from a valid record.
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "kq/core/KqIO.h"

#include "FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

Files Snapshot(const std::string &root)
{
    Files files;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".lock")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

std::string Counted(const std::string &text)
{
    uint32_t length = static_cast<uint32_t>(text.size() + 1);
    return std::string(reinterpret_cast<const char *>(&length), 4) + text + std::string(1, '\0');
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int16_t type = data[0] % 2 == 0 ? 1 : 2;
    std::string record;
    std::string line;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\0') {
            record += Counted(line);
            line.clear();
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    record += std::string("END_DATABASE\0", 13);

    FuzzScratch scratch("fuzz-lmd-names-");
    const std::string root = scratch.Dir();
    for (const char *kind : {"p", "u", "s"})
        fs::create_directories(root + kind);
    scratch.Write("p/protected.des", "[Database1]\r\nName=P\r\nNumberOfCovars=1\r\n"
                                     "CohortVariable1=Sex\r\nMortalityFile=m.txd\r\n\r\n"
                                     "[Format=D1_Sex]\r\n1=Male\r\n\r\n");
    scratch.Write("p/m.txd", "protected data\r\n");
    scratch.Write("p/m.kqs", "[FileInfo]\r\n");
    scratch.Write("u/user.des", "[Database1]\r\nName=U\r\nMortalityFile=u1.txd\r\n\r\n");
    scratch.Write("u/u1.txd", "user data\r\n");
    scratch.Write("u/u1.kqs", "[FileInfo]\r\n");
    scratch.Write("u/im000.kqs", "a structure whose data file is gone\r\n");
    scratch.Write("s/SA.des", "");
    scratch.Write("outside.txt", "not a database file\r\n");
    std::string path = scratch.Write("in.lmd", record);

    DbMgr manager;
    manager.SetDbDir(0, (root + "p/").c_str());
    manager.SetDbDir(1, (root + "u/").c_str());
    manager.SetDbDir(2, (root + "s/").c_str());
    const std::string descriptor = type == 1 ? "u/user.des" : "s/SA.des";
    const int16_t before = manager.GetNumDatabases(type);
    Files old = Snapshot(root);
    bool imported = false;
    try {
        KqIO file(path.c_str(), KQIO_READ);
        manager.ImportDB(path.c_str(), file, type, "Fuzzed");
        imported = true;
    } catch (const KqException &) {
    }
    Files now = Snapshot(root);
    if (!imported) {
        Check(now == old);
        Check(manager.GetNumDatabases(type) == before);
        return 0;
    }
    Check(manager.GetNumDatabases(type) == before + 1);
    for (const auto &[name, bytes] : old) {
        if (name != descriptor) {
            Check(now.count(name) == 1 && now[name] == bytes);
        }
    }
    // Deleting the database with its files takes only what the import
    // wrote.
    try {
        manager.DeleteDb(true, type, static_cast<int16_t>(before + 1));
    } catch (const KqException &) {
        Check(false);
    }
    now = Snapshot(root);
    now.erase(descriptor);
    old.erase(descriptor);
    Check(now == old);
    manager.RefreshGlobalDes(type);
    Check(manager.GetNumDatabases(type) == before);
    return 0;
}
