#include "kq/core/KqSet.h"

#include "kq/core/KqException.h"
#include "kq/core/KqHeader.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kClass[] = "KqSet";

// The zero bytes kept after the bitmap of an expanded set.
constexpr int32_t kSlack = 8;

// The longest run one code covers.
constexpr int kMaxRun = 255;

// The number of set bits of each byte value.
struct BitCounts
{
    unsigned char table[256];
    constexpr BitCounts() : table()
    {
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<unsigned char>((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) +
                                                  ((i >> 3) & 1) + ((i >> 4) & 1) + ((i >> 5) & 1) +
                                                  ((i >> 6) & 1) + ((i >> 7) & 1));
    }
};
constexpr BitCounts kBitCounts;

// The bit of record r (1-based) within its byte.
unsigned char BitOf(int32_t record)
{
    return static_cast<unsigned char>(0x80u >> ((record - 1) % 8));
}

// The bits of the first k records of a byte.
unsigned char LeadingBits(int k) { return static_cast<unsigned char>(0xFF00u >> k); }

uint64_t LoadWord(const unsigned char *p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

void StoreWord(unsigned char *p, uint64_t word) { std::memcpy(p, &word, sizeof word); }

bool IsRunByte(unsigned char byte) { return byte == 0x00 || byte == 0xFF; }

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Whether any of a word's bytes is 0x00 or 0xFF: a word without one is
// eight codes that stand for themselves.
bool HasRunByte(uint64_t word)
{
    return (((word - kOnes) & ~word) | ((~word - kOnes) & word)) & kHighs;
}

// The number of set bits of a word, without a call to the run time's
// routine, which the build's instruction set leaves in place of one
// instruction.
int PopCount(uint64_t word)
{
    word = word - ((word >> 1) & 0x5555555555555555ull);
    word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((word * kOnes) >> 56);
}

int32_t LoadInt32(const unsigned char *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// The stream form's header: the library header (int32 type, int16
// version), then record count, byte count and member count.
constexpr size_t kStoredHeader = 18;

// The selected records of a bitmap of whole words, with the processor's own
// instruction where it has one.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) int64_t CountWordsWithPopcnt(const unsigned char *bits,
                                                               int32_t numBytes)
{
    int64_t count = 0;
    for (int32_t i = 0; i < numBytes; i += 8)
        count += __builtin_popcountll(LoadWord(bits + i));
    return count;
}
#endif

int64_t CountWords(const unsigned char *bits, int32_t numBytes)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool hasPopcnt = __builtin_cpu_supports("popcnt");
    if (hasPopcnt)
        return CountWordsWithPopcnt(bits, numBytes);
#endif
    int64_t count = 0;
    for (int32_t i = 0; i < numBytes; i += 8)
        count += PopCount(LoadWord(bits + i));
    return count;
}

// Codes are taken sixteen at a time when no run byte among them is
// followed by another (a count of 255, or a damaged count of 0), and while
// the bitmap has more bytes left than sixteen codes can stand for, so that a
// block never reaches its last byte. Elsewhere codes are taken one by one.
constexpr int32_t kBlockMargin = 16 * kMaxRun + 32;

#if defined(__SSE2__)
// The bytes of a block that are 0x00 or 0xFF, one bit each. whole tells
// whether the block is whole codes up to its last byte, which may begin a
// run whose count follows the block; no run byte may be followed by another
// (a count of 255, or a damaged count of 0).
unsigned WholeBlockRuns(const unsigned char *code, bool &whole)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(code));
    const __m128i runs = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(runs));
    whole = (mask & (mask << 1)) == 0;
    return mask;
}

