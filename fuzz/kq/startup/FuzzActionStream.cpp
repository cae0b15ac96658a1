// Untrusted bytes as a record action read back from a transaction log,
// against a file whose fields have every field type. An action that is
// accepted must write itself, read back and write the same bytes again.
#include "tests/support/MemoryStream.h"

#include "kq/core/KqIOInterface.h"
#include "kq/file/KqRecordAction.h"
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

// One field of each type the serial form knows; the blob field needs the
// blob store, which the file makes when it opens.
constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=13\r\nRecordLength=113\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=A\r\nType=A\r\nLength=6\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=Y\r\nType=Y\r\nLength=4\r\nByteOffset=6\r\n"
    "[Field3]\r\nFieldName=I\r\nType=I\r\nLength=8\r\nByteOffset=10\r\n"
    "[Field4]\r\nFieldName=S\r\nType=S\r\nLength=6\r\nByteOffset=18\r\n"
    "[Field5]\r\nFieldName=U\r\nType=U\r\nLength=6\r\nByteOffset=24\r\n"
    "[Field6]\r\nFieldName=W\r\nType=W\r\nLength=10\r\nByteOffset=30\r\n"
    "[Field7]\r\nFieldName=N\r\nType=N\r\nLength=12\r\nByteOffset=40\r\nPrecision=2\r\n"
    "[Field8]\r\nFieldName=C\r\nType=$\r\nLength=12\r\nByteOffset=52\r\nPrecision=2\r\n"
    "[Field9]\r\nFieldName=D\r\nType=D\r\nLength=8\r\nByteOffset=64\r\n"
    "[Field10]\r\nFieldName=T\r\nType=T\r\nLength=9\r\nByteOffset=72\r\n"
    "[Field11]\r\nFieldName=TS\r\nType=@\r\nLength=17\r\nByteOffset=81\r\n"
    "[Field12]\r\nFieldName=L\r\nType=L\r\nLength=1\r\nByteOffset=98\r\n"
    "[Field13]\r\nFieldName=B\r\nType=B\r\nLength=14\r\nByteOffset=99\r\n";

class Fixture
{
public:
    Fixture()
        : m_directory(std::filesystem::temp_directory_path() /
                      ("fuzz-action-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_directory);
        std::ofstream(m_directory / "all.kqs", std::ios::binary) << kStructure;
        std::ofstream(m_directory / "all.txd", std::ios::binary);
        KqStartUp();
        m_file = std::make_unique<TXDFile>((m_directory / "all.txd").c_str(),
                                           KQIO_READ | KQIO_WRITE | KQIO_CREATE);
    }
    ~Fixture()
    {
        m_file.reset();
        std::filesystem::remove_all(m_directory);
    }
    TXDFile &File() { return *m_file; }

private:
    std::filesystem::path m_directory;
    std::unique_ptr<TXDFile> m_file;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    MemoryStream stream(std::vector<unsigned char>(data, data + size));
    std::unique_ptr<KqRecordAction> action;
    try {
        action.reset(KqRecordAction::Read(fixture.File(), stream));
    } catch (KqException &) {
        return 0;
    }
    try {
        MemoryStream first;
        action->Write(first);
        first.Rewind();
        std::unique_ptr<KqRecordAction> back(KqRecordAction::Read(fixture.File(), first));
        MemoryStream second;
        back->Write(second);
        if (second.Bytes() != first.Bytes())
            __builtin_trap();
    } catch (KqException &) {
        // Values a record took must write and read back.
        __builtin_trap();
    }
    return 0;
}
