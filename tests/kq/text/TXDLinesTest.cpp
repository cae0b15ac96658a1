// Lines read many at a time and their fields read in place, against the
// record-at-a-time reads they stand in for.
#include "kq/core/KqNullProgress.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"
#include "kq/text/TXDLineField.h"
#include "kq/text/TXDRec.h"

#include "TextTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using texttest::AddFields;

namespace {

// The bits of a double, so that not-a-number compares equal to itself.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// Whether bytes hold a whole number, and its value, as a byte at a time
// with the value held at 2^40 at every digit: the reading that the one in
// place must match.
bool WholeNumberOf(const char *bytes, int32_t avail, long long &value)
{
    constexpr long long kHeld = 1LL << 40;
    int32_t n = 0;
    while (n < avail && bytes[n] == ' ')
        ++n;
    const bool negative = n < avail && bytes[n] == '-';
    if (n < avail && (bytes[n] == '-' || bytes[n] == '+'))
        ++n;
    const int32_t first = n;
    long long result = 0;
    for (; n < avail && bytes[n] >= '0' && bytes[n] <= '9'; ++n)
        result = std::min(result * 10 + (bytes[n] - '0'), kHeld);
    bool digits = n != first;
    if (n < avail && bytes[n] == '.')
        for (++n; n < avail && bytes[n] == '0'; ++n)
            digits = true;
    if (!digits)
        return false;
    for (; n < avail; ++n)
        if (bytes[n] != ' ')
            return false;
    value = negative ? -result : result;
    return true;
}

// The number a field's text gives as the record has always read it: its
// bytes, blanks for those the line lacks, trailing blanks dropped, read by
// the C library (which skips leading white space); a blank field gives the
// blank value.
template <class T> T RecordReading(const char *bytes, int32_t avail, T blank)
{
    std::string text(bytes, static_cast<size_t>(avail));
    text.erase(text.find_last_not_of(' ') + 1);
    if (text.empty() || text.front() == '\0')
        return blank;
    if constexpr (std::is_same_v<T, double>)
        return std::strtod(text.c_str(), nullptr);
    else
        return static_cast<T>(std::strtoll(text.c_str(), nullptr, 10));
}

// Whether bytes are 1 to 15 digits with only blanks about them: the text
// read in place, without the C library.
bool IsPlainDigits(const char *bytes, int32_t avail)
{
    const std::string text(bytes, static_cast<size_t>(avail));
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    const size_t end = text.find_first_not_of("0123456789", first);
    const size_t digits = (end == std::string::npos ? text.size() : end) - first;
    return digits >= 1 && digits <= 15 &&
           (end == std::string::npos || text.find_first_not_of(' ', end) == std::string::npos);
}

// Every kind of text a number field may hold reads in place as the record's
// getters read it: in a field the line holds whole, in one it holds in part
// and in one past its end. A whole number, the plain digits read without
// the C library and the trimmed text are what the bytes give.
TEST(TXDLineField, ReadsWhatTheRecordReads)
{
    KqPointerVector<KqField> fields;
    // "count" and "short" are read as a word: the bytes past "short" are
    // another field's.
    AddFields(fields, {{"whole", 'N', 0, 20, 0},
                       {"across", 'I', 22, 6, 0},
                       {"beyond", 'I', 30, 4, 0},
                       {"count", 'I', 0, 8, 0},
                       {"short", 'I', 0, 5, 0}});
    const int32_t lineLength = 27; // 25 bytes of data: "across" holds 3 of its 6
    TXDRec reference(fields, nullptr, lineLength, TXDRec::kEolCRLF);
    TXDRec spare(fields, nullptr, lineLength, TXDRec::kEolCRLF);
    const std::string texts[] = {
        "", "0", "42", "0042", " 42", "-7", "+7", "12ab", "12 3", "ab", "2.5", "2.5e3", "1e999",
        "nan", "inf", "123456789012345", "1234567890123456", "99999999999", "4294967296",
        std::string("12\0 9", 5), std::string("\0 1", 3), "7  ", "  ", "  42  ", "11.0", "11.",
        "11.50", "-0", "-.0", ".", "+", "- 1", "12abc", "1e3x", "1e3", "999999999999",
        "1099511627775", "1099511627776", "1099511627777", "-2147483649", "99999999999999999999",
        "12345678", "1234567 ", "00000009", "1234 678", "98765x", "9:", "/9",
        "\x80"
        "1",
        "1\xff", std::string("5\0", 2),
        // Leading blanks: numbers right-aligned
        // in their columns, and what is not one.
        " 12", "      12", "   12", "     501", "    5599", "   366001", "  -3", "     -3", " +7",
        " 1 2", "   12 3", "  12x", "    ab", "  .", "   2.5", "   11.0", "   1e3", "  0042",
        " 123456789012345", "  1234567890123456", "       ", "        9", "\t12", " \t12", "12\t",
        "  \x80"
        "1",
        std::string("  \0 1", 5), std::string("   7\0", 5)};
    for (const std::string &text : texts) {
        std::string line(static_cast<size_t>(reference.GetDataLength()), ' ');
        line.replace(0, text.size(), text);
        line.replace(22, std::min<size_t>(text.size(), 3), text.substr(0, 3));
        reference.SetRecordData(line.data());
        for (uint16_t n = 0; n < 5; ++n) {
            const TXDLineField field(spare, n);
            SCOPED_TRACE("field " + std::to_string(n) + " text \"" + text + "\"");
            const char *bytes = nullptr;
            int32_t avail = 0;
            ASSERT_TRUE(reference.PeekAlpha(n, bytes, avail));
            EXPECT_EQ(field.IsBlank(line.data()), reference.GetIsBlank(n));
            EXPECT_EQ(field.Long(line.data()), reference.GetLong(n));
            EXPECT_EQ(Bits(field.Number(line.data())), Bits(reference.GetNumber(n)));
            // The record's own getters read as they always have.
            EXPECT_EQ(reference.GetLong(n),
                      RecordReading<int32_t>(bytes, avail, TXDRec::kBlankLong));
            EXPECT_EQ(reference.GetShort(n),
                      RecordReading<int16_t>(bytes, avail, TXDRec::kBlankShort));
            EXPECT_EQ(Bits(reference.GetNumber(n)),
                      Bits(RecordReading<double>(bytes, avail, TXDRec::kBlankNumber)));
            long long value = -1, expected = -1;
            EXPECT_EQ(field.WholeNumber(line.data(), value), WholeNumberOf(bytes, avail, expected));
            EXPECT_EQ(value, expected);
            // Plain digits, left- or right-aligned, are read in place, and
            // read as the record reads them.
            long long plain = -1;
            EXPECT_EQ(field.PlainWhole(line.data(), plain), IsPlainDigits(bytes, avail));
            if (field.PlainWhole(line.data(), plain)) {
                EXPECT_EQ(Bits(static_cast<double>(plain)), Bits(reference.GetNumber(n)));
            }
            long long peeked = -1;
            EXPECT_EQ(reference.PeekPlainNumber(n, peeked), IsPlainDigits(bytes, avail));
            std::string trimmed(bytes, static_cast<size_t>(avail));
            trimmed.erase(0, std::min(trimmed.find_first_not_of(' '), trimmed.size()));
            trimmed.erase(trimmed.find_last_not_of(' ') + 1);
            EXPECT_EQ(field.Trimmed(line.data()), trimmed);
            EXPECT_EQ(field.TrimmedText(line.data()), trimmed);
        }
    }
}

// A field too wide for a number's text is refused as the record refuses it.
TEST(TXDLineField, AWideFieldIsRefusedAsByTheRecord)
{
    KqPointerVector<KqField> fields;
    AddFields(fields, {{"wide", 'N', 0, 32, 2}});
    TXDRec record(fields, nullptr, 34, TXDRec::kEolCRLF);
    const TXDLineField field(record, 0);
    std::string line(32, ' ');
    line.replace(0, 3, "1.5");
    const char *refusal = "Buffer 32 too small in GetAlpha() of TXDRec; need buffer length of 33";
    EXPECT_EQ(MessageOf([&] { field.Number(line.data()); }), refusal);
    EXPECT_EQ(MessageOf([&] { field.Long(line.data()); }), refusal);
    EXPECT_FALSE(field.IsBlank(line.data()));
}

class TXDLinesTest : public ::testing::Test
{
protected:
    // Six lines of a code and a name.
    TXDLinesTest()
    {
        WriteWholeFile(scratch / "data.kqs",
                       "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=6\r\n"
                       "[Field1]\r\nFieldName=Code\r\nType=I\r\nLength=3\r\nByteOffset=0\r\n"
                       "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=3\r\nByteOffset=3\r\n");
        WriteWholeFile(scratch / "data.txd", "001abc\r\n002def\r\n003ghi\r\n004jkl\r\n005mno\r\n"
                                             "006pqr\r\n");
    }
    std::string DataName() { return scratch / "data.txd"; }
    // Scrambles the data file with the password, when one is given.
    void Scramble(const char *password)
    {
        if (*password == '\0')
            return;
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
        file.KqEncrypt(password);
    }