// Takes blocks of sixteen codes from at on while the bitmap has more than
// the margin left, adding the bitmap bytes they stand for to covered, and
// answers where it stopped, at the start of a code. A block is taken when
// no run byte in it is followed by another (a count of 255, or a damaged
// count of 0): its counts are the bytes after its run bytes, summed all at
// once. A run begun by a block's last byte has its count at the start of the
// next block.
size_t TakeWholeBlocks(const unsigned char *code, size_t at, size_t codeLimit, int32_t numBytes,
                       int32_t &coveredSoFar)
{
    int32_t covered = coveredSoFar;
    unsigned countFirst = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    while (numBytes - covered > kBlockMargin && at + 16 <= codeLimit) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(code + at));
        const __m128i isRun =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, zero), _mm_cmpeq_epi8(bytes, ones));
        const auto runs = static_cast<unsigned>(_mm_movemask_epi8(isRun));
        if ((runs & ((runs << 1) | countFirst)) != 0)
            break;
        const __m128i counts = _mm_and_si128(bytes, _mm_slli_si128(isRun, 1));
        const __m128i sums = _mm_sad_epu8(counts, zero);
        const int32_t runBytes = _mm_cvtsi128_si32(sums) +
                                 _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)) +
                                 static_cast<int32_t>(countFirst * code[at]);
        const int32_t starts = kBitCounts.table[runs & 0xFF] + kBitCounts.table[runs >> 8];
        covered += 16 - static_cast<int32_t>(countFirst) - 2 * starts +
                   static_cast<int32_t>(runs >> 15) + runBytes;
        countFirst = runs >> 15;
        at += 16;
    }
    // A run begun by the last block taken is taken again from its start.
    coveredSoFar = covered;
    return at - countFirst;
}
#endif

// The run-length code of count bitmap bytes.
std::vector<unsigned char> Encode(const unsigned char *bitmap, int32_t count)
{
    std::vector<unsigned char> code;
    code.reserve(static_cast<size_t>(count) / 4 + 16);
    int32_t i = 0;
    while (i < count) {
        unsigned char byte = bitmap[i];
        code.push_back(byte);
        if (!IsRunByte(byte)) {
            ++i;
            continue;
        }
        int run = 1;
        while (run < kMaxRun && i + run < count && bitmap[i + run] == byte)
            ++run;
        code.push_back(static_cast<unsigned char>(run));
        i += run;
    }
    return code;
}

} // namespace

int32_t KqSet::BytesFor(int32_t numRecords)
{
    return numRecords <= 0 ? 0 : (numRecords - 1) / 8 + 1;
}

KqSet::KqSet(int32_t numRecords, bool all)
    : m_count(0), m_numBytes(0), m_numRecords(0), m_compressed(false)
{
    KqWithCallpath("constructor(long, bool)", kClass, [&] {
        if (numRecords < 0)
            KqGenerateException("Invalid (negative) set size requested.", kClass);
        m_numRecords = numRecords;
        m_numBytes = BytesFor(numRecords);
        m_bytes.ResizeChunk(m_numBytes + kSlack, true, all ? 0xFF : 0x00);
        ClearAfterLastRecord();
        m_count = all ? numRecords : 0;
    });
}

KqSet::KqSet(const KqSet &other)
    : m_count(other.m_count), m_numBytes(other.m_numBytes), m_numRecords(other.m_numRecords),
      m_compressed(other.m_compressed), m_bytes(other.m_bytes)
{
}

KqSet &KqSet::operator=(const KqSet &other)
{
    KqWithCallpath("Copy", kClass, [&] {
        if (this == &other)
            return;
        m_bytes = other.m_bytes;
        m_count = other.m_count;
        m_numBytes = other.m_numBytes;
        m_numRecords = other.m_numRecords;
        m_compressed = other.m_compressed;
    });
    return *this;
}

KqSet::~KqSet() = default;

std::unique_ptr<KqSet> KqSet::Clone() const { return std::make_unique<KqSet>(*this); }

unsigned char *KqSet::Bits() { return reinterpret_cast<unsigned char *>(m_bytes.AsPtr<char>()); }

void KqSet::ClearAfterLastRecord()
{
    // The byte that holds record N + 1 keeps only its first N mod 8 bits;
    // every byte after it, up to the end of the slack, is 0.
    unsigned char *bits = Bits();
    int32_t last = m_numRecords / 8;
    bits[last] &= LeadingBits(m_numRecords % 8);
    std::memset(bits + last + 1, 0, static_cast<size_t>(m_numBytes + kSlack - last - 1));
}

void KqSet::CheckRecord(int32_t record, int32_t highest) const
{
    if (record < 1 || record > highest)
        KqGenerateException("Set record value of %ld not valid for set with %ld records.", kClass,
                            static_cast<long>(record), static_cast<long>(m_numRecords));
}

