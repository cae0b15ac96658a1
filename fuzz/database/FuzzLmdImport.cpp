// Imports untrusted bytes as the rest of one database export record (what
// follows the database's name and type). An import either adds exactly one
// database or changes no file at all.
#include "database/DbMgr.h"
#include "kq/core/KqIO.h"

#include "FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzScratch scratch("fuzz-lmd-");
    std::string descriptor = "[Database1]\r\nName=a\r\n\r\n";
    scratch.Write("user.des", descriptor);
    std::string record =
        scratch.Write("in.lmd", std::string(reinterpret_cast<const char *>(data), size));
    DbMgr manager;
    manager.SetDbDir(1, scratch.Dir().c_str());
    bool imported = false;
    try {
        KqIO file(record.c_str(), KQIO_READ);
        manager.ImportDB(record.c_str(), file, 1, "Fuzzed");
        imported = true;
    } catch (const KqException &) {
    }
    if (imported) {
        if (manager.GetNumDatabases(1) != 2)
            std::abort();
        manager.RefreshGlobalDes(1);
    } else if (manager.GetNumDatabases(1) != 1 || scratch.Read("user.des") != descriptor ||
               scratch.Count() != 2) {
        std::abort();
    }
    return 0;
}
