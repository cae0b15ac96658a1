#include "kq/index/KqIndex.h"

#include "kq/core/KqException.h"
#include "kq/core/KqHeader.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqMemoryInputStream.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqByteStringSlot.h"
#include "kq/index/KqIndexBuildCanceled.h"
#include "kq/index/KqIndexFileDamaged.h"
#include "kq/index/KqIndexOutOfDate.h"
#include "kq/index/KqIndexKey.h"
#include "kq/index/KqInverseIndex.h"
#include "kq/index/KqRecordKey.h"
#include "kq/index/KqRecordKeyAlpha.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr const char *kClassName = "KqIndex";
constexpr int16_t kVersion400 = 400;
constexpr int16_t kVersion420 = 420;
constexpr int16_t kVersion510 = 510;
// The index file's header: library header, type letter, value length,
// record count.
constexpr int kIndexHeaderSize = 13;

// The bytes a stored inverse table takes at the end of an index file of
// this header, should the file hold one: version 420 the raw entries, later
// versions a vector stream (24 bytes, then the entries).
int64_t StoredInverseSize(const unsigned char *header)
{
    const auto version = static_cast<int16_t>(header[4] | header[5] << 8);
    const auto records = static_cast<int32_t>(
        static_cast<uint32_t>(header[9]) | static_cast<uint32_t>(header[10]) << 8 |
        static_cast<uint32_t>(header[11]) << 16 | static_cast<uint32_t>(header[12]) << 24);
    if (version < kVersion420 || records < 0)
        return 0;
    const int64_t entries = 4 * (static_cast<int64_t>(records) + 1);
    return version == kVersion420 ? entries : 24 + entries;
}
// How often a build reports its position and asks whether to go on.
constexpr int32_t kStraightProgressStep = 128;
constexpr int32_t kBlockProgressStep = 2048;
// Every message about a damaged index file begins so; the search drops the
// file's indexes and builds them again when it meets one.

[[noreturn]] void ThrowBuildCanceled(const char *format, ...) KQ_PRINTF_FORMAT(1, 2);

void ThrowBuildCanceled(const char *format, ...)
{
    KqIndexBuildCanceled error;
    va_list args;
    va_start(args, format);
    error.SetMessage(args, format);
    va_end(args);
    error.SetClassName(kClassName);
    error.SetLevel(3);
    throw error;
}

[[noreturn]] void ThrowUnusable(const char *format, ...) KQ_PRINTF_FORMAT(1, 2);

void ThrowUnusable(const char *format, ...)
{
    KqIndexFileDamaged error;
    va_list args;
    va_start(args, format);
    error.SetMessage(args, format);
    va_end(args);
    error.SetClassName(kClassName);
    throw error;
}

// An index file of another record count than the data's: unusable as the
// rest are, and told apart so that its file builds the index again.
[[noreturn]] void ThrowOutOfDate(const KqString &fileName, int32_t stored, int32_t records)
{
    KqIndexOutOfDate error;
    error.SetMessage("Index file \"%s\" has %ld records, but file has %ld records",
                     fileName.GetCString(), static_cast<long>(stored), static_cast<long>(records));
    error.SetClassName(kClassName);
    throw error;
}

[[noreturn]] void ThrowDamaged(const KqString &fileName, const char *what)
{
    ThrowUnusable("Index file \"%s\" is damaged: %s", fileName.GetCString(), what);
}

// Up to 8 bytes as one number, each byte its own place: the bytes read in
// two overlapping loads of a fixed size, in registers (copying them to
// memory and reading them back whole stalled, as did a call to copy them).
uint64_t PackedBytes(const char *bytes, int32_t length)
{
    if constexpr (std::endian::native != std::endian::little) {
        uint64_t key = 0;
        for (int32_t b = 0; b < length; ++b)
            key |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
        return key;
    }
    if (length >= 4) {
        uint32_t low = 0;
        uint32_t high = 0;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + length - 4, 4);
        return low | static_cast<uint64_t>(high) << (8 * (length - 4));
    }
    if (length >= 2) {
        uint16_t low = 0;
        uint16_t high = 0;
        std::memcpy(&low, bytes, 2);
        std::memcpy(&high, bytes + length - 2, 2);
        return low | static_cast<uint64_t>(high) << (8 * (length - 2));
    }
    return length == 1 ? static_cast<unsigned char>(bytes[0]) : 0;
}
} // namespace

namespace {
// The numbers 0..count - 1 of the encodings of width bytes at codes, in
// the order of their bytes. Encodings of up to 8 bytes are sorted as
// numbers: their bytes read most significant first order as they do.
std::vector<uint32_t> OrderOfCodes(const unsigned char *codes, uint32_t width, size_t count)
{
    std::vector<uint32_t> order(count);
    if (width > 8) {
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return std::memcmp(codes + size_t{a} * width, codes + size_t{b} * width, width) < 0;
        });
        return order;
    }
    std::vector<std::pair<uint64_t, uint32_t>> ranked(count);
    for (size_t g = 0; g < count; ++g) {
        uint64_t number = 0;
        for (uint32_t b = 0; b < width; ++b)
            number = number << 8 | codes[g * width + b];
        ranked[g] = {number, static_cast<uint32_t>(g)};
    }
    std::sort(ranked.begin(), ranked.end());
    for (size_t g = 0; g < count; ++g)
        order[g] = ranked[g].second;
    return order;
}
} // namespace

namespace {
// A record's encoding of up to 8 bytes as a number and the record: encodings
// of up to 4 bytes share one 64-bit word with the record, above it, which
// halves the memory of a build's sort; longer ones take a pair.
struct NarrowEntry
{
    static uint64_t Number(uint64_t entry) { return entry >> 32; }
    static int32_t Record(uint64_t entry) { return static_cast<int32_t>(entry & 0xFFFFFFFFu); }
    static uint64_t Make(uint64_t number, int32_t record)
    {
        return number << 32 | static_cast<uint32_t>(record);
    }
    static constexpr int kNumberBits = 32;
};
struct WideEntry
{
    using Pair = std::pair<uint64_t, int32_t>;
    static uint64_t Number(const Pair &entry) { return entry.first; }
    static int32_t Record(const Pair &entry) { return entry.second; }
    static Pair Make(uint64_t number, int32_t record) { return {number, record}; }
    static constexpr int kNumberBits = 64;
};

// Sorts entries that come in the order of their records by their numbers,
// the records of one number staying in their order: the order std::sort
// gives the entries, reached in a few linear passes of 11 bits each (those
// in which every number has the same digit skipped) instead of a
// comparison sort's log n.
template <class Entry, class T> void SortByNumber(std::vector<T> &entries)
{
    constexpr int kBits = 11;
    constexpr size_t kDigits = size_t{1} << kBits;
    constexpr int kPasses = (Entry::kNumberBits + kBits - 1) / kBits;
    const size_t count = entries.size();
    if (count < 1024) {
        std::sort(entries.begin(), entries.end());
        return;
    }
    std::vector<uint32_t> counts(kPasses * kDigits, 0);
    for (const T &entry : entries)
        for (int d = 0; d < kPasses; ++d)
            ++counts[d * kDigits + ((Entry::Number(entry) >> (d * kBits)) & (kDigits - 1))];
    std::vector<T> other;
    auto *from = &entries;
    auto *to = &other;
    for (int d = 0; d < kPasses; ++d) {
        uint32_t *digit = &counts[d * kDigits];
        const int shift = d * kBits;
        if (digit[(Entry::Number(entries.front()) >> shift) & (kDigits - 1)] == count)
            continue;
        uint32_t sum = 0;
        for (size_t k = 0; k < kDigits; ++k) {
            const uint32_t here = digit[k];
            digit[k] = sum;
            sum += here;
        }
        if (other.empty())
            other.resize(count);
        for (const T &entry : *from)
            (*to)[digit[(Entry::Number(entry) >> shift) & (kDigits - 1)]++] = entry;
        std::swap(from, to);
    }
    if (from != &entries)
        entries.swap(other);
}
} // namespace

namespace {
// Encodings wider than 8 bytes, one a record, record r's at (r - 1) × width,
// ordered by their bytes, the records of one encoding in file order: each
// record's 8 bytes from the first place at which the encodings differ are
// sorted as numbers in linear passes; then each run of records whose 8
// bytes are the same is ordered by the bytes after them, the same way when
// it is long, by comparing them when it is short.
class WideCodeOrder
{
public:
    WideCodeOrder(const unsigned char *codes, uint32_t width) : m_codes(codes), m_width(width) {}

    // The count records' (number, record) entries in the order of their
    // encodings: the numbers of equal encodings are equal.
    std::vector<std::pair<uint64_t, int32_t>> Sort(size_t count)
    {
        std::vector<Entry> entries(count);
        for (size_t r = 0; r < count; ++r)
            entries[r] = {0, static_cast<int32_t>(r + 1)};
        if (count > 0)
            SortFrom(entries, SharedBytes(count));
        return entries;
    }
    // Whether two entries next to each other in the order hold the same
    // encoding.
    bool Same(const std::pair<uint64_t, int32_t> &a, const std::pair<uint64_t, int32_t> &b) const
    {
        return a.first == b.first && std::memcmp(CodeOf(a.second), CodeOf(b.second), m_width) == 0;
    }
    const unsigned char *CodeOf(int32_t record) const
    {
        return m_codes + static_cast<size_t>(record - 1) * m_width;
    }

private:
    using Entry = std::pair<uint64_t, int32_t>;
    // Runs this short are ordered by comparing their bytes.
    static constexpr size_t kComparedRun = 64;