    // The lines of the records, read one record at a time.
    static std::string OneByOne(TXDFile &file, const std::vector<int32_t> &records)
    {
        std::string lines;
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int32_t n : records) {
            file.GotoRecord(n, record.get());
            const TXDRec &line = dynamic_cast<const TXDRec &>(*record);
            lines.append(line.GetLine(), static_cast<size_t>(line.GetLineLength()));
        }
        return lines;
    }

    ScratchDir scratch;
};

// Runs of consecutive records and single ones, in any order, plain and
// scrambled, give the lines the record reads give; the current record
// stays where it was.
TEST_F(TXDLinesTest, GiveTheLinesOfTheRecordsInTheirOrder)
{
    const std::vector<std::vector<int32_t>> lists = {
        {1}, {1, 2, 3, 4, 5, 6}, {6, 5, 4}, {2, 3, 5, 1, 2}, {4, 6}, {}};
    for (const char *password : {"", "Secret"}) {
        Scramble(password);
        TXDFile file(DataName().c_str(), KQIO_READ, password);
        file.GotoRecord(3, nullptr);
        for (const std::vector<int32_t> &records : lists) {
            std::string lines(records.size() * 8, '?');
            file.ReadLines(records.data(), records.size(), lines.data());
            EXPECT_EQ(lines, OneByOne(file, records)) << password << " " << records.size();
            if (*password == '\0' && records.size() == 1) {
                EXPECT_EQ(lines, "001abc\r\n");
            }
        }
        file.GotoRecord(3, nullptr);
        std::vector<int32_t> more = {1, 2};
        std::string two(16, '?');
        file.ReadLines(more.data(), more.size(), two.data());
        EXPECT_EQ(file.GetCurrentRecordNumber(), 3);
    }
}