void KqSet::CheckSameSize(const KqSet &other) const
{
    if (other.m_numRecords != m_numRecords)
        KqGenerateException(
            "The sets are not the same size; this set has %d records and the other set has %d",
            kClass, m_numRecords, other.m_numRecords);
}

bool KqSet::IsSelected(int32_t record) { return (Bits()[(record - 1) / 8] & BitOf(record)) != 0; }

int32_t KqSet::GetCount()
{
    if (m_count == -1) {
        PrivateExpand();
        // Whole words: the slack after the last byte is zero.
        m_count = static_cast<int32_t>(CountWords(Bits(), m_numBytes));
    }
    return m_count;
}

bool KqSet::GetAllRecordsClear()
{
    return KqWithCallpath("GetAllRecordsClear()", kClass, [&] {
        if (m_count != -1)
            return m_count == 0;
        PrivateExpand();
        const unsigned char *bits = Bits();
        for (int32_t i = 0; i < m_numBytes; i += 8)
            if (LoadWord(bits + i) != 0)
                return false;
        m_count = 0;
        return true;
    });
}

void KqSet::SelectRecord(int32_t record, bool on)
{
    KqWithCallpath("SelectRecord()", kClass, [&] {
        CheckRecord(record, m_numRecords);
        PrivateExpand();
        unsigned char &byte = Bits()[(record - 1) / 8];
        bool was = (byte & BitOf(record)) != 0;
        if (was == on)
            return;
        if (on)
            byte |= BitOf(record);
        else
            byte &= static_cast<unsigned char>(~BitOf(record));
        if (m_count != -1)
            m_count += on ? 1 : -1;
    });
}

void KqSet::AllRecords()
{
    KqWithCallpath("AllRecords()", kClass, [&] {
        if (m_compressed) {
            // The old code is not worth decoding: every bit is about to be set.
            m_bytes.Resize(m_numBytes + kSlack);
            m_compressed = false;
        }
        std::memset(Bits(), 0xFF, static_cast<size_t>(m_numBytes + kSlack));
        ClearAfterLastRecord();
        m_count = m_numRecords;
    });
}

void KqSet::ClearAllRecords()
{
    if (m_compressed) {
        m_bytes.Resize(m_numBytes + kSlack);
        m_compressed = false;
    }
    std::memset(Bits(), 0, static_cast<size_t>(m_numBytes + kSlack));
    m_count = 0;
}

void KqSet::Reset(int32_t numRecords, bool all)
{
    KqWithCallpath("Reset()", kClass, [&] {
        if (numRecords < 0)
            KqGenerateException("Invalid (negative) set size requested.", kClass);
        int32_t numBytes = BytesFor(numRecords);
        if (m_bytes.GetSize() < static_cast<uint32_t>(numBytes + kSlack))
            m_bytes.Resize(numBytes + kSlack);
        m_numRecords = numRecords;
        m_numBytes = numBytes;
        m_compressed = false;
        if (all)
            AllRecords();
        else
            ClearAllRecords();
    });
}

void KqSet::Truncate(int32_t numRecords)
{
    KqWithCallpath("Truncate()", kClass, [&] {
        if (numRecords < 0)
            KqGenerateException("Invalid (negative) set size requested.", kClass);
        if (numRecords >= m_numRecords)
            return;
        PrivateExpand();
        int32_t numBytes = BytesFor(numRecords);
        m_bytes.Resize(numBytes + kSlack);
        m_numRecords = numRecords;
        m_numBytes = numBytes;
        ClearAfterLastRecord();
        m_count = -1;
    });
}

