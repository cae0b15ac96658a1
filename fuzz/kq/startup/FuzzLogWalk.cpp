// Untrusted bytes as the transaction log of a data file: a new transaction
// is placed among those the log lists, then found, and its status and
// actions read. A damaged log, a list whose links close a cycle included,
// must be refused rather than walked for ever or read out of bounds.
#include "kq/core/KqException.h"
#include "kq/core/KqIOInterface.h"
#include "kq/file/KqRecordAction.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqFileTransactionStatus.h"
#include "kq/index/KqRecordActionListWrapper.h"
#include "kq/startup/KqStartUp.h"
#include "kq/text/TXDFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class Fixture
{
public:
    Fixture()
        : m_directory(std::filesystem::temp_directory_path() /
                      ("fuzz-log-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_directory);
        std::ofstream(m_directory / "data.kqs", std::ios::binary)
            << "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=8\r\nUse CR=Y\r\nUse LF=Y\r\n"
               "[Field1]\r\nFieldName=Id\r\nType=I\r\nLength=3\r\nByteOffset=0\r\n"
               "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=5\r\nByteOffset=3\r\n";
        std::ofstream(m_directory / "data.txd", std::ios::binary) << "1  ann  \r\n";
        KqStartUp();
    }
    ~Fixture() { std::filesystem::remove_all(m_directory); }
    std::filesystem::path Log() const { return m_directory / "data.klg"; }
    std::string Data() const { return (m_directory / "data.txd").string(); }

private:
    std::filesystem::path m_directory;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    // An empty log is made afresh by the file; the damage lies in the rest.
    if (size == 0)
        return 0;
    {
        std::ofstream log(fixture.Log(), std::ios::binary | std::ios::trunc);
        log.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    try {
        TXDFile file(fixture.Data().c_str(), KQIO_READ | KQIO_WRITE);
        KqFileTransactionLog &log = *file.GetTransactionLog();
        KqTimestamp id = log.CreateTransaction(1, "fuzz");
        if (log.GetStatus(id).GetState() != 'K')
            __builtin_trap();
        for (nativeint node : log.GetActionNodes(log.FindTransaction(id))) {
            KqRecordActionListWrapper action(file);
            log.ReadAction(node, action);
        }
    } catch (KqException &) {
    }
    return 0;
}