// Lines lent from memory are read there instead of from the file, plain
// and scrambled alike: a search sees the lent bytes, the lines after them
// (also in a run that begins among them) are the file's, and once the loan
// ends the file is read again.
TEST_F(TXDLinesTest, LinesLentFromMemoryAreReadThere)
{
    for (const char *password : {"", "Secret"}) {
        SCOPED_TRACE(password);
        Scramble(password);
        TXDFile file(DataName().c_str(), KQIO_READ, password);
        const std::string disk = ReadWholeFile(DataName());
        const std::string fromFile = OneByOne(file, {1, 2, 3, 4, 5, 6});
        // The first three lines lent, the second one's name scrambled
        // (or not) as "zzz": a line the file does not hold.
        std::string lent = disk.substr(0, 24);
        std::string zzz = fromFile.substr(8, 8);
        zzz.replace(3, 3, "zzz");
        if (*password != '\0')
            KqFileRecord::Encrypt(zzz.data(), 8, password);
        lent.replace(8, 8, zzz);
        std::string expected = fromFile;
        expected.replace(11, 3, "zzz");
        file.ReadLinesFrom(lent.data(), lent.size());
        std::string lines(48, '?');
        ASSERT_TRUE(file.ReadLines(1, 3, lines.data()));
        EXPECT_EQ(lines.substr(0, 24), expected.substr(0, 24));
        ASSERT_TRUE(file.ReadLines(4, 3, lines.data()));
        EXPECT_EQ(lines.substr(0, 24), fromFile.substr(24));
        ASSERT_TRUE(file.ReadLines(2, 3, lines.data()));
        EXPECT_EQ(lines.substr(0, 24), expected.substr(8, 24));
        KqNullProgress progress;
        KqSearchFile(file, "{Name}=zzz", false, progress);
        std::vector<int32_t> found;
        file.GetSystemSet().AppendMembers(found);
        EXPECT_EQ(found, std::vector<int32_t>{2});
        file.ReadLinesFrom(nullptr, 0);
        KqSearchFile(file, "{Name}=zzz", false, progress);
        found.clear();
        file.GetSystemSet().AppendMembers(found);
        EXPECT_TRUE(found.empty());
    }
}