    // The bytes at the start that every encoding shares.
    uint32_t SharedBytes(size_t count) const
    {
        uint32_t shared = m_width;
        for (size_t r = 1; r < count && shared > 0; ++r) {
            const unsigned char *code = m_codes + r * m_width;
            uint32_t b = 0;
            while (b < shared && code[b] == m_codes[b])
                ++b;
            shared = b;
        }
        return shared;
    }
    // Bytes from..from + 7 of record's encoding, most significant first;
    // bytes past its end read as 0.
    uint64_t NumberAt(int32_t record, uint32_t from) const
    {
        const unsigned char *code = CodeOf(record);
        uint64_t number = 0;
        for (uint32_t b = from; b < from + 8; ++b)
            number = number << 8 | (b < m_width ? code[b] : 0u);
        return number;
    }
    // Orders entries, in file order and alike in their bytes before from.
    void SortFrom(std::vector<Entry> &entries, uint32_t from)
    {
        if (from >= m_width)
            return;
        if (entries.size() <= kComparedRun) {
            std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
                const int order =
                    std::memcmp(CodeOf(a.second) + from, CodeOf(b.second) + from, m_width - from);
                return order != 0 ? order < 0 : a.second < b.second;
            });
            return;
        }
        for (Entry &entry : entries)
            entry.first = NumberAt(entry.second, from);
        SortByNumber<WideEntry>(entries);
        if (from + 8 >= m_width)
            return;
        std::vector<Entry> run;
        for (size_t start = 0; start < entries.size();) {
            size_t end = start + 1;
            while (end < entries.size() && entries[end].first == entries[start].first)
                ++end;
            if (end - start > 1) {
                const uint64_t number = entries[start].first;
                run.assign(entries.begin() + static_cast<ptrdiff_t>(start),
                           entries.begin() + static_cast<ptrdiff_t>(end));
                SortFrom(run, from + 8);
                for (size_t e = start; e < end; ++e)
                    entries[e] = {number, run[e - start].second};
            }
            start = end;
        }
    }

    const unsigned char *m_codes;
    uint32_t m_width;
};
} // namespace

// ---- Construction --------------------------------------------------------------

class KqIndex::KeyStore
{
public:
    void *Take()
    {
        if (m_free != nullptr) {
            void *room = m_free;
            m_free = *static_cast<void **>(room);
            return room;
        }
        if (m_used == m_blockKeys) {
            // Blocks double from a few keys, for most indexes hold few.
            m_blockKeys = m_blocks.empty() ? 16 : std::min<size_t>(2 * m_blockKeys, 32768);
            m_blocks.push_back(std::make_unique_for_overwrite<Slot[]>(m_blockKeys));
            m_used = 0;
        }
        return &m_blocks.back()[m_used++];
    }
    void Give(void *room)
    {
        *static_cast<void **>(room) = m_free;
        m_free = room;
    }

private:
    struct alignas(KqIndexKey) Slot
    {
        unsigned char bytes[sizeof(KqIndexKey)];
    };
    std::vector<std::unique_ptr<Slot[]>> m_blocks;
    size_t m_used = 0;
    size_t m_blockKeys = 0;
    void *m_free = nullptr;
};

KqIndex::HeldKey KqIndex::NewKey(const KqIndexKey &from)
{
    void *room = m_keyStore->Take();
    try {
        return HeldKey(new (room) KqIndexKey(from), KeyDropper{this});
    } catch (...) {
        m_keyStore->Give(room);
        throw;
    }
}

void KqIndex::DropKey(KqIndexKey *key)
{
    key->~KqIndexKey();
    m_keyStore->Give(key);
}

void KqIndex::Init()
{
    m_keyStore = std::make_unique<KeyStore>();
    m_dirty = false;
    m_type = 'S';
    m_numRecords = 0;
    m_template = nullptr;
    m_alternate = nullptr;
    m_inverse = nullptr;
    m_useInverse = true;
}

KqIndex::KqIndex(char type, int32_t length, int32_t numRecords)
{
    Init();
    KqWithCallpath("Constructor", kClassName, [&] {
        try {
            m_type = type;
            m_numRecords = numRecords;
            m_template = new KqIndexKey(type, length, numRecords);
            if (type == 'A')
                m_alternate = new KqVector<KqIndexKey *>();
        } catch (...) {
            delete m_template;
            throw;
        }
    });
}

KqIndex::KqIndex(KqFile &file, uint16_t fieldNumber, KqProgressInterface &progress)
{
    Init();
    KqWithCallpath("Constructor", kClassName, [&] {
        try {
            KqField &field = file.FieldGetInfo(fieldNumber);
            m_numRecords = file.GetNumRecords();
            m_type = field.GetType();
            m_useInverse = field.GetUseInverseIndex();
            m_template = new KqIndexKey(m_type, field.GetLength(), m_numRecords);
            Build(file, fieldNumber, progress);
            BuildAlternateOrderArray();
        } catch (...) {
            DestroyKeyArray();
            delete m_alternate;
            delete m_template;
            throw;
        }
    });
}

KqIndex::KqIndex(KqFile &file, uint16_t fieldNumber)
{
    Init();
    KqWithCallpath("Constructor", kClassName, [&] {
        KqField &field = file.FieldGetInfo(fieldNumber);
        m_numRecords = file.GetNumRecords();
        m_type = field.GetType();
        m_useInverse = field.GetUseInverseIndex();
        m_template = new KqIndexKey(m_type, field.GetLength(), m_numRecords);
    });
}

KqIndex::~KqIndex()
{
    DestroyKeyArray();
    delete m_alternate;
    delete m_template;
    delete m_inverse;
}

void KqIndex::DestroyKeyArray()
{
    m_builtKeyOf.clear();
    m_pending.reset();
    for (KqIndexKey *key : m_keys)
        DropKey(key);
    m_keys.clear();
    // Every key is gone: the room goes with them.
    m_keyStore = std::make_unique<KeyStore>();
    if (m_alternate != nullptr)
        m_alternate->clear();
}

uint16_t KqIndex::GetValueLength() const { return m_template->GetValue().GetLength(); }

// ---- Building -------------------------------------------------------------------

// The keys are made in one pass: every record's value is read and encoded,
// the encodings are sorted, and each run of equal values becomes a key. The
// keys, their order and the form of their records (a list, or a set once a
// key holds more than one record in 32) come out as inserting the records
// one by one, or appending whole blocks of 32768 records for larger files,
// would leave them, without moving the key array once per new value.
// The build of one index, fed the records of its file one at a time.
class KqIndex::Builder
{
public:
    Builder(KqIndex &index, KqField &field, uint16_t fieldNumber);
    // Takes the field of record i, which record holds.
    void Take(int32_t i, KqFileRecord &record);
    // Makes the index's keys of the records taken.
    void Finish();

private:
    struct Remembered
    {
        uint64_t bytes;
        int32_t length; // -1: an empty slot
        uint32_t group;
    };
    // The field of the record as its comparable encoding, at code.
    void Encode(KqFileRecord &record, unsigned char *code);
    // The same encoding as a number (its bytes, most significant first).
    uint64_t EncodePacked(KqFileRecord &record);
    // The encoding of the field as the record gives it (GetField).
    void EncodeField(KqFileRecord &record, unsigned char *code);
    // The encoding of a whole-number field's value, as the key of its type
    // encodes it: the number narrowed to the type, a signed type's sign
    // bit turned over so that the unsigned order of the codes is the
    // order of the numbers.
    uint64_t OrderedWhole(long long number) const
    {
        switch (m_wholeType) {
        case 'S':
            return static_cast<uint16_t>(static_cast<int16_t>(number)) ^ 0x8000u;
        case 'U':
            return static_cast<uint16_t>(number);
        case 'I':
            return static_cast<uint32_t>(static_cast<int32_t>(number)) ^ 0x80000000u;
        default:
            return static_cast<uint32_t>(number);
        }
    }
    template <class T> void SetProbe(T value) { m_probe.SetValue(&value); }
    Remembered &SlotOf(uint64_t key, int32_t length);
    // Records 1..i - 1 were taken grouped: each gets its own encoding.
    void StopGrouping(int32_t i);
    // The next key: the records (in any order) of the value encoded at code.
    void AddKey(std::vector<int32_t> &records, const unsigned char *code);
    void AddPendingKey(const std::vector<int32_t> &records, const unsigned char *code, bool asSet);

