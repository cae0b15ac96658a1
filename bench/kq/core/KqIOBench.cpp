// The buffered file against plain read and write calls, sequentially and at
// random places, over a 128 MB file that lives in a temporary directory for
// the run. Two groups: the callers' own calls of one record each (the
// buffered file against the C library's buffered stream, and against the
// same calls made straight to the system), and calls that each move a whole
// buffer (what the buffered file costs over the system when nothing is left
// for its buffer to save).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "kq/core/KqIO.h"
#include "tests/support/ScratchDir.h"

namespace {

// Times KqIO against POSIX and stdio calls on the same files. BenchFile makes the data file on
// first use; the reads and the random writes work on it, while the sequential writes go to a
// second file that they make anew each pass. The random benchmarks share one fixed list of
// offsets, so they visit the same places in the same order. The registrations at the end hand each
// benchmark two buffer sizes through range(0).
constexpr int64_t kFileSize = 128LL * 1024 * 1024;
// The file is not a whole number of records: 134217728 bytes hold 1342177 of them and leave 28
// bytes over, which the record loops below use as their end or leave unwritten.
constexpr uint32_t kRecord = 100; // the size of one record read or written by a caller
constexpr int kRandomAccesses = 20000;

// The scratch file, made once and removed when the program ends.
class BenchFile
{
public:
    // The file is made by the first call, not at program start. The benchmarks call this ahead of
    // their timed loops, so that writing 128 MB is not charged to whichever of them runs first.
    static BenchFile &Get()
    {
        static BenchFile file;
        return file;
    }
    const std::string &Path() const { return m_path; }
    const std::string &Scratch() const { return m_scratch; }

private:
    BenchFile()
    {
        m_path = m_dir / "data.bin";
        m_scratch = m_dir / "scratch.bin";
        // A failed open is caught by the first write, which then returns -1 and ends the program.
        int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char> block(1 << 20);
        // 13 is odd, so the values repeat every 256 bytes; a block is a multiple of 256 long, and
        // the pattern runs on unbroken from one block to the next.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 13);
        // 128 blocks of 1 MiB give exactly kFileSize. A block size that does not divide it would
        // make the file longer than the offsets and byte counts below assume.
        for (int64_t done = 0; done < kFileSize; done += static_cast<int64_t>(block.size()))
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                std::abort();
        ::close(fd);
    }
    // Set up by its initializer before the constructor's body runs, which builds both paths from
    // it.
    ScratchDir m_dir{"kqio-bench"};
    std::string m_path, m_scratch;
};

std::vector<int64_t> RandomOffsets()
{
    std::mt19937_64 random(42);
    // Both bounds are included. The highest offset, 134217628, leaves exactly 100 bytes, so a
    // record at any offset lies wholly inside the file, and a random write never lengthens it.
    std::uniform_int_distribution<int64_t> pick(0, kFileSize - kRecord);
    std::vector<int64_t> offsets(kRandomAccesses);
    for (int64_t &offset : offsets)
        offset = pick(random);
    return offsets;
}

// range(0): the buffer size, for the file's buffer and the plain calls alike.

void BM_SequentialRead_KqIO(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Path();
    char record[kRecord];
    for (auto _ : state) {
        // Opened anew in each pass, so that every pass starts at the first byte; the plain
        // versions do the same, and opening is timed on both sides.
        KqIO file(path.c_str(), KQIO_READ);
        file.SetBufferSize(static_cast<int32_t>(state.range(0)));
        // Any count but 100 ends the pass. After 1342177 whole records only 28 bytes are left, so
        // the last call falls short.
        while (file.Read(record, kRecord, false) == kRecord)
            benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_SequentialRead_PlainWholeBuffer(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Path();
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        // A short read at the end of the file still counts as a turn; the loop stops at the read
        // after it, which returns 0.
        while (::read(fd, buffer.data(), buffer.size()) > 0)
            benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The same record-sized calls as the buffered file's callers make.
void BM_SequentialRead_PlainRecords(benchmark::State &state)
{
    // range(0) is not used here, so the rows for the two buffer sizes time the same work.
    const auto &path = BenchFile::Get().Path();
    char record[kRecord];
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        while (::read(fd, record, kRecord) == kRecord)
            benchmark::DoNotOptimize(record);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The same record-sized calls through the C library's buffered stream, its
// buffer as large as the buffered file's: a plain buffered read.
void BM_SequentialRead_PlainBuffered(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Path();
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    char record[kRecord];
    for (auto _ : state) {
        std::FILE *in = std::fopen(path.c_str(), "rb");
        // setvbuf must come before the first read on the stream. The buffer is declared outside
        // the loop because it has to outlive fclose.
        std::setvbuf(in, buffer.data(), _IOFBF, buffer.size());
        while (std::fread(record, 1, kRecord, in) == kRecord)
            benchmark::DoNotOptimize(record);
        std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The buffered file asked for a whole buffer per call.
void BM_SequentialRead_KqIOWholeBuffer(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Path();
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    const auto size = static_cast<uint32_t>(buffer.size());
    for (auto _ : state) {
        KqIO file(path.c_str(), KQIO_READ);
        file.SetBufferSize(static_cast<int32_t>(state.range(0)));
        // The file is no multiple of either buffer size, so the shorter tail ends the loop: at
        // 8000 bytes, 16777 full buffers leave 1728.
        while (file.Read(buffer.data(), size, false) == size)
            benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_SequentialWrite_KqIO(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Scratch();
    char record[kRecord] = {};
    for (auto _ : state) {
        KqIO file(path.c_str(), KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
        file.SetBufferSize(static_cast<int32_t>(state.range(0)));
        // Only whole records are written: the loop stops at 134217700 bytes, since a further
        // record would pass kFileSize. The byte count below is rounded down in the same way.
        for (int64_t done = 0; done + kRecord <= kFileSize; done += kRecord)
            file.Write(record, kRecord);
        // Closing is part of the timed pass, as close and fclose are in the plain versions.
        file.Close();
    }
    state.SetBytesProcessed(state.iterations() * (kFileSize / kRecord * kRecord));
}

void BM_SequentialWrite_PlainWholeBuffer(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Scratch();
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // O_TRUNC empties what the pass before left, so each pass extends a new file and does not
        // overwrite old bytes.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int64_t done = 0; done < kFileSize; done += static_cast<int64_t>(buffer.size())) {
            // The last piece is cut to what is left, so the file ends at exactly kFileSize. With
            // 1024000 bytes, 131 full writes leave 73728 for the last one.
            size_t n = static_cast<size_t>(
                std::min<int64_t>(static_cast<int64_t>(buffer.size()), kFileSize - done));
            // SkipWithError marks the run as failed but does not leave this inner loop, which goes
            // on to its end.
            if (::write(fd, buffer.data(), n) != static_cast<ssize_t>(n))
                state.SkipWithError("write failed");
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_SequentialWrite_PlainRecords(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Scratch();
    char record[kRecord] = {};
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int64_t done = 0; done + kRecord <= kFileSize; done += kRecord)
            if (::write(fd, record, kRecord) != static_cast<ssize_t>(kRecord))
                state.SkipWithError("write failed");
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * (kFileSize / kRecord * kRecord));
}

void BM_SequentialWrite_PlainBuffered(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Scratch();
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    char record[kRecord] = {};
    for (auto _ : state) {
        std::FILE *out = std::fopen(path.c_str(), "wb");
        std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
        for (int64_t done = 0; done + kRecord <= kFileSize; done += kRecord)
            if (std::fwrite(record, 1, kRecord, out) != kRecord)
                state.SkipWithError("write failed");
        // fclose writes out what the stream's buffer still holds, so it has to stay inside the
        // timed pass for all the bytes to be counted.
        std::fclose(out);
    }
    state.SetBytesProcessed(state.iterations() * (kFileSize / kRecord * kRecord));
}

void BM_SequentialWrite_KqIOWholeBuffer(benchmark::State &state)
{
    const auto &path = BenchFile::Get().Scratch();
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        KqIO file(path.c_str(), KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
        file.SetBufferSize(static_cast<int32_t>(state.range(0)));
        for (int64_t done = 0; done < kFileSize; done += static_cast<int64_t>(buffer.size())) {
            // Cut at the end as in the plain version, so that both sides write the same pieces and
            // the same total.
            auto n = static_cast<uint32_t>(
                std::min<int64_t>(static_cast<int64_t>(buffer.size()), kFileSize - done));
            file.Write(buffer.data(), n);
        }
        file.Close();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_RandomRead_KqIO(benchmark::State &state)
{
    const auto offsets = RandomOffsets();
    // Opened once for all passes, unlike in the sequential benchmarks, so neither opening nor
    // setting the buffer size is timed.
    KqIO file(BenchFile::Get().Path().c_str(), KQIO_READ);
    file.SetBufferSize(static_cast<int32_t>(state.range(0)));
    char record[kRecord];
    for (auto _ : state) {
        for (int64_t offset : offsets) {
            file.Seek64Absolute(offset);
            file.Read(record, kRecord, true);
            benchmark::DoNotOptimize(record);
        }
    }
    // One iteration is 20000 accesses. Counting accesses and not bytes lets the rates be compared
    // even where a call moves a whole buffer.
    state.SetItemsProcessed(state.iterations() * kRandomAccesses);
}

void BM_RandomRead_KqIOReadFrom(benchmark::State &state)
{
    const auto offsets = RandomOffsets();
    KqIO file(BenchFile::Get().Path().c_str(), KQIO_READ);
    file.SetBufferSize(static_cast<int32_t>(state.range(0)));
    char record[kRecord];
    for (auto _ : state) {
        for (int64_t offset : offsets) {
            // Gives the place and the read in one call, over the same offsets as the seek and read
            // pair above, so the two rows compare the two ways of calling.
            file.ReadFrom(offset, record, kRecord, true);
            benchmark::DoNotOptimize(record);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRandomAccesses);
}

void BM_RandomRead_PlainWholeBuffer(benchmark::State &state)
{
    const auto offsets = RandomOffsets();
    int fd = ::open(BenchFile::Get().Path().c_str(), O_RDONLY);
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (int64_t offset : offsets) {
            ::lseek(fd, offset, SEEK_SET);
            // The count is not compared with the buffer's size, because near the end a read
            // rightly gives less: at offset 134217628 only 100 bytes are left.
            benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kRandomAccesses);
}

void BM_RandomRead_PlainRecords(benchmark::State &state)
{
    const auto offsets = RandomOffsets();
    int fd = ::open(BenchFile::Get().Path().c_str(), O_RDONLY);
    char record[kRecord];
    for (auto _ : state) {
        for (int64_t offset : offsets) {
            ::lseek(fd, offset, SEEK_SET);
            benchmark::DoNotOptimize(::read(fd, record, kRecord));
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kRandomAccesses);
}

void BM_RandomRead_KqIOWholeBuffer(benchmark::State &state)
{
    const auto offsets = RandomOffsets();
    KqIO file(BenchFile::Get().Path().c_str(), KQIO_READ);
    file.SetBufferSize(static_cast<int32_t>(state.range(0)));
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (int64_t offset : offsets) {
            file.Seek64Absolute(offset);
            benchmark::DoNotOptimize(
                file.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), false));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRandomAccesses);
}

void BM_RandomWrite_KqIO(benchmark::State &state)
{
    const auto offsets = RandomOffsets();
    // This changes the shared data file itself. Zeros replace parts of its pattern, which the
    // readers here never check, and its length stays as it was.
    KqIO file(BenchFile::Get().Path().c_str(), KQIO_READ | KQIO_WRITE);
    file.SetBufferSize(static_cast<int32_t>(state.range(0)));
    char record[kRecord] = {};
    for (auto _ : state) {
        for (int64_t offset : offsets) {
            file.Seek64Absolute(offset);
            file.Write(record, kRecord);
        }
        // Flushed once a pass inside the timing, so that writes still held back are charged to the
        // pass that made them.
        file.Flush();
    }
    state.SetItemsProcessed(state.iterations() * kRandomAccesses);
}

// A window of the buffer's size is read, changed and written back, as a
// buffered writer would do by hand.
void BM_RandomWrite_PlainWholeBuffer(benchmark::State &state)
{
    const auto offsets = RandomOffsets();
    int fd = ::open(BenchFile::Get().Path().c_str(), O_RDWR);
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (int64_t offset : offsets) {
            // Near the end n is smaller than the buffer, but an offset always leaves at least 100
            // bytes, so the changed record is covered. Writing back n bytes and not the full
            // buffer keeps the file's length.
            ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
            std::fill(buffer.begin(), buffer.begin() + kRecord, 0);
            if (::pwrite(fd, buffer.data(), static_cast<size_t>(n), offset) != n)
                state.SkipWithError("write failed");
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kRandomAccesses);
}

void BM_RandomWrite_PlainRecords(benchmark::State &state)
{
    const auto offsets = RandomOffsets();
    int fd = ::open(BenchFile::Get().Path().c_str(), O_RDWR);
    char record[kRecord] = {};
    for (auto _ : state) {
        // Each record costs two system calls, a seek and a write, and range(0) plays no part.
        for (int64_t offset : offsets) {
            ::lseek(fd, offset, SEEK_SET);
            if (::write(fd, record, kRecord) != static_cast<ssize_t>(kRecord))
                state.SkipWithError("write failed");
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kRandomAccesses);
}

// Both sizes are whole numbers of records, 80 and 10240. A size added here must not be below
// kRecord, because BM_RandomWrite_PlainWholeBuffer clears that many bytes at the start of its
// buffer.
#define IO_BENCH(name) BENCHMARK(name)->Arg(8000)->Arg(1024000)->Unit(benchmark::kMillisecond)
// Sequential record-sized calls: both sides buffer with a buffer of the same
// size and move the same records (the unbuffered calls beside them show
// what a buffer saves).
IO_BENCH(BM_SequentialRead_KqIO);
IO_BENCH(BM_SequentialRead_PlainBuffered);
IO_BENCH(BM_SequentialRead_PlainRecords);
IO_BENCH(BM_SequentialWrite_KqIO);
IO_BENCH(BM_SequentialWrite_PlainBuffered);
IO_BENCH(BM_SequentialWrite_PlainRecords);
// Random record-sized calls: both sides move one record at each place, the
// plain side with a seek and a read or write call each.
IO_BENCH(BM_RandomRead_KqIO);
IO_BENCH(BM_RandomRead_KqIOReadFrom);
IO_BENCH(BM_RandomRead_PlainRecords);
IO_BENCH(BM_RandomWrite_KqIO);
IO_BENCH(BM_RandomWrite_PlainRecords);
// Whole-buffer calls on both sides.
IO_BENCH(BM_SequentialRead_KqIOWholeBuffer);
IO_BENCH(BM_SequentialRead_PlainWholeBuffer);
IO_BENCH(BM_SequentialWrite_KqIOWholeBuffer);
IO_BENCH(BM_SequentialWrite_PlainWholeBuffer);
IO_BENCH(BM_RandomRead_KqIOWholeBuffer);
IO_BENCH(BM_RandomRead_PlainWholeBuffer);
// Has no KqIO partner in this group; the nearest is BM_RandomWrite_KqIO, which changes the same
// 100 bytes at each place.
IO_BENCH(BM_RandomWrite_PlainWholeBuffer);

} // namespace
