// Opening and closing a small fixed-column text file for reading and for
// writing in a folder that holds it alone, beside the same open in a folder
// with 10,000 other files: an open looks for its family's own work files by
// name, so the two sides should cost the same.
#include "kq/text/TXDFile.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=Age\r\nType=I\r\nLength=3\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=Label\r\nType=A\r\nLength=7\r\nByteOffset=3\r\n";

// A folder with the file and `others` other files, made once per size.
class Folder
{
public:
    explicit Folder(int others)
    {
        m_directory.Write("rates.kqs", kStructure);
        std::string lines;
        for (int i = 0; i < 20; ++i)
            lines += std::to_string(100 + i) + "cohort \r\n";
        m_directory.Write("rates.txd", lines);
        for (int i = 0; i < others; ++i)
            m_directory.Write("other" + std::to_string(i) + ".txt", "");
        m_path = m_directory / "rates.txd";
    }
    const char *Path() const { return m_path.c_str(); }

private:
    ScratchDir m_directory;
    std::string m_path;
};

const Folder &FolderWith(int others)
{
    static Folder alone(0);
    static Folder crowded(10000);
    return others == 0 ? alone : crowded;
}

void Open(benchmark::State &state, int flags)
{
    const Folder &folder = FolderWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TXDFile file(folder.Path(), flags);
        benchmark::DoNotOptimize(file.GetNumRecords());
        file.Close();
    }
}

void BM_TXDOpenForReading(benchmark::State &state) { Open(state, KQIO_READ); }
BENCHMARK(BM_TXDOpenForReading)->ArgName("others")->Arg(0)->Arg(10000);

void BM_TXDOpenForWriting(benchmark::State &state) { Open(state, KQIO_READ | KQIO_WRITE); }
BENCHMARK(BM_TXDOpenForWriting)->ArgName("others")->Arg(0)->Arg(10000);

} // namespace