    KqIndex &m_index;
    uint16_t m_fieldNumber;
    KqRecordKey &m_probe;
    const uint32_t m_width;
    const int32_t m_numRecords;
    std::vector<unsigned char> m_buffer;
    // Without grouping, encodings of up to 8 bytes are kept as numbers, each
    // with its record, and sorted as the numbers (their bytes, most
    // significant first, order as they do); longer ones lie in m_codes at
    // (record - 1) × width, each entry pointing at one.
    const bool m_packed;
    const bool m_narrow;
    std::vector<uint64_t> m_narrowEntries;
    std::vector<std::pair<uint64_t, int32_t>> m_pairs;
    void TakePacked(uint64_t number, int32_t record)
    {
        if (m_narrow)
            m_narrowEntries.push_back(NarrowEntry::Make(number, record));
        else
            m_pairs.push_back(WideEntry::Make(number, record));
    }
    // Record r's encoding at (r - 1) × width.
    std::vector<unsigned char> m_codes;
    // Starts the sorted build: room for every record's encoding.
    void StartSorting();
    static uint64_t Packed(const unsigned char *code, uint32_t width)
    {
        uint64_t number = 0;
        for (uint32_t b = 0; b < width; ++b)
            number = number << 8 | code[b];
        return number;
    }
    void Unpack(uint64_t number, unsigned char *code) const
    {
        for (uint32_t b = m_width; b-- > 0; number >>= 8)
            code[b] = static_cast<unsigned char>(number);
    }
    // The keys of the sorted build.
    void FinishPacked();
    template <class Entry, class T> void FinishPacked(std::vector<T> &entries);
    void FinishCodes();
    // A record whose field holds the same bytes as the record before holds
    // the same value: files are often in the order of their values, and the
    // value is then read and encoded once for each run of records. Answers
    // whether the record's bytes are those before, and keeps them.
    bool RepeatsLast(bool peeked, const char *bytes, int32_t length);
    // Whether the look is worth it: it is given up for good when fewer
    // than one record in 8 of a trial of records repeats the one before.
    bool m_watchRepeats = true;
    static constexpr uint32_t kRepeatsTrial = 4096;
    uint32_t m_looked = 0;
    uint32_t m_repeats = 0;
    // The bytes before (-1: none known): up to 8 as one number, compared
    // without a call, longer ones as they are; and their encoding, packed.
    int32_t m_lastRawLength = -1;
    uint64_t m_lastRawPacked = 0;
    std::string m_lastRaw;
    uint64_t m_lastCode = 0;
    // Whether two different encodings may still be one value (-0.0 and
    // +0.0): only for floating numbers; every other type's encoding is its
    // value's alone.
    const bool m_encodingsMayBeEqual;
    // A field of a few bytes is read and encoded once for each distinct
    // byte string it holds (a file mostly holds far fewer values than
    // records): each string is remembered with its group, so that the
    // records come grouped by their byte strings as they are read, and the
    // groups of one value are made one key when the groups are ordered.
    // Only so many strings are remembered: the rest, of a field whose
    // values are mostly distinct leave the grouping to the sort: the table
    // would cost more than it saves. So does a record whose field cannot be
    // looked at so.
    bool m_grouped;
    // A whole-number field's type letter (0 for other types), and its
    // number in the record, whose plain digits are read in place.
    const char m_wholeType;
    const uint16_t m_recordField;
    // Whether such a field's encoding is its OrderedWhole number: its
    // width that of its type.
    const bool m_orderedWhole;
    // Record n's group at n (entry 0 unused): laid out as the inverse
    // index's table, which it becomes once each group's key is known.
    KqVector<int32_t> m_group;
    // Group g's encoding at g × width.
    std::vector<unsigned char> m_groupCodes;
    // At most this many slots (half of them filled): 1 MiB.
    static constexpr size_t kMostRemembered = size_t{1} << 16;
    // Past this many strings, a field that holds a new one in more than one
    // record of four is taken as mostly distinct: a sixty-fourth of the
    // records, within these bounds. A small file's field of distinct values
    // is then not grouped through most of its records before it is sorted.
    static constexpr size_t kFewestStrings = 64;
    static constexpr size_t kFewStrings = 1024;
    const size_t m_fewStrings;
    std::vector<Remembered> m_remembered;
    size_t m_rememberedCount = 0;
    uint32_t m_groupCount = 0;
    uint64_t m_lastKey = 0;
    int32_t m_lastLength = -1;
    uint32_t m_lastGroup = 0;
};

KqIndex::Builder::Builder(KqIndex &index, KqField &field, uint16_t fieldNumber)
    : m_index(index), m_fieldNumber(fieldNumber), m_probe(index.m_template->GetValue()),
      m_width(m_probe.GetComparableKeyLength()), m_numRecords(index.m_numRecords),
      // Room for the native form of any field type: text and its NUL, the
      // 17 digits of a timestamp and a NUL, or a number.
      m_buffer(std::max<size_t>(
                   {static_cast<size_t>(field.GetLength()) + 1, m_probe.GetLength() + 1u, 32}),
               0),
      m_packed(m_width <= 8), m_narrow(m_width <= 4),
      m_encodingsMayBeEqual(std::string_view("AYDSUIWL").find(field.GetType()) ==
                            std::string_view::npos),
      m_grouped(field.GetLength() <= 8),
      m_wholeType(std::string_view("SUIW").find(field.GetType()) != std::string_view::npos
                      ? field.GetType()
                      : 0),
      m_recordField(field.GetFieldNumber()),
      m_orderedWhole(m_wholeType != 0 &&
                     m_width == (m_wholeType == 'S' || m_wholeType == 'U' ? 2u : 4u)),
      m_fewStrings(std::clamp(static_cast<size_t>(std::max(m_numRecords, 0)) / 64, kFewestStrings,
                              kFewStrings))
{
    m_index.m_pending = std::make_unique<PendingKeys>();
    m_index.m_pending->width = m_width;
    if (m_grouped) {
        // Filled record by record, in order: not zeroed first.
        m_group.reserve(static_cast<size_t>(m_numRecords) + 1);
        m_group.push_back(-1);
        m_remembered.assign(256, Remembered{0, -1, 0});
    } else {
        StartSorting();
    }
}

void KqIndex::Builder::StartSorting()
{
    if (m_narrow) {
        m_narrowEntries.reserve(static_cast<size_t>(m_numRecords));
    } else if (m_packed) {
        m_pairs.reserve(static_cast<size_t>(m_numRecords));
    } else {
        m_codes.resize(static_cast<size_t>(m_width) * m_numRecords);
    }
}

void KqIndex::Builder::Encode(KqFileRecord &record, unsigned char *code)
{
    long long number = 0;
    if (m_wholeType != 0 && record.PeekPlainNumber(m_recordField, number)) {
        if (m_orderedWhole) {
            Unpack(OrderedWhole(number), code);
            return;
        }
        // The number GetField gives such a field: narrowed to the type.
        switch (m_wholeType) {
        case 'S':
            SetProbe(static_cast<int16_t>(number));
            break;
        case 'U':
            SetProbe(static_cast<uint16_t>(number));
            break;
        case 'I':
            SetProbe(static_cast<int32_t>(number));
            break;
        default:
            SetProbe(static_cast<uint32_t>(number));
            break;
        }
        m_probe.GetComparableKey(code);
        return;
    }
    EncodeField(record, code);
}

void KqIndex::Builder::EncodeField(KqFileRecord &record, unsigned char *code)
{
    std::fill(m_buffer.begin(), m_buffer.end(), 0);
    record.GetField(m_fieldNumber, m_buffer.data(), static_cast<uint32_t>(m_buffer.size()));
    m_probe.SetValue(m_buffer.data());
    m_probe.GetComparableKey(code);
}

uint64_t KqIndex::Builder::EncodePacked(KqFileRecord &record)
{
    long long number = 0;
    unsigned char code[8];
    if (m_orderedWhole) {
        if (record.PeekPlainNumber(m_recordField, number))
            return OrderedWhole(number);
        EncodeField(record, code);
    } else {
        Encode(record, code);
    }
    return Packed(code, m_width);
}

KqIndex::Builder::Remembered &KqIndex::Builder::SlotOf(uint64_t key, int32_t length)
{
    const size_t mask = m_remembered.size() - 1;
    size_t at = KqByteStringSlot(key, length, mask);
    while (m_remembered[at].length != -1 &&
           (m_remembered[at].bytes != key || m_remembered[at].length != length))
        at = (at + 1) & mask;
    return m_remembered[at];
}

void KqIndex::Builder::StopGrouping(int32_t i)
{
    m_grouped = false;
    StartSorting();
    for (size_t e = 0; e + 1 < static_cast<size_t>(i); ++e) {
        const unsigned char *code =
            m_groupCodes.data() + static_cast<size_t>(m_group.begin()[e + 1]) * m_width;
        if (m_packed) {
            TakePacked(Packed(code, m_width), static_cast<int32_t>(e + 1));
            continue;
        }
        std::memcpy(m_codes.data() + e * m_width, code, m_width);
    }
    KqVector<int32_t>().swap(m_group);
    std::vector<Remembered>().swap(m_remembered);
    std::vector<unsigned char>().swap(m_groupCodes);
    m_lastRawLength = -1;
}

bool KqIndex::Builder::RepeatsLast(bool peeked, const char *bytes, int32_t length)
{
    if (!peeked) {
        m_lastRawLength = -1;
        return false;
    }
    const bool narrow = length <= 8;
    const uint64_t packed = narrow ? PackedBytes(bytes, length) : 0;
    if (length == m_lastRawLength &&
        (narrow ? packed == m_lastRawPacked
                : std::memcmp(bytes, m_lastRaw.data(), m_lastRaw.size()) == 0))
        return true;
    m_lastRawLength = length;
    if (narrow)
        m_lastRawPacked = packed;
    else
        m_lastRaw.assign(bytes, static_cast<size_t>(length));
    return false;
}