// Runs read through the windows read ahead give the file's lines whichever
// way they go: forward at two places at once, carrying on past a window,
// more places than windows, backward, again, longer than a window; plain
// and scrambled. Lines the file no longer holds are refused as without them
// (the file is larger than the buffer that holds its first lines).
TEST_F(TXDLinesTest, LinesReadAheadAreTheFilesLines)
{
    std::string data;
    char line[16];
    for (int n = 1; n <= 40000; ++n) {
        std::snprintf(line, sizeof line, "%03d%03d\r\n", n % 1000, n / 1000 % 1000);
        data += line;
    }
    WriteWholeFile(scratch / "data.txd", data);
    const std::vector<std::vector<int32_t>> lists = {{1},
                                                     {4},
                                                     {2},
                                                     {5},
                                                     {3},
                                                     {6},
                                                     {1, 2},
                                                     {3},
                                                     {4, 5},
                                                     {6},
                                                     {2},
                                                     {5},
                                                     {3, 4},
                                                     {1},
                                                     {6, 5, 4, 3, 2, 1},
                                                     {2, 3, 4, 5},
                                                     {1, 4, 2, 5, 3, 6},
                                                     {6},
                                                     {6},
                                                     {1}};
    for (const char *password : {"", "Secret"}) {
        SCOPED_TRACE(password);
        Scramble(password);
        TXDFile plain(DataName().c_str(), KQIO_READ, password);
        TXDFile ahead(DataName().c_str(), KQIO_READ, password);
        // Two windows of at most three lines.
        ahead.ReadAhead(2, 24);
        for (size_t n = 0; n < lists.size(); ++n) {
            const std::vector<int32_t> &records = lists[n];
            std::string lines(records.size() * 8, '?');
            ahead.ReadLines(records.data(), records.size(), lines.data());
            EXPECT_EQ(lines, OneByOne(plain, records)) << "list " << n;
        }
    }
    // The file is scrambled now.
    TXDFile plain(DataName().c_str(), KQIO_READ, "Secret");
    TXDFile ahead(DataName().c_str(), KQIO_READ, "Secret");
    ahead.ReadAhead(2, 24);
    std::filesystem::resize_file(DataName(), 1000 * 8);
    const std::vector<int32_t> records = {30000, 30001};
    std::string lines(16, '?');
    const std::string refused =
        MessageOf([&] { plain.ReadLines(records.data(), records.size(), lines.data()); });
    EXPECT_NE(refused, "(nothing raised)");
    EXPECT_EQ(MessageOf([&] { ahead.ReadLines(records.data(), records.size(), lines.data()); }),
              refused);
}

TEST_F(TXDLinesTest, RecordsOutsideTheFileAreRefused)
{
    TXDFile file(DataName().c_str());
    std::string lines(32, '?');
    struct Case
    {
        std::vector<int32_t> records;
        const char *message;
    } cases[] = {{{0}, "Record 0 is out of range [1..6]"},
                 {{5, 6, 7}, "Record 7 is out of range [1..6]"},
                 {{2, 9}, "Record 9 is out of range [1..6]"}};
    for (const Case &c : cases)
        EXPECT_EQ(
            MessageOf([&] { file.ReadLines(c.records.data(), c.records.size(), lines.data()); }),
            c.message);
}

} // namespace