void KqSet::AddToSet(int32_t record, bool select)
{
    KqWithCallpath("AddToSet()", kClass, [&] {
        CheckRecord(record, m_numRecords + 1);
        PrivateExpand();
        int32_t numBytes = BytesFor(m_numRecords + 1);
        if (m_bytes.GetSize() < static_cast<uint32_t>(numBytes + kSlack))
            m_bytes.ResizeChunk(numBytes + kSlack, false, 0);
        m_numRecords += 1;
        m_numBytes = numBytes;

        if (record != m_numRecords) {
            // Records from r on move one bit toward the low end; each byte's
            // lowest bit enters the next byte at its top.
            unsigned char *bits = Bits();
            int32_t first = (record - 1) / 8;
            unsigned char keep = LeadingBits((record - 1) % 8);
            unsigned char byte = bits[first];
            unsigned carry = byte & 1u;
            bits[first] = static_cast<unsigned char>((byte & keep) | ((byte & ~keep & 0xFF) >> 1));
            for (int32_t i = first + 1; i < m_numBytes; ++i) {
                unsigned out = bits[i] & 1u;
                bits[i] = static_cast<unsigned char>((bits[i] >> 1) | (carry << 7));
                carry = out;
            }
        }
        if (select)
            SelectRecord(record, true);
    });
}

void KqSet::DeleteFromSet(int32_t record)
{
    KqWithCallpath("DeleteFromSet()", kClass, [&] {
        CheckRecord(record, m_numRecords);
        PrivateExpand();
        bool was = IsSelected(record);

        // Records after r move one bit toward the top; each byte takes the
        // next byte's top bit into its lowest. The slack after the bitmap
        // is 0, so the last byte takes a 0.
        unsigned char *bits = Bits();
        int32_t first = (record - 1) / 8;
        unsigned char keep = LeadingBits((record - 1) % 8);
        unsigned char byte = bits[first];
        bits[first] = static_cast<unsigned char>((byte & keep) | ((byte << 1) & ~keep & 0xFF) |
                                                 (bits[first + 1] >> 7));
        for (int32_t i = first + 1; i < m_numBytes; ++i)
            bits[i] = static_cast<unsigned char>((bits[i] << 1) | (bits[i + 1] >> 7));

        m_numRecords -= 1;
        m_numBytes = BytesFor(m_numRecords);
        if (m_count != -1 && was)
            m_count -= 1;
    });
}

namespace {

// Combines two bitmaps word by word over the bitmap and into its slack.
template <class Op>
void CombineWords(unsigned char *target, const unsigned char *source, int32_t numBytes, Op op)
{
    for (int32_t i = 0; i <= numBytes / 8; ++i)
        StoreWord(target + 8 * i, op(LoadWord(target + 8 * i), LoadWord(source + 8 * i)));
}

} // namespace

void KqSet::AndSet(KqSet &other)
{
    KqWithCallpath("AndSet()", kClass, [&] {
        CheckSameSize(other);
        PrivateExpand();
        other.PrivateExpand();
        CombineWords(Bits(), other.Bits(), m_numBytes,
                     [](uint64_t a, uint64_t b) { return a & b; });
        m_count = -1;
    });
}

void KqSet::OrSet(KqSet &other)
{
    KqWithCallpath("OrSet()", kClass, [&] {
        CheckSameSize(other);
        PrivateExpand();
        other.PrivateExpand();
        CombineWords(Bits(), other.Bits(), m_numBytes,
                     [](uint64_t a, uint64_t b) { return a | b; });
        m_count = -1;
    });
}

void KqSet::RemoveSet(KqSet &other)
{
    KqWithCallpath("RemoveSet()", kClass, [&] {
        CheckSameSize(other);
        PrivateExpand();
        other.PrivateExpand();
        CombineWords(Bits(), other.Bits(), m_numBytes,
                     [](uint64_t a, uint64_t b) { return a & ~b; });
        m_count = -1;
    });
}

void KqSet::MaskedOrSet(KqSet &first, KqSet &second)
{
    KqWithCallpath("MaskedOrSet()", kClass, [&] {
        CheckSameSize(first);
        CheckSameSize(second);
        PrivateExpand();
        first.PrivateExpand();
        second.PrivateExpand();
        unsigned char *bits = Bits();
        const unsigned char *a = first.Bits();
        const unsigned char *b = second.Bits();
        for (int32_t i = 0; i <= m_numBytes / 8; ++i)
            StoreWord(bits + 8 * i,
                      LoadWord(bits + 8 * i) | (LoadWord(a + 8 * i) & LoadWord(b + 8 * i)));
        m_count = -1;
    });
}