void KqIndex::Builder::Take(int32_t i, KqFileRecord &record)
{
    if (!m_grouped && m_packed && !m_watchRepeats) {
        TakePacked(EncodePacked(record), i);
        return;
    }
    const char *bytes = nullptr;
    int32_t length = 0;
    const bool peeked = record.PeekAlpha(m_fieldNumber, bytes, length);
    if (m_grouped && (!peeked || length > 8))
        StopGrouping(i);
    if (!m_grouped) {
        const bool same = RepeatsLast(peeked, bytes, length);
        if (m_packed) {
            if (!same)
                m_lastCode = EncodePacked(record);
            TakePacked(m_lastCode, i);
            // A field whose records seldom repeat the bytes before them
            // (values in no order) is encoded record by record without
            // the look.
            m_repeats += same;
            if (++m_looked == kRepeatsTrial) {
                m_watchRepeats = m_repeats * 8 >= m_looked;
                m_looked = 0;
                m_repeats = 0;
            }
            return;
        }
        const size_t offset = static_cast<size_t>(i - 1) * m_width;
        if (same)
            std::memcpy(m_codes.data() + offset, m_codes.data() + offset - m_width, m_width);
        else
            Encode(record, m_codes.data() + offset);
        return;
    }
    const uint64_t key = PackedBytes(bytes, length);
    if (key != m_lastKey || length != m_lastLength) {
        Remembered *slot = &SlotOf(key, length);
        uint32_t group = slot->group;
        if (slot->length == -1) {
            // A field of mostly distinct strings is sorted instead, which
            // costs less than the table of them all.
            if (m_rememberedCount >= m_fewStrings &&
                (m_rememberedCount * 4 > static_cast<size_t>(i) ||
                 m_rememberedCount * 2 + 2 > m_remembered.size())) {
                StopGrouping(i);
                Take(i, record);
                return;
            }
            // A new byte string: its encoding becomes a group of its own.
            // Strings of one value (" 7" and "7") are made one key as the
            // groups are ordered.
            group = m_groupCount++;
            m_groupCodes.resize(m_groupCodes.size() + m_width);
            Encode(record, m_groupCodes.data() + m_groupCodes.size() - m_width);
            *slot = {key, length, group};
            ++m_rememberedCount;
            if (m_rememberedCount * 2 + 2 > m_remembered.size() &&
                m_remembered.size() < kMostRemembered) {
                std::vector<Remembered> old(m_remembered.size() * 2, Remembered{0, -1, 0});
                old.swap(m_remembered);
                for (const Remembered &entry : old)
                    if (entry.length != -1)
                        SlotOf(entry.bytes, entry.length) = entry;
            }
        }
        m_lastKey = key;
        m_lastLength = length;
        m_lastGroup = group;
    }
    m_group.push_back(static_cast<int32_t>(m_lastGroup));
}

void KqIndex::Builder::AddKey(std::vector<int32_t> &records, const unsigned char *code)
{
    if (!m_index.m_builtKeyOf.empty()) {
        const auto keyOf = m_index.m_builtKeyOf.begin();
        for (int32_t r : records)
            keyOf[r] = m_index.GetNumKeys();
    }
    if (!std::is_sorted(records.begin(), records.end()))
        std::sort(records.begin(), records.end());

    bool asSet;
    if (m_numRecords <= kBlockSize) {
        // A list turns into a set when it already holds the limit.
        asSet = KqIndexKey::GetShouldConvertToSet(static_cast<uint32_t>(records.size()) - 1,
                                                  static_cast<uint32_t>(m_numRecords));
    } else {
        // The block build appends one block of records at a time and turns
        // a list into a set when list and block together reach the limit;
        // the last block is measured against the records before it.
        const int32_t lastBlock = (m_numRecords - 1) / kBlockSize;
        // No block can turn a key of fewer records than the least limit
        // into a set: most keys are left at once.
        const auto fewest =
            static_cast<uint32_t>(std::min<int64_t>(m_numRecords, int64_t{lastBlock} * kBlockSize));
        if (!KqIndexKey::GetShouldConvertToSet(static_cast<uint32_t>(records.size()), fewest)) {
            AddPendingKey(records, code, false);
            return;
        }
        int32_t block = (records.front() - 1) / kBlockSize;
        uint32_t keyRecords = static_cast<uint32_t>(block) * kBlockSize;
        uint32_t listed = 0;
        size_t position = 0;
        asSet = false;
        for (; block <= lastBlock && !asSet; ++block) {
            uint32_t members = 0;
            while (position < records.size() && (records[position] - 1) / kBlockSize == block) {
                ++members;
                ++position;
            }
            uint32_t total = block == lastBlock ? keyRecords : static_cast<uint32_t>(m_numRecords);
            if (KqIndexKey::GetShouldConvertToSet(members + listed, total))
                asSet = true;
            listed += members;
            keyRecords += kBlockSize;
        }
    }
    AddPendingKey(records, code, asSet);
}

void KqIndex::Builder::AddPendingKey(const std::vector<int32_t> &records, const unsigned char *code,
                                     bool asSet)
{
    PendingKeys &pending = *m_index.m_pending;
    if (asSet)
        pending.sets.push_back(static_cast<uint32_t>(pending.ends.size()));
    pending.codes.insert(pending.codes.end(), code, code + m_width);
    if (records.size() == 1)
        pending.records.push_back(records.front());
    else
        pending.records.insert(pending.records.end(), records.begin(), records.end());
    pending.ends.push_back(static_cast<uint32_t>(pending.records.size()));
}

KqIndex::HeldKey KqIndex::MakeBuiltKey(const unsigned char *code, const int32_t *records,
                                       size_t count, bool asSet)
{
    HeldKey key = NewKey(*m_template);
    key->GetValue().SetComparableKey(code);
    key->Resize(m_numRecords);
    if (asSet) {
        key->ConvertArrayToSet();
        KqSet &set = *key->GetRecordSet();
        set.PrivateExpand();
        for (size_t r = 0; r < count; ++r)
            set.Put(records[r], true);
        key->Compress();
    } else {
        key->SetRecords(records, count);
    }
    return key;
}

void KqIndex::MakePendingKeys() const
{
    if (m_pending == nullptr)
        return;
    // Made apart and taken in whole, so that a failure leaves the keys
    // pending as they were.
    auto &index = const_cast<KqIndex &>(*this);
    const PendingKeys &pending = *m_pending;
    std::vector<HeldKey> made;
    made.reserve(pending.ends.size());
    size_t nextSet = 0;
    for (size_t k = 0, from = 0; k < pending.ends.size(); from = pending.ends[k++]) {
        const bool asSet = nextSet < pending.sets.size() && pending.sets[nextSet] == k;
        nextSet += asSet;
        made.push_back(index.MakeBuiltKey(pending.codes.data() + k * pending.width,
                                          pending.records.data() + from, pending.ends[k] - from,
                                          asSet));
    }
    index.m_keys.reserve(made.size());
    for (HeldKey &key : made)
        index.m_keys.push_back(key.release());
    m_pending.reset();
    index.BuildAlternateOrderArray();
}

void KqIndex::Builder::Finish()
{
    const uint32_t width = m_width;
    KqRecordKey &value = m_index.m_template->GetValue();
    std::unique_ptr<KqRecordKey> other(m_probe.Clone());
    std::vector<int32_t> records;
    if (m_grouped) {
        // Each group's records in file order, the groups in the order of
        // their encodings; a run of groups of equal values (-0.0 and +0.0)
        // is one key, whose value is that of its first record in file
        // order, as the record-by-record build would leave it.
        const size_t groups = m_groupCount;
        const auto groupOf = m_group.begin();
        const size_t numRecords = m_group.size() - 1;
        std::vector<uint32_t> start(groups + 1, 0);
        for (size_t r = 1; r <= numRecords; ++r)
            ++start[static_cast<size_t>(groupOf[r]) + 1];
        for (size_t g = 0; g < groups; ++g)
            start[g + 1] += start[g];
        std::vector<int32_t> byGroup(numRecords);
        {
            std::vector<uint32_t> at(start.begin(), start.end() - 1);
            for (size_t r = 1; r <= numRecords; ++r)
                byGroup[at[static_cast<size_t>(groupOf[r])]++] = static_cast<int32_t>(r);
        }
        // Each group's key number, once its key is made.
        std::vector<int32_t> keyOfGroup(groups, -1);
        const unsigned char *codes = m_groupCodes.data();
        std::vector<uint32_t> order = OrderOfCodes(codes, width, groups);
        // At most a key a group, and every record once: room taken once,
        // not grown by doubling through memory touched for the first time.
        PendingKeys &pending = *m_index.m_pending;
        pending.ends.reserve(groups);
        pending.codes.reserve(groups * width);
        pending.records.reserve(numRecords);
        for (size_t k = 0; k < groups;) {
            value.SetComparableKey(codes + size_t{order[k]} * width);
            size_t end = k + 1;
            uint32_t first = order[k];
            while (end < groups) {
                const unsigned char *code = codes + size_t{order[end]} * width;
                if (std::memcmp(code, codes + size_t{order[end - 1]} * width, width) != 0) {
                    other->SetComparableKey(code);
                    if (!other->IsEqualTo(value))
                        break;
                }
                if (byGroup[start[order[end]]] < byGroup[start[first]])
                    first = order[end];
                ++end;
            }
            records.clear();
            for (size_t g = k; g < end; ++g) {
                records.insert(records.end(), byGroup.begin() + start[order[g]],
                               byGroup.begin() + start[order[g] + 1]);
                keyOfGroup[order[g]] = m_index.GetNumKeys();
            }
            AddKey(records, codes + size_t{first} * width);
            k = end;
        }
        if (m_index.m_useInverse) {
            for (size_t r = 1; r <= numRecords; ++r)
                groupOf[r] = keyOfGroup[static_cast<size_t>(groupOf[r])];
            m_index.m_builtKeyOf.swap(m_group);
        }
        return;
    }

    if (m_index.m_useInverse)
        m_index.m_builtKeyOf.assign(static_cast<size_t>(m_numRecords) + 1, -1);
    if (m_packed)
        FinishPacked();
    else
        FinishCodes();
}

