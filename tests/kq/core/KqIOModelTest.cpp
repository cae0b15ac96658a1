#include "kq/core/KqIO.h"

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "kq/core/KqException.h"
#include "tests/kq/core/IOTestFiles.h"

namespace {

// Random runs of every operation of the buffered file against a plain
// string that stands for the file. The sizes stay near the buffer's, so
// that the runs keep crossing window boundaries, file ends and dirty
// windows.
class Runner
{
public:
    Runner(const std::string &path, unsigned seed) : m_path(path), m_random(seed) {}

    void Run(int steps)
    {
        m_bytes = Pattern(Below(30000), m_seed++);
        WriteWholeFile(m_path, m_bytes);
        KqIO file(m_path.c_str(), KQIO_READ | KQIO_WRITE);
        for (int i = 0; i < steps && !::testing::Test::HasFailure(); ++i) {
            try {
                Step(file);
            } catch (KqException &error) {
                FAIL() << error.GetMessage() << " after" << m_log;
            }
            ASSERT_EQ(file.Tell64(), m_position) << m_log;
        }
        file.Close();
        EXPECT_EQ(ReadWholeFile(m_path), m_bytes) << m_log;
    }

private:
    long long Below(long long n)
    {
        return std::uniform_int_distribution<long long>(0, n - 1)(m_random);
    }
    long long Size() const { return static_cast<long long>(m_bytes.size()); }

    // A length that often lands on or next to the buffer's size.
    long long Length()
    {
        switch (Below(4)) {
        case 0:
            return Below(20);
        case 1:
            return 7990 + Below(20);
        default:
            return Below(20000);
        }
    }
    // A place in or just past the file.
    long long Place() { return Below(Size() + 9000); }

    std::string Put(long long at, long long n)
    {
        std::string data = Pattern(static_cast<size_t>(n), m_seed++);
        // Writing nothing does not move the end, even past it.
        if (n == 0)
            return data;
        if (at + n > Size())
            m_bytes.resize(static_cast<size_t>(at + n), '\0');
        m_bytes.replace(static_cast<size_t>(at), static_cast<size_t>(n), data);
        return data;
    }
    std::string Get(long long at, long long n) const
    {
        return at >= Size() ? std::string()
                            : m_bytes.substr(static_cast<size_t>(at), static_cast<size_t>(n));
    }

    void Step(KqIO &file)
    {
        switch (Below(11)) {
        case 0:
        case 1: {
            long long n = Length();
            m_log += " W" + std::to_string(n);
            std::string data = Put(m_position, n);
            file.Write(data.data(), static_cast<uint32_t>(n));
            m_position += n;
            break;
        }
        case 2:
        case 3: {
            long long n = Length();
            m_log += " R" + std::to_string(n);
            std::string got(static_cast<size_t>(n), '\0');
            got.resize(file.Read(got.data(), static_cast<uint32_t>(n), false));
            std::string expected = Get(m_position, n);
            ASSERT_EQ(got, expected) << m_log;
            m_position += static_cast<long long>(expected.size());
            break;
        }
        case 4: {
            m_position = Place();
            m_log += " S" + std::to_string(m_position);
            file.Seek64Absolute(m_position);
            break;
        }
        case 5: {
            long long distance = Below(2 * m_position + 20) - m_position;
            m_log += " C" + std::to_string(distance);
            m_position += distance;
            ASSERT_EQ(file.Seek64FromCurrent(distance), m_position);
            break;
        }
        case 6: {
            long long distance = Below(Size() + 100) - Size();
            m_log += " E" + std::to_string(distance);
            m_position = Size() + distance;
            ASSERT_EQ(file.Seek64FromEnd(distance), m_position);
            break;
        }
        case 7: {
            long long count = Below(Size() + 1);
            if (Below(5) == 0)
                count = 0;
            m_log += " T" + std::to_string(count);
            file.Truncate64(count);
            m_bytes.resize(count == 0 ? 0 : m_bytes.size() - static_cast<size_t>(count));
            m_position = 0;
            break;
        }
        case 8: {
            // Positioned writes stay within the file or just past its end
            // on disk, where the file's size already holds them.
            long long at = Below(Size() + 1), n = Length();
            m_log += " WT" + std::to_string(at) + "," + std::to_string(n);
            std::string data = Put(at, n);
            file.WriteTo(at, data.data(), static_cast<uint32_t>(n));
            break;
        }
        case 9: {
            long long at = Below(Size() + 100), n = Length();
            m_log += " RF" + std::to_string(at) + "," + std::to_string(n);
            std::string got(static_cast<size_t>(n), '\0');
            got.resize(file.ReadFrom(at, got.data(), static_cast<uint32_t>(n), false));
            // Bytes of a dirty window beyond the end on disk may leave a gap
            // that the file does not hold yet: a positioned read may stop
            // there, but never short of the size on disk.
            std::string expected = Get(at, n);
            long long held = std::clamp<long long>(file.GetFileSize64() - at, 0, n);
            ASSERT_GE(static_cast<long long>(got.size()), std::min<long long>(held, Size() - at))
                << m_log;
            ASSERT_EQ(got, expected.substr(0, got.size())) << m_log;
            break;
        }
        case 10: {
            switch (Below(3)) {
            case 0:
                m_log += " F";
                file.Flush();
                ASSERT_EQ(ReadWholeFile(m_path), m_bytes) << m_log;
                ASSERT_EQ(file.GetFileSize64(), Size()) << m_log;
                break;
            case 1: {
                int32_t size = static_cast<int32_t>(8000 + Below(12000));
                m_log += " B" + std::to_string(size);
                file.SetBufferSize(size);
                break;
            }
            default:
                m_log += " X";
                file.Flush();
                ASSERT_EQ(file.GetIsEOF(), m_position >= Size()) << m_log;
                break;
            }
            break;
        }
        }
    }

    std::string m_path;
    std::mt19937 m_random;
    std::string m_bytes;
    long long m_position = 0;
    unsigned m_seed = 1;
    std::string m_log;
};

TEST(KqIOModel, RandomRunsMatchAPlainByteString)
{
    ScratchDir dir;
    for (unsigned seed = 1; seed <= 300 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Runner(dir / "model.dat", seed).Run(60);
    }
}

} // namespace