void KqSet::NotSet()
{
    KqWithCallpath("NotSet()", kClass, [&] {
        PrivateExpand();
        unsigned char *bits = Bits();
        for (int32_t i = 0; i <= m_numBytes / 8; ++i)
            StoreWord(bits + 8 * i, ~LoadWord(bits + 8 * i));
        ClearAfterLastRecord();
        if (m_count != -1)
            m_count = m_numRecords - m_count;
    });
}

void KqSet::ByteAppend(KqSet &other)
{
    KqWithCallpath("ByteAppend()", kClass, [&] {
        if (m_numRecords % 8 != 0)
            KqGenerateException("%d is not a multiple of %d", kClass, m_numRecords, 8);
        // Appending a set to itself reads the bytes it is about to extend.
        KqSet copy;
        KqSet &source = &other == this ? (copy = other) : other;
        if (source.m_compressed) {
            PrivateCompress();
            uint32_t size = m_bytes.GetSize();
            uint32_t extra = source.m_bytes.GetSize();
            m_bytes.Resize(static_cast<int32_t>(size + extra));
            if (extra > 0)
                std::memcpy(Bits() + size, source.Bits(), extra);
        } else {
            PrivateExpand();
            int32_t total = m_numBytes + source.m_numBytes;
            m_bytes.Resize(total + kSlack);
            std::memcpy(Bits() + m_numBytes, source.Bits(),
                        static_cast<size_t>(source.m_numBytes + kSlack));
        }
        m_numRecords += source.m_numRecords;
        m_numBytes = BytesFor(m_numRecords);
        m_count = m_count == -1 || source.m_count == -1 ? -1 : m_count + source.m_count;
    });
}

void KqSet::LeftShiftBlock(int32_t first, int32_t last, int32_t distance)
{
    KqWithCallpath("LeftShiftBlock()", kClass, [&] {
        CheckRecord(first - distance, m_numRecords);
        CheckRecord(last, m_numRecords);
        // A negative distance would read records below 1 and write past N
        // half-way through: both ranges must lie within the set before a
        // bit moves.
        CheckRecord(first, m_numRecords);
        CheckRecord(last - distance, m_numRecords);
        PrivateExpand();
        for (int32_t r = first; r <= last; ++r)
            SelectRecord(r - distance, IsSelected(r));
    });
}

void KqSet::RightShiftBlock(int32_t first, int32_t last, int32_t distance)
{
    KqWithCallpath("RightShiftBlock()", kClass, [&] {
        CheckRecord(first, m_numRecords);
        CheckRecord(last + distance, m_numRecords);
        CheckRecord(last, m_numRecords);
        CheckRecord(first + distance, m_numRecords);
        PrivateExpand();
        for (int32_t r = last; r >= first; --r)
            SelectRecord(r + distance, IsSelected(r));
    });
}

int32_t KqSet::FindForward(int32_t record, bool selected)
{
    if (record >= m_numRecords)
        return 0;
    PrivateExpand();
    const unsigned char *bits = Bits();
    // What a word or a byte holds when it has nothing of interest.
    const uint64_t emptyWord = selected ? 0 : ~uint64_t{0};
    const unsigned char emptyByte = selected ? 0x00 : 0xFF;
    // i is the 0-based bit of the record after the one given.
    int64_t i = record < 0 ? 0 : record;
    while (i < m_numRecords) {
        if (i % 64 == 0 && LoadWord(bits + i / 8) == emptyWord) {
            i += 64;
            continue;
        }
        if (i % 8 == 0 && bits[i / 8] == emptyByte) {
            i += 8;
            continue;
        }
        bool set = (bits[i / 8] & (0x80u >> (i % 8))) != 0;
        if (set == selected)
            return static_cast<int32_t>(i + 1);
        ++i;
    }
    return 0;
}

int32_t KqSet::FindBackward(int32_t record, bool selected)
{
    if (record <= 1)
        return 0;
    PrivateExpand();
    const unsigned char *bits = Bits();
    const uint64_t emptyWord = selected ? 0 : ~uint64_t{0};
    const unsigned char emptyByte = selected ? 0x00 : 0xFF;
    int64_t start = record - 1 > m_numRecords ? m_numRecords : record - 1;
    // j is the 0-based bit of the record being looked at.
    int64_t j = start - 1;
    while (j >= 0) {
        if (j % 64 == 63 && LoadWord(bits + (j - 63) / 8) == emptyWord) {
            j -= 64;
            continue;
        }
        if (j % 8 == 7 && bits[j / 8] == emptyByte) {
            j -= 8;
            continue;
        }
        bool set = (bits[j / 8] & (0x80u >> (j % 8))) != 0;
        if (set == selected)
            return static_cast<int32_t>(j + 1);
        --j;
    }
    return 0;
}