// A run of equal values becomes a key; doubles of -0.0 and +0.0 are equal
// values with neighbouring encodings. The key takes the value of the run's
// first record in file order, as the record-by-record build would.
void KqIndex::Builder::FinishPacked()
{
    if (m_narrow)
        FinishPacked<NarrowEntry>(m_narrowEntries);
    else
        FinishPacked<WideEntry>(m_pairs);
}

template <class Entry, class T> void KqIndex::Builder::FinishPacked(std::vector<T> &entries)
{
    // The entries were taken in the order of their records.
    SortByNumber<Entry>(entries);
    const size_t count = entries.size();
    auto number = [&](size_t e) { return Entry::Number(entries[e]); };
    size_t distinct = 0;
    for (size_t e = 0; e < count; ++e)
        distinct += e == 0 || number(e) != number(e - 1);
    m_index.m_pending->ends.reserve(distinct);
    m_index.m_pending->codes.reserve(distinct * m_width);
    m_index.m_pending->records.reserve(count);
    KqRecordKey &value = m_index.m_template->GetValue();
    std::unique_ptr<KqRecordKey> other(m_probe.Clone());
    std::vector<int32_t> records;
    unsigned char code[8];
    // A key of fewer records than this is a list whatever blocks they lie
    // in (AddKey's test): below the least limit a set needs.
    size_t listBelow = 0;
    if (m_numRecords <= kBlockSize) {
        listBelow = static_cast<size_t>(m_numRecords) / 32 + 2;
    } else {
        const int32_t lastBlock = (m_numRecords - 1) / kBlockSize;
        const auto fewest =
            static_cast<uint32_t>(std::min<int64_t>(m_numRecords, int64_t{lastBlock} * kBlockSize));
        listBelow = fewest / 32 + 1;
    }
    for (size_t run = 0; run < count;) {
        uint64_t firstNumber = number(run);
        int32_t firstRecord = Entry::Record(entries[run]);
        size_t end = run + 1;
        while (end < count && number(end) == number(end - 1))
            ++end;
        if (m_encodingsMayBeEqual) {
            Unpack(firstNumber, code);
            value.SetComparableKey(code);
        }
        while (end < count && m_encodingsMayBeEqual) {
            Unpack(number(end), code);
            other->SetComparableKey(code);
            if (!other->IsEqualTo(value))
                break;
            if (Entry::Record(entries[end]) < firstRecord) {
                firstNumber = number(end);
                firstRecord = Entry::Record(entries[end]);
            }
            ++end;
            while (end < count && number(end) == number(end - 1))
                ++end;
        }
        if (!m_encodingsMayBeEqual && end - run < listBelow) {
            // The records of one encoding, ascending: a list, added as
            // AddKey adds it.
            PendingKeys &pending = *m_index.m_pending;
            const auto key = static_cast<int32_t>(pending.ends.size());
            if (!m_index.m_builtKeyOf.empty()) {
                const auto keyOf = m_index.m_builtKeyOf.begin();
                for (size_t e = run; e < end; ++e)
                    keyOf[Entry::Record(entries[e])] = key;
            }
            const size_t at = pending.codes.size();
            pending.codes.resize(at + m_width);
            Unpack(firstNumber, pending.codes.data() + at);
            for (size_t e = run; e < end; ++e)
                pending.records.push_back(Entry::Record(entries[e]));
            pending.ends.push_back(static_cast<uint32_t>(pending.records.size()));
            run = end;
            continue;
        }
        records.clear();
        for (size_t e = run; e < end; ++e)
            records.push_back(Entry::Record(entries[e]));
        Unpack(firstNumber, code);
        AddKey(records, code);
        run = end;
    }
}

void KqIndex::Builder::FinishCodes()
{
    const uint32_t width = m_width;
    KqRecordKey &value = m_index.m_template->GetValue();
    std::unique_ptr<KqRecordKey> other(m_probe.Clone());
    WideCodeOrder order(m_codes.data(), width);
    const std::vector<std::pair<uint64_t, int32_t>> entries =
        order.Sort(static_cast<size_t>(m_numRecords));
    size_t distinct = 0;
    for (size_t e = 0; e < entries.size(); ++e)
        distinct += e == 0 || !order.Same(entries[e - 1], entries[e]);
    PendingKeys &pending = *m_index.m_pending;
    pending.ends.reserve(distinct);
    pending.codes.reserve(distinct * width);
    pending.records.reserve(entries.size());
    std::vector<int32_t> records;
    size_t run = 0;
    while (run < entries.size()) {
        // A run of equal values; doubles of -0.0 and +0.0 are equal values
        // with neighbouring encodings. The key takes the value of the run's
        // first record in file order, as the record-by-record build would.
        int32_t first = entries[run].second;
        size_t end = run + 1;
        while (end < entries.size() && order.Same(entries[end - 1], entries[end]))
            ++end;
        if (m_encodingsMayBeEqual) {
            value.SetComparableKey(order.CodeOf(first));
            while (end < entries.size()) {
                other->SetComparableKey(order.CodeOf(entries[end].second));
                if (!other->IsEqualTo(value))
                    break;
                first = std::min(first, entries[end].second);
                ++end;
                while (end < entries.size() && order.Same(entries[end - 1], entries[end]))
                    ++end;
            }
        }
        records.clear();
        for (size_t e = run; e < end; ++e)
            records.push_back(entries[e].second);
        AddKey(records, order.CodeOf(first));
        run = end;
    }
}

void KqIndex::Build(KqFile &file, uint16_t fieldNumber, KqProgressInterface &progress)
{
    KqField &field = file.FieldGetInfo(fieldNumber);
    const int32_t step = m_numRecords > kBlockSize ? kBlockProgressStep : kStraightProgressStep;
    KqSetProgressCaption(progress, 64, "Indexing %d records...", m_numRecords);
    KqSetProgressDetail(progress, 64, "Field \"%s\" of \"%s\"", field.GetName(),
                        file.GetTableName());
    progress.SetMinimum(1);
    progress.SetMaximum(m_numRecords);
    progress.SetPosition(1);

    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    Builder builder(*this, field, fieldNumber);
    file.VisitRecords(1, m_numRecords, *record, [&](int32_t i) {
        builder.Take(i, *record);
        if (i % step == 0) {
            progress.SetPosition(i);
            if (!progress.GetContinue())
                ThrowBuildCanceled(
                    "Build of index on field \"%s\" of file \"%s\" was halted by user.",
                    field.GetName(), file.GetTableName());
        }
    });
    builder.Finish();
    progress.SetPosition(m_numRecords);
    progress.SetDetail("");
}

std::vector<std::unique_ptr<KqIndex>>
KqIndex::BuildSeveral(KqFile &file, const std::vector<uint16_t> &fieldNumbers,
                      KqProgressInterface &progress)
{
    const size_t count = fieldNumbers.size();
    std::vector<std::unique_ptr<KqIndex>> built(count);
    // Declared after the indexes they fill, so gone before them.
    std::vector<std::unique_ptr<Builder>> builders(count);
    auto drop = [&](size_t f) {
        builders[f].reset();
        built[f].reset();
    };
    try {
        for (size_t f = 0; f < count; ++f) {
            built[f].reset(new KqIndex(file, fieldNumbers[f]));
            builders[f] = std::make_unique<Builder>(*built[f], file.FieldGetInfo(fieldNumbers[f]),
                                                    fieldNumbers[f]);
        }
        const int32_t numRecords = file.GetNumRecords();
        const int32_t step = numRecords > kBlockSize ? kBlockProgressStep : kStraightProgressStep;
        KqSetProgressCaption(progress, 64, "Indexing %d records...", numRecords);
        KqSetProgressDetail(progress, 64, "%d fields of \"%s\"", static_cast<int>(count),
                            file.GetTableName());
        progress.SetMinimum(1);
        progress.SetMaximum(numRecords);
        progress.SetPosition(1);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        file.VisitRecords(1, numRecords, *record, [&](int32_t i) {
            for (size_t f = 0; f < count; ++f) {
                if (builders[f] == nullptr)
                    continue;
                try {
                    builders[f]->Take(i, *record);
                } catch (KqException &) {
                    drop(f);
                }
            }
            if (i % step == 0) {
                progress.SetPosition(i);
                if (!progress.GetContinue())
                    ThrowBuildCanceled("Build of indexes of file \"%s\" was halted by user.",
                                       file.GetTableName());
            }
        });
        for (size_t f = 0; f < count; ++f) {
            if (builders[f] == nullptr)
                continue;
            try {
                builders[f]->Finish();
                builders[f].reset();
                built[f]->BuildAlternateOrderArray();
            } catch (KqException &) {
                drop(f);
            }
        }
        progress.SetPosition(numRecords);
        progress.SetDetail("");
    } catch (KqException &) {
        for (size_t f = 0; f < count; ++f)
            drop(f);
    } catch (std::exception &) {
        for (size_t f = 0; f < count; ++f)
            drop(f);
    }
    return built;
}