int32_t KqSet::GetNextInSet(int32_t record)
{
    return KqWithCallpath("GetNextInSet()", kClass, [&] { return FindForward(record, true); });
}

void KqSet::AppendMembers(std::vector<int32_t> &records)
{
    KqWithCallpath("AppendMembers()", kClass, [&] {
        PrivateExpand();
        if (m_count != -1)
            records.reserve(records.size() + static_cast<size_t>(m_count));
        const unsigned char *bits = Bits();
        // Whole words may be read past the last byte: the slack is zero.
        for (int32_t byte = 0; byte < m_numBytes; byte += 8) {
            uint64_t word = LoadWord(bits + byte);
            if (word == 0)
                continue;
            // The first record of the word in its top bit.
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            const int32_t base = byte * 8 + 1;
            while (word != 0) {
                int bit = std::countl_zero(word);
                records.push_back(base + bit);
                word &= ~(uint64_t{1} << (63 - bit));
            }
        }
    });
}

int32_t KqSet::GetNextNotInSet(int32_t record)
{
    return KqWithCallpath("GetNextNotInSet()", kClass, [&] { return FindForward(record, false); });
}

int32_t KqSet::GetPreviousInSet(int32_t record)
{
    return KqWithCallpath("GetPreviousInSet()", kClass, [&] { return FindBackward(record, true); });
}

int32_t KqSet::GetPreviousNotInSet(int32_t record)
{
    return KqWithCallpath("GetPreviousNotInSet()", kClass,
                          [&] { return FindBackward(record, false); });
}

int32_t KqSet::GetOrdinalPosition(int32_t record, int32_t known, int32_t position)
{
    if (known == 0) {
        known = GetNextInSet(0);
        position = 1;
    }
    if (record < known) {
        while (known != 0 && record < known) {
            known = GetPreviousInSet(known);
            --position;
        }
    } else if (record > known) {
        while (known != 0 && known < record) {
            known = GetNextInSet(known);
            ++position;
        }
    }
    return known == record && known != 0 ? position : 0;
}

void KqSet::PrivateCompress()
{
    KqWithStdCallpath("PrivateCompress()", kClass, [&] {
        if (m_compressed)
            return;
        std::vector<unsigned char> code = Encode(Bits(), m_numBytes);
        m_bytes.Resize(static_cast<int32_t>(code.size()));
        if (!code.empty())
            std::memcpy(Bits(), code.data(), code.size());
        m_compressed = true;
    });
}

void KqSet::PrivateExpand()
{
    KqWithCallpath("PrivateExpand()", kClass, [&] {
        if (!m_compressed)
            return;
        const int32_t limit = m_numBytes + kSlack;
        KqResizableChunk expanded(limit);
        unsigned char *out = reinterpret_cast<unsigned char *>(expanded.AsPtr<char>());
        const unsigned char *code = Bits();
        const uint32_t codeSize = m_bytes.GetSize();
        int32_t written = 0;
        uint32_t at = 0;
        while (written < m_numBytes && at < codeSize) {
#if defined(__SSE2__)
            // A whole block: the literal bytes between its runs are copied
            // sixteen at a time, each run filled sixteen at a time, and what
            // a copy or a fill writes past its end the next one writes over.
            if (m_numBytes - written > kBlockMargin && at + 32 <= codeSize) {
                bool whole = false;
                unsigned runs = WholeBlockRuns(code + at, whole);
                if (whole) {
                    uint32_t position = 0;
                    for (; runs != 0; runs &= runs - 1) {
                        auto start = static_cast<uint32_t>(std::countr_zero(runs));
                        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + written),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                             code + at + position)));
                        written += static_cast<int32_t>(start - position);
                        const unsigned char byte = code[at + start];
                        const int32_t run = code[at + start + 1];
                        if (run <= 16)
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + written),
                                             _mm_set1_epi8(static_cast<char>(byte)));
                        else
                            std::memset(out + written, byte, static_cast<size_t>(run));
                        written += run;
                        position = start + 2;
                    }
                    // A run begun by the block's last byte ends after it.
                    const uint32_t end = position > 16 ? position : 16;
                    _mm_storeu_si128(
                        reinterpret_cast<__m128i *>(out + written),
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(code + at + position)));
                    written += static_cast<int32_t>(end - position);
                    at += end;
                    continue;
                }
            }
#endif
            // Eight codes that stand for themselves are copied at once.
            if (at + 8 <= codeSize && written + 8 <= limit) {
                uint64_t word = LoadWord(code + at);
                if (!HasRunByte(word)) {
                    StoreWord(out + written, word);
                    at += 8;
                    written += 8;
                    continue;
                }
            }
            unsigned char byte = code[at++];
            if (!IsRunByte(byte)) {
                // A byte that stands for itself, the common code of a mixed
                // bitmap, is copied without a call.
                out[written++] = byte;
                continue;
            }
            const int32_t run = at < codeSize ? code[at++] : 0;
            if (written + run > limit)
                KqGenerateException("Overrun! Wrote up to %d bytes in a %d byte chunk", kClass,
                                    written + run, m_numBytes);
            std::memset(out + written, byte, static_cast<size_t>(run));
            written += run;
        }
        m_bytes.Swap(expanded);
        m_compressed = false;
        // A run may reach into the slack, and stored bytes may hold bits
        // after the last record: both must read as 0.
        ClearAfterLastRecord();
    });
}

void KqSet::Write(KqOutputStreamInterface &stream)
{
    KqWithCallpath("Write()", kClass, [&] {
        stream.WriteKqHeader(KqHeader::kSet, kStreamVersion);
        stream.WriteLong(m_numRecords);
        stream.WriteLong(m_numBytes);
        stream.WriteLong(m_count);
        PrivateCompress();
        uint32_t size = m_bytes.GetSize();
        if (size > 0)
            stream.Write(Bits(), size);
    });
}

void KqSet::Read(KqInputStreamInterface &stream)
{
    KqWithStdCallpath("Read()", kClass, [&] {
        if (stream.ReadKqHeader(KqHeader::kSet) != kStreamVersion)
            KqGenerateException("Invalid set header information", kClass);
        int32_t numRecords = stream.ReadLong();
        int32_t numBytes = stream.ReadLong();
        int32_t count = stream.ReadLong();
        // The counts decide how much is read and decoded: they must agree
        // with each other before anything is taken on trust.
        if (numRecords < 0 || numBytes != BytesFor(numRecords) || count < -1 || count > numRecords)
            KqGenerateException("Invalid set header information", kClass);

        // Codes are taken until they stand for exactly the bitmap's bytes.
        // Every code stands for at least one byte, so the code is never
        // longer than the bitmap.
        // The selected records are counted on the way, to hold the stored
        // member count against them.
        std::vector<unsigned char> code;
        int32_t covered = 0;
        int64_t members = 0;
        // The code is read a piece at a time, each piece no longer than what
        // is left of it at the least (a code of two bytes stands for at most
        // 255 bytes), so that nothing after the set is read. A run byte whose
        // count has not yet arrived waits for the next piece.
        size_t at = 0;
        while (covered < numBytes) {
            bool awaitingCount = at < code.size();
            size_t piece = awaitingCount
                               ? 1
                               : std::max<size_t>(1, static_cast<size_t>(numBytes - covered) / 255);
            code.resize(code.size() + piece);
            stream.Read(code.data() + code.size() - piece, static_cast<uint32_t>(piece), true);
            while (at < code.size() && covered < numBytes) {
                unsigned char byte = code[at];
                int32_t run = 1;
                size_t next = at + 1;
                if (IsRunByte(byte)) {
                    if (next == code.size())
                        break;
                    run = code[next++];
                }
                if (run == 0 || covered + run > numBytes)
                    KqGenerateException("Invalid set data: a run of %d bytes at byte %d of %d",
                                        kClass, run, covered, numBytes);
                members += static_cast<int64_t>(kBitCounts.table[byte]) * run;
                covered += run;
                at = next;
                if (covered == numBytes)
                    // Bits after the last record do not count; they are
                    // cleared when the set is expanded.
                    members -= kBitCounts.table[byte & static_cast<unsigned char>(~LeadingBits(
                                                           numRecords - 8 * (numBytes - 1)))];
            }
        }
        if (count != -1 && count != members)
            KqGenerateException("Invalid set header information", kClass);

        m_bytes.Resize(static_cast<int32_t>(code.size()));
        if (!code.empty())
            std::memcpy(Bits(), code.data(), code.size());
        m_numRecords = numRecords;
        m_numBytes = numBytes;
        m_count = count;
        m_compressed = true;
    });
}