void KqIndex::BuildAlternateOrderArray()
{
    KqWithStdCallpath("BuildAlternateOrderArray()", kClassName, [&] {
        if (m_type != 'A' || m_alternate != nullptr || m_pending != nullptr)
            return;
        m_alternate = new KqVector<KqIndexKey *>();
        // Every key is a copy of the template, so all are texts of its
        // length when it is one.
        const auto *text = dynamic_cast<const KqRecordKeyAlpha *>(&m_template->GetValue());
        if (text == nullptr) {
            BuildAlternateOrderArray(KqIndexKey::AltLess, KqIndexKey::AltEqual);
            return;
        }
        const uint16_t length = text->GetComparableKeyLength();
        auto textOf = [](const KqIndexKey *key) {
            return static_cast<const KqRecordKeyAlpha &>(key->GetValue()).GetText();
        };
        // Without a letter a-z in any value the case-blind order is the
        // plain one, and the keys are in it already.
        const bool folds = std::any_of(m_keys.begin(), m_keys.end(), [&](const KqIndexKey *key) {
            const char *bytes = textOf(key);
            return std::any_of(bytes, bytes + length, [](char c) { return c >= 'a' && c <= 'z'; });
        });
        if (!folds) {
            m_alternate->assign(m_keys.begin(), m_keys.end());
            return;
        }
        BuildAlternateOrderArray(
            [&](const KqIndexKey *left, const KqIndexKey *right) {
                return KqRecordKeyAlpha::AltCompare(textOf(left), textOf(right), length) < 0;
            },
            [&](const KqIndexKey *left, const KqIndexKey *right) {
                return KqRecordKeyAlpha::AltCompare(textOf(left), textOf(right), length) == 0;
            });
    });
}

template <class Less, class Equal>
void KqIndex::BuildAlternateOrderArray(const Less &less, const Equal &equal)
{
    // Inserting each key in key order before the first key that is not
    // less leaves keys that are equal in this order in reverse key order.
    std::vector<KqIndexKey *> sorted(m_keys.begin(), m_keys.end());
    std::stable_sort(sorted.begin(), sorted.end(), less);
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i + 1;
        while (j < sorted.size() && equal(sorted[i], sorted[j]))
            ++j;
        std::reverse(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                     sorted.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
    }
    m_alternate->assign(sorted.begin(), sorted.end());
}

void KqIndex::InsertAlternate(KqIndexKey *key)
{
    if (m_alternate == nullptr)
        return;
    auto place =
        std::lower_bound(m_alternate->begin(), m_alternate->end(), key,
                         [](KqIndexKey *a, KqIndexKey *b) { return KqIndexKey::AltLess(a, b); });
    m_alternate->insert(place, key);
}

// ---- Searching ------------------------------------------------------------------------

const KqVector<KqIndexKey *> &KqIndex::Order(bool alternate) const
{
    MakePendingKeys();
    if (!alternate)
        return m_keys;
    if (m_alternate == nullptr)
        KqThrowException("Cannot search on the given order; no alternate key array.", kClassName);
    return *m_alternate;
}

int32_t KqIndex::LowerBound(const KqRecordKey &value, bool alternate) const
{
    const KqVector<KqIndexKey *> &keys = Order(alternate);
    auto place = std::lower_bound(keys.begin(), keys.end(), &value,
                                  [alternate](const KqIndexKey *key, const KqRecordKey *probe) {
                                      return alternate ? key->GetValue().IsAltLessThan(*probe)
                                                       : key->GetValue().IsLessThan(*probe);
                                  });
    return static_cast<int32_t>(place - keys.begin());
}

void KqIndex::FindRange(const void *value, const void *upper, bool alternate, int32_t &first,
                        int32_t &last)
{
    const KqVector<KqIndexKey *> &keys = Order(alternate);
    std::unique_ptr<KqRecordKey> low(m_template->GetValue().Clone());
    low->SetValue(value);
    first = LowerBound(*low, alternate);
    if (upper == nullptr) {
        // Only the one key found contributes, even when further keys are
        // equal in the alternate order.
        bool found = first < static_cast<int32_t>(keys.size()) &&
                     (alternate ? keys[first]->GetValue().IsAltEqualTo(*low)
                                : keys[first]->GetValue().IsEqualTo(*low));
        last = found ? first + 1 : first;
        return;
    }
    std::unique_ptr<KqRecordKey> high(m_template->GetValue().Clone());
    high->SetValue(upper);
    auto place = std::upper_bound(keys.begin() + first, keys.end(), high.get(),
                                  [alternate](const KqRecordKey *probe, const KqIndexKey *key) {
                                      return alternate ? probe->IsAltLessThan(key->GetValue())
                                                       : probe->IsLessThan(key->GetValue());
                                  });
    last = static_cast<int32_t>(place - keys.begin());
}

void KqIndex::Search(const void *value, const void *upper, KqSet &result, bool alternate)
{
    KqWithCallpath(upper == nullptr ? "SearchExact()" : "SearchRange()", kClassName, [&] {
        int32_t first = 0;
        int32_t last = 0;
        FindRange(value, upper, alternate, first, last);
        const KqVector<KqIndexKey *> &keys = Order(alternate);
        for (int32_t k = first; k < last; ++k)
            keys[k]->GetSet(result);
    });
}

void KqIndex::MaskedSearch(const void *value, const void *upper, KqSet &result, const KqSet &mask,
                           bool alternate)
{
    KqWithCallpath(upper == nullptr ? "MaskExact()" : "MaskRange()", kClassName, [&] {
        int32_t first = 0;
        int32_t last = 0;
        FindRange(value, upper, alternate, first, last);
        const KqVector<KqIndexKey *> &keys = Order(alternate);
        for (int32_t k = first; k < last; ++k)
            keys[k]->GetSet(result, mask);
    });
}

void KqIndex::GetKeyByNumber(int32_t keyNumber, void *out) const
{
    KqWithCallpath("GetKeyByNumber()", kClassName, [&] {
        MakePendingKeys();
        m_keys[keyNumber]->GetValue().GetValue(out);
    });
}

void KqIndex::GetKey(int32_t recordNumber, void *out, KqSet *records)
{
    KqWithCallpath("GetKey()", kClassName, [&] {
        MakePendingKeys();
        MakeStoredInverseIndex();
        if (m_inverse == nullptr)
            KqThrowException("No inverse index.", kClassName);
        KqIndexKey &key = *m_keys[m_inverse->GetKeyNumber(recordNumber)];
        key.GetValue().GetValue(out);
        if (records != nullptr)
            key.GetSet(*records);
    });
}

void KqIndex::MaskRecordsForKey(uint32_t keyNumber, KqSet &result, const KqSet &mask)
{
    KqWithCallpath("MaskRecordsForKey()", kClassName, [&] {
        MakePendingKeys();
        m_keys[static_cast<int32_t>(keyNumber)]->GetSet(result, mask);
    });
}

// ---- Record maintenance ----------------------------------------------------------------

int32_t KqIndex::SetRecord(int32_t recordNumber, const void *value)
{
    return KqWithCallpath("SetRecord()", kClassName, [&] {
        MakeStoredInverseIndex();
        m_builtKeyOf.clear();
        m_template->GetValue().SetValue(value);
        int32_t position = LowerBound(m_template->GetValue(), false);
        if (position < GetNumKeys() &&
            m_keys[position]->GetValue().IsEqualTo(m_template->GetValue())) {
            m_keys[position]->SetRecord(recordNumber);
            return position;
        }
        HeldKey key = NewKey(*m_template);
        key->SetRecord(recordNumber);
        m_keys.insert(m_keys.begin() + position, key.get());
        KqIndexKey *added = key.release();
        InsertAlternate(added);
        if (m_inverse != nullptr)
            m_inverse->AddKeyNumber(position);
        return position;
    });
}

void KqIndex::InsertRecord(int32_t recordNumber, const void *value)
{
    KqWithCallpath("InsertRecord()", kClassName, [&] {
        MakePendingKeys();
        if (recordNumber < 1 || recordNumber > m_numRecords + 1)
            KqThrowException("Set record value of %ld not valid for set with %ld records.", "KqSet",
                             static_cast<long>(recordNumber), static_cast<long>(m_numRecords + 1));
        MakeStoredInverseIndex();
        m_builtKeyOf.clear();
        for (KqIndexKey *key : m_keys)
            key->InsertRecord(recordNumber);
        ++m_numRecords;
        m_template->Resize(m_numRecords);
        int32_t keyNumber = SetRecord(recordNumber, value);
        if (m_inverse != nullptr)
            m_inverse->InsertRecord(recordNumber, keyNumber);
        m_dirty = true;
    });
}

void KqIndex::DeleteRecord(int32_t recordNumber)
{
    KqWithCallpath("DeleteRecord()", kClassName, [&] {
        MakePendingKeys();
        if (recordNumber < 1 || recordNumber > m_numRecords)
            KqThrowException("Set record value of %ld not valid for set with %ld records.", "KqSet",
                             static_cast<long>(recordNumber), static_cast<long>(m_numRecords));
        MakeStoredInverseIndex();
        m_builtKeyOf.clear();
        for (int32_t k = GetNumKeys() - 1; k >= 0; --k) {
            KqIndexKey *key = m_keys[k];
            if (!key->DeleteRecordIsEmpty(recordNumber)) {
                key->Compress();
                continue;
            }
            m_keys.erase(m_keys.begin() + k);
            if (m_alternate != nullptr) {
                auto place = std::find(m_alternate->begin(), m_alternate->end(), key);
                if (place == m_alternate->end())
                    KqThrowException("Unable to find key %d in alternate index", kClassName, k);
                m_alternate->erase(place);
            }
            if (m_inverse != nullptr)
                m_inverse->RemoveKeyNumber(k);
            DropKey(key);
        }
        --m_numRecords;
        m_template->Resize(m_numRecords);
        if (m_inverse != nullptr)
            m_inverse->RemoveRecord(recordNumber);
        m_dirty = true;
    });
}

void KqIndex::UpdateRecord(int32_t recordNumber, const void *value)
{
    KqWithCallpath("UpdateRecord()", kClassName, [&] {
        // Without the inverse index the record's old key is not known; the
        // record is taken out and put back with its new value.
        MakePendingKeys();
        MakeStoredInverseIndex();
        if (m_inverse != nullptr) {
            int32_t keyNumber = m_inverse->GetKeyNumber(recordNumber);
            m_template->GetValue().SetValue(value);
            if (m_template->GetValue().IsEqualTo(m_keys[keyNumber]->GetValue()))
                return;
        }
        DeleteRecord(recordNumber);
        InsertRecord(recordNumber, value);
        m_dirty = true;
    });
}

void KqIndex::DeleteInverseIndex()
{
    delete m_inverse;
    m_inverse = nullptr;
    m_inverseStored = false;
}

KqInverseIndex *KqIndex::GetInverseIndex() const
{
    return KqWithCallpath("GetInverseIndex()", kClassName, [&] {
        MakeStoredInverseIndex();
        return m_inverse;
    });
}

void KqIndex::MakeStoredInverseIndex() const
{
    if (!m_inverseStored)
        return;
    MakePendingKeys();
    // Each record's key, as the stored table gave it: the keys hold each
    // record once, and a record of no key stays -1. The keys keep the form
    // they were read in.
    // A record that two keys hold is the damage the reading left unchecked:
    // the file is refused now, as on reading.
    auto inverse = std::make_unique<KqInverseIndex>(m_numRecords);
    KqSet scratch(m_numRecords, false);
    std::vector<int32_t> members;
    for (int32_t k = 0; k < GetNumKeys(); ++k) {
        scratch.ClearAllRecords();
        m_keys[k]->GetSet(scratch);
        members.clear();
        scratch.AppendMembers(members);
        for (int32_t r : members) {
            if (inverse->GetEntry(r) != -1)
                ThrowDamaged(m_fileName, "a record belongs to two values");
            inverse->SetKey(r, k);
        }
    }
    m_inverse = inverse.release();
    m_inverseStored = false;
}

void KqIndex::KeyRecords(const KqIndexKey &key, std::vector<int32_t> &records) const
{
    records.clear();
    KqSet *set = key.GetRecordSet();
    if (set != nullptr && set->GetNumRecords() == m_numRecords) {
        set->AppendMembers(records);
        return;
    }
    const KqIndexKey::RecordList *list = key.GetList();
    if (set == nullptr && list != nullptr &&
        std::all_of(list->begin(), list->end(),
                    [this](int32_t r) { return r >= 1 && r <= m_numRecords; })) {
        records.assign(list->begin(), list->end());
        std::sort(records.begin(), records.end());
        records.erase(std::unique(records.begin(), records.end()), records.end());
        return;
    }
    // Records outside the index's count: a set of its size refuses them as
    // the index's own set operations do.
    KqSet scratch(m_numRecords, false);
    key.GetSet(scratch);
    scratch.AppendMembers(records);
}

void KqIndex::BuildInverseIndex(KqProgressInterface &progress)
{
    KqWithCallpath("BuildInverseIndex()", kClassName, [&] {
        MakeStoredInverseIndex();
        if (m_inverse != nullptr)
            return;
        KqSetProgressCaption(progress, 64, "Building inverse index for %d keys...", GetNumKeys());
        progress.SetRange(0, GetNumKeys());
        progress.OperationStarting();
        try {
            if (m_builtKeyOf.size() == static_cast<size_t>(m_numRecords) + 1) {
                // Straight after a build from the file's records, which
                // found every record's key and left each key compressed.
                m_inverse = new KqInverseIndex(std::move(m_builtKeyOf));
                m_builtKeyOf.clear();
                // Nothing is left to do key by key: the progress is told of
                // the whole at once, and asked once whether to go on.
                if (GetNumKeys() > 0) {
                    progress.SetPosition(GetNumKeys() - 1);
                    if (!progress.GetContinue()) {
                        DeleteInverseIndex();
                        ThrowBuildCanceled("Build of inverse index interrupted by user.");
                    }
                }
                return;
            }
            MakePendingKeys();
            m_inverse = new KqInverseIndex(m_numRecords);
            std::vector<int32_t> records;
            for (int32_t k = 0; k < GetNumKeys(); ++k) {
                // Each key's own records, ascending: a walk over one set of
                // the file's size per key would make the work keys times
                // records.
                KeyRecords(*m_keys[k], records);
                m_keys[k]->Compress();
                for (int32_t r : records)
                    m_inverse->SetKey(r, k);
                progress.SetPosition(k);
                if (!progress.GetContinue()) {
                    DeleteInverseIndex();
                    ThrowBuildCanceled("Build of inverse index interrupted by user.");
                }
            }
        } catch (KqException &) {
            DeleteInverseIndex();
            throw;
        }
    });
}

// ---- The index file ------------------------------------------------------------------

void KqIndex::Write(KqOutputStreamInterface &stream, int16_t version)
{
    KqWithCallpath("Write()", kClassName, [&] {
        if (version != kVersion400 && version != kVersion420)
            version = kVersion510;
        stream.WriteKqHeader(KqHeader::kIndexFile, version);
        stream.Write(&m_type, 1);
        stream.WriteShort(static_cast<int16_t>(GetValueLength()));
        stream.WriteLong(m_numRecords);
        stream.WriteLong(GetNumKeys());
        if (m_pending != nullptr)
            WritePendingKeys(stream);
        for (const KqIndexKey *key : m_keys)
            key->Write(stream);
        if (version == kVersion400)
            return;
        MakeStoredInverseIndex();
        if (m_useInverse)
            BuildInverseIndex(KqGlobalNullProgress);
        stream.WriteBool(m_inverse != nullptr);
        if (m_inverse == nullptr)
            return;
        if (version == kVersion420)
            m_inverse->WriteV420(stream);
        else
            m_inverse->Write(stream);
    });
}

namespace {

// The bytes of an index file's keys gathered in memory and handed to the
// file's stream in large pieces: the file holds a value and a record list
// for every key, most of them of a record or two, and each of those small
// writes went through the stream on its own.
class GatheredWrites : public KqOutputStreamInterface
{
public:
    explicit GatheredWrites(KqOutputStreamInterface &to)
        : m_to(to), m_bytes(new unsigned char[kPiece])
    {
    }

    KqString &GetFileName(KqString &name) override { return m_to.GetFileName(name); }

    void Write(const void *buffer, uint32_t length) override
    {
        if (m_used + length > kPiece) {
            HandOn();
            if (length >= kPiece) {
                m_to.Write(buffer, length);
                return;
            }
        }
        std::memcpy(m_bytes.get() + m_used, buffer, length);
        m_used += length;
    }

    // A record list as KqWriteInt32Array writes it: its header (type 0,
    // version 400, elements of 4 bytes, block mark 128, byte count, count,
    // base 0), then the records.
    void WriteRecordList(const int32_t *records, size_t count)
    {
        unsigned char head[24] = {0, 0, 0, 0, 0x90, 0x01, 4, 0, 128, 0, 0, 0};
        const auto number = static_cast<uint32_t>(count);
        os::StoreLittleEndian(head + 12, number * 4, 4);
        os::StoreLittleEndian(head + 16, number, 4);
        Write(head, sizeof head);
        if constexpr (std::endian::native == std::endian::little) {
            Write(records, number * 4);
        } else {
            for (size_t r = 0; r < count; ++r) {
                unsigned char record[4];
                os::StoreLittleEndian(record, static_cast<uint32_t>(records[r]), 4);
                Write(record, 4);
            }
        }
    }

    void HandOn()
    {
        if (m_used == 0)
            return;
        m_to.Write(m_bytes.get(), static_cast<uint32_t>(m_used));
        m_used = 0;
    }

private:
    static constexpr size_t kPiece = size_t{256} * 1024;
    KqOutputStreamInterface &m_to;
    std::unique_ptr<unsigned char[]> m_bytes;
    size_t m_used = 0;
};

} // namespace