size_t KqSet::MeasureStored(const unsigned char *form, size_t available, int32_t &numRecords,
                            int32_t &members)
{
    return KqWithCallpath("MeasureStored()", kClass, [&]() -> size_t {
        if (available < kStoredHeader)
            KqGenerateException("Invalid set data: the set ends in its header", kClass);
        if (static_cast<signed char>(form[0]) != static_cast<signed char>(KqHeader::kSet))
            KqGenerateException("Invalid header found", kClass);
        if (static_cast<int16_t>(form[4] | form[5] << 8) != kStreamVersion)
            KqGenerateException("Invalid set header information", kClass);
        const int32_t records = LoadInt32(form + 6);
        const int32_t numBytes = LoadInt32(form + 10);
        const int32_t count = LoadInt32(form + 14);
        if (records < 0 || numBytes != BytesFor(records) || count < -1 || count > records)
            KqGenerateException("Invalid set header information", kClass);

        // The codes are walked until they stand for exactly the bitmap's
        // bytes. A stored member count is taken as it is, to be held
        // against the bits when the set is decoded (HoldsItsCount); only a
        // set stored uncounted has its bits counted here.
        const unsigned char *code = form + kStoredHeader;
        const size_t codeLimit = available - kStoredHeader;
        size_t at = 0;
        int32_t covered = 0;
        int64_t selected = 0;
        size_t singly = 0;
        while (covered < numBytes) {
#if defined(__SSE2__)
            if (count != -1 && at >= singly) {
                at = TakeWholeBlocks(code, at, codeLimit, numBytes, covered);
                // Where whole blocks end, the next sixteen codes are taken
                // one by one.
                singly = at + 16;
            }
#endif
            if (at >= codeLimit || (IsRunByte(code[at]) && at + 1 >= codeLimit))
                KqGenerateException("Invalid set data: the set ends after %d of %d bytes", kClass,
                                    covered, numBytes);
            unsigned char byte = code[at++];
            int32_t run = 1;
            if (IsRunByte(byte))
                run = code[at++];
            if (run == 0 || covered + run > numBytes)
                KqGenerateException("Invalid set data: a run of %d bytes at byte %d of %d", kClass,
                                    run, covered, numBytes);
            covered += run;
            if (count != -1)
                continue;
            selected += static_cast<int64_t>(kBitCounts.table[byte]) * run;
            if (covered == numBytes)
                // Bits after the last record do not count; they are cleared
                // when the set is expanded.
                selected -= kBitCounts.table[byte & static_cast<unsigned char>(~LeadingBits(
                                                        records - 8 * (numBytes - 1)))];
        }
        numRecords = records;
        members = count != -1 ? count : static_cast<int32_t>(selected);
        return kStoredHeader + at;
    });
}

bool KqSet::HoldsItsCount()
{
    return KqWithCallpath("HoldsItsCount()", kClass, [&] {
        const int32_t claimed = m_count;
        m_count = -1;
        return GetCount() == claimed;
    });
}

void KqSet::TakeStored(const unsigned char *form, size_t size, int32_t members)
{
    KqWithStdCallpath("TakeStored()", kClass, [&] {
        const auto codeSize = static_cast<int32_t>(size - kStoredHeader);
        m_bytes.Resize(codeSize);
        if (codeSize > 0)
            std::memcpy(Bits(), form + kStoredHeader, static_cast<size_t>(codeSize));
        m_numRecords = LoadInt32(form + 6);
        m_numBytes = LoadInt32(form + 10);
        m_count = members;
        m_compressed = true;
    });
}