void KqIndex::WritePendingKeys(KqOutputStreamInterface &stream)
{
    // Each key as a made key writes itself: a list straight from the
    // records, a set (rare) through a key made for the moment.
    const PendingKeys &pending = *m_pending;
    KqRecordKey &value = m_template->GetValue();
    GatheredWrites gathered(stream);
    // A whole number's value is written as its type writes it, little-endian
    // (Write of the key's value): its encoding's bytes in the other order,
    // a signed type's sign bit turned back.
    const bool whole = std::string_view("SUIW").find(m_type) != std::string_view::npos &&
                       pending.width == (m_type == 'S' || m_type == 'U' ? 2u : 4u);
    const unsigned char sign = m_type == 'S' || m_type == 'I' ? 0x80 : 0;
    size_t nextSet = 0;
    for (size_t k = 0, from = 0; k < pending.ends.size(); from = pending.ends[k++]) {
        const unsigned char *code = pending.codes.data() + k * pending.width;
        const int32_t *records = pending.records.data() + from;
        const size_t count = pending.ends[k] - from;
        if (nextSet < pending.sets.size() && pending.sets[nextSet] == k) {
            ++nextSet;
            MakeBuiltKey(code, records, count, true)->Write(gathered);
            continue;
        }
        if (whole) {
            const uint32_t width = pending.width == 2 ? 2 : 4;
            unsigned char bytes[4] = {};
            for (uint32_t b = 0; b < width; ++b)
                bytes[b] = code[width - 1 - b];
            bytes[width - 1] ^= sign;
            gathered.Write(bytes, width);
        } else {
            value.SetComparableKey(code);
            KqIndexKey::WriteValue(gathered, value);
        }
        const unsigned char listForm = 0;
        gathered.Write(&listForm, 1);
        gathered.WriteRecordList(records, count);
    }
    gathered.HandOn();
}

void KqIndex::Read(KqInputStreamInterface &stream, bool acceptRecordCount)
{
    KqWithCallpath("Read()", kClassName, [&] {
        KqString fileName;
        stream.GetFileName(fileName);
        try {
            // The file is taken in one read and apart in memory; the keys'
            // record sets stay there, in their stored form, until a key's
            // records are wanted. A stored inverse table, which is not read,
            // is not fetched either; should the keys reach further than
            // its size said, the file is read again whole.
            auto *io = dynamic_cast<KqIOInterface *>(&stream);
            const nativeint start = io != nullptr ? io->Tell64() : 0;
            bool whole = io == nullptr;
            if (io != nullptr) {
                const nativeint total = io->GetFileSize64() - start;
                unsigned char header[kIndexHeaderSize] = {};
                nativeint wanted = total;
                if (total >= kIndexHeaderSize) {
                    io->ReadFrom(start, header, kIndexHeaderSize, true);
                    const int64_t unread = StoredInverseSize(header);
                    if (unread > 0 && unread < total - kIndexHeaderSize)
                        wanted = total - unread;
                }
                m_storedSize = 0;
                ReadStoredBytes(*io, start, static_cast<size_t>(std::max<nativeint>(wanted, 0)));
                whole = wanted == total;
                io->Seek64Absolute(start + total);
            } else {
                std::vector<unsigned char> rest = ReadRest(stream);
                m_storedSize = rest.size();
                m_storedBytes.reset(new unsigned char[std::max<size_t>(m_storedSize, 1)]);
                if (m_storedSize > 0)
                    std::memcpy(m_storedBytes.get(), rest.data(), m_storedSize);
            }
            try {
                ReadKeys(fileName, acceptRecordCount);
            } catch (KqIndexFileDamaged &) {
                // Found in what was read: the rest cannot mend it.
                throw;
            } catch (KqException &) {
                if (whole)
                    throw;
                const nativeint total = io->GetFileSize64() - start;
                ReadStoredBytes(*io, start, static_cast<size_t>(std::max<nativeint>(total, 0)));
                ReadKeys(fileName, acceptRecordCount);
            }
        } catch (KqIndexFileDamaged &) {
            throw;
        } catch (KqException &error) {
            // An index left half read is of no use either; its owner deletes
            // it.
            KqIndexFileDamaged damaged;
            static_cast<KqException &>(damaged) = error;
            KqString message;
            message.printf("Index file \"%s\" is damaged: %s", fileName.GetCString(),
                           error.GetMessage());
            damaged.SetMessageText(message);
            throw damaged;
        }
    });
}

void KqIndex::ReadStoredBytes(KqIOInterface &io, nativeint start, size_t size)
{
    // The keys of the bytes before go first: they point into them. Those
    // bytes begin the new ones.
    DestroyKeyArray();
    // Not zeroed: every byte is read over.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[std::max<size_t>(size, 1)]);
    size_t kept = std::min(size, m_storedSize);
    if (kept > 0)
        std::memcpy(bytes.get(), m_storedBytes.get(), kept);
    m_storedBytes.reset();
    m_storedSize = 0;
    constexpr size_t kMostAtOnce = size_t{1} << 30;
    for (size_t done = kept; done < size;) {
        auto length = static_cast<uint32_t>(std::min(kMostAtOnce, size - done));
        io.ReadFrom(start + static_cast<nativeint>(done), bytes.get() + done, length, true);
        done += length;
    }
    m_storedBytes = std::move(bytes);
    m_storedSize = size;
}

void KqIndex::ReadKeys(const KqString &fileName, bool acceptRecordCount)
{
    KqMemoryInputStream in(m_storedBytes.get(), m_storedSize, fileName.GetCString());
    int16_t version = in.ReadKqHeader(KqHeader::kIndexFile);
    char type = 0;
    in.Read(&type, 1, true);
    int16_t valueLength = in.ReadShort();
    int32_t numRecords = in.ReadLong();
    if (valueLength != static_cast<int16_t>(GetValueLength()))
        ThrowUnusable("Index file \"%s\" has field length of %hd, but field length is %hd",
                      fileName.GetCString(), valueLength, static_cast<int16_t>(GetValueLength()));
    if (!acceptRecordCount && numRecords != m_numRecords)
        ThrowOutOfDate(fileName, numRecords, m_numRecords);
    if (type != m_type)
        ThrowUnusable("Index file \"%s\" is for field of type '%c', but field  is of type '%c'",
                      fileName.GetCString(), type, m_type);
    if (numRecords < 0)
        ThrowDamaged(fileName, "negative record count");
    m_numRecords = numRecords;
    m_template->Resize(numRecords);
    int32_t numKeys = in.ReadLong();
    // Every key holds at least one record.
    if (numKeys < 0 || numKeys > numRecords)
        ThrowDamaged(fileName, "key count out of range");
    DestroyKeyArray();
    DeleteInverseIndex();
    m_fileName = fileName;
    // Each key takes at least 9 bytes.
    m_keys.reserve(std::min(static_cast<size_t>(numKeys), m_storedSize / 9));
    for (int32_t k = 0; k < numKeys; ++k) {
        HeldKey key = NewKey(*m_template);
        key->ReadStored(in, m_fileName.GetCString());
        // Keys are stored in order; one out of order goes to its
        // place.
        int32_t position = GetNumKeys();
        if (position > 0 && !m_keys[position - 1]->GetValue().IsLessThan(key->GetValue()))
            position = LowerBound(key->GetValue(), false);
        if (position < GetNumKeys() && m_keys[position]->GetValue().IsEqualTo(key->GetValue()))
            ThrowDamaged(fileName, "a value is stored twice");
        m_keys.insert(m_keys.begin() + position, key.get());
        InsertAlternate(key.release());
    }
    // The stored inverse index is left unread: it is made from the
    // keys when something wants it.
    if (version > 419 && in.ReadBool())
        m_inverseStored = true;
    CheckConsistency(fileName);
}

// A stored index is trusted as far as it can be checked without decoding
// every set: each set is of the index's size and selects as many records as
// its count says (measured on reading), each list holds records of the
// index's range in ascending order, no record is in two lists, no key is
// empty, and the keys hold no more records than the index has. That no
// record is in two sets is checked when the sets are all decoded, as the
// inverse index is made.
void KqIndex::CheckConsistency(const char *fileName)
{
    KqString name(fileName);
    std::unique_ptr<KqSet> listed;
    int64_t total = 0;
    for (int32_t k = 0; k < GetNumKeys(); ++k) {
        const KqIndexKey &key = *m_keys[k];
        if (key.GetIsSet()) {
            if (key.GetSetNumRecords() != m_numRecords)
                ThrowDamaged(name, "a record set has the wrong size");
        } else {
            const KqIndexKey::RecordList &list = *key.GetList();
            if (key.GetListHadLowerBound())
                ThrowDamaged(name, "a record list has a lower bound");
            if (listed == nullptr) {
                listed = std::make_unique<KqSet>(m_numRecords, false);
                listed->PrivateExpand();
            }
            int32_t previous = 0;
            for (int32_t record : list) {
                if (record <= previous || record > m_numRecords)
                    ThrowDamaged(name, "a record number is out of order or out of range");
                if (listed->Holds(record))
                    ThrowDamaged(name, "a record belongs to two values");
                listed->Put(record, true);
                previous = record;
            }
        }
        int32_t count = key.GetCount();
        if (count == 0)
            ThrowDamaged(name, "a value has no records");
        total += count;
    }
    if (total > m_numRecords)
        ThrowDamaged(name, "a record belongs to two values");
}

std::vector<unsigned char> KqIndex::ReadRest(KqInputStreamInterface &stream)
{
    std::vector<unsigned char> bytes;
    size_t piece = 65536;
    for (;;) {
        size_t size = bytes.size();
        bytes.resize(size + piece);
        uint32_t got = stream.Read(bytes.data() + size, static_cast<uint32_t>(piece), false);
        bytes.resize(size + got);
        if (got == 0)
            return bytes;
        piece = std::min<size_t>(piece * 2, size_t{1} << 26);
    }
}
