/*
 * Checks the byte forms that the typed stream calls, KqString and KqVector write and read, along
 * with line and terminator reading and the errors for short or bad input. Data lives in a
 * MemoryStream: a test writes, rewinds and reads back, or starts from hand-made bytes and reads on
 * from where the last call stopped. Reads must follow the order of the writes, since a plain value
 * carries no type in its bytes. Failure tests compare exact messages, so a changed wording or
 * offset shows up here.
 */
#include "tests/support/MemoryStream.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqHeader.h"
#include "kq/core/KqIOStreamingException.h"
#include "kq/core/KqVector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace {

using Bytes = std::vector<unsigned char>;

// Each case writes to a stream of its own and compares the whole output, so an extra byte fails as
// much as a wrong one. Text counts include the NUL: "abc" stores 4, the empty text stores 1, and a
// null pointer stores 0 with nothing after it, which keeps null and empty apart.
TEST(KqTypedStream, WritesEachTypeLittleEndian)
{
    struct Case
    {
        const char *name;
        // The bounded WriteString adds its end character only when the text stops before the
        // maximum: with maximum 4, "ab" becomes "ab|" but "abcdef" becomes "abcd". A maximum of 0
        // writes nothing, and null text counts as empty, leaving just the '|'.
        std::function<void(KqOutputStreamInterface &)> write;
        // A header is a four-byte tag and a two-byte version, so 400 = 0x190 is stored as 90 01.
        // The tag is widened from one signed byte, which turns -2 into FE FF FF FF.
        Bytes bytes;
    };
    const Case cases[] = {
        {"bool true", [](auto &s) { s.WriteBool(true); }, {0x01}},
        {"bool false", [](auto &s) { s.WriteBool(false); }, {0x00}},
        {"short -2", [](auto &s) { s.WriteShort(-2); }, {0xFE, 0xFF}},
        {"unsigned short", [](auto &s) { s.WriteUnsignedShort(0x1234); }, {0x34, 0x12}},
        {"long -2", [](auto &s) { s.WriteLong(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int", [](auto &s) { s.WriteInt(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
        {"unsigned long",
         [](auto &s) { s.WriteUnsignedLong(0xA1B2C3D4u); },
         {0xD4, 0xC3, 0xB2, 0xA1}},
        {"unsigned native",
         [](auto &s) { s.WriteUnsignedNative(0x0102030405060708ull); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"double 1.0", [](auto &s) { s.WriteDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"C string abc", [](auto &s) { s.WriteCString("abc"); }, {0x04, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"null C string", [](auto &s) { s.WriteCString(nullptr); }, {0, 0, 0, 0}},
        {"empty C string", [](auto &s) { s.WriteCString(""); }, {0x01, 0, 0, 0, 0}},
        {"text with NUL", [](auto &s) { s.WriteString("ab", true); }, {'a', 'b', 0}},
        {"text without NUL", [](auto &s) { s.WriteString("ab", false); }, {'a', 'b'}},
        {"bounded text cut",
         [](auto &s) { s.WriteString("abcdef", 4u, '|'); },
         {'a', 'b', 'c', 'd'}},
        {"bounded text short", [](auto &s) { s.WriteString("ab", 4u, '|'); }, {'a', 'b', '|'}},
        {"bounded null text", [](auto &s) { s.WriteString(nullptr, 4u, '|'); }, {'|'}},
        {"bounded text maximum 0", [](auto &s) { s.WriteString("ab", 0u, '|'); }, {}},
        {"line", [](auto &s) { s.WriteLine("ab"); }, {'a', 'b', '\r', '\n'}},
        {"header of a set",
         [](auto &s) { s.WriteKqHeader(KqHeader::kSet, 400); },
         {0x0B, 0, 0, 0, 0x90, 0x01}},
        {"header tag sign-extended",
         [](auto &s) { s.WriteKqHeader(static_cast<char>(-2), 1); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00}},
    };
    for (const Case &c : cases) {
        MemoryStream stream;
        c.write(stream);
        EXPECT_EQ(stream.Bytes(), c.bytes) << c.name;
    }
}

TEST(KqTypedStream, ReadsBackWhatWasWritten)
{
    MemoryStream stream;
    stream.WriteBool(true);
    stream.WriteShort(std::numeric_limits<int16_t>::min());
    stream.WriteUnsignedShort(65535);
    stream.WriteLong(std::numeric_limits<int32_t>::min());
    stream.WriteUnsignedLong(4000000000u);
    stream.WriteUnsignedNative(0xFFFFFFFFFFFFFFFEull);
    stream.WriteDouble(-0.1);
    stream.Rewind();
    EXPECT_TRUE(stream.ReadBool());
    EXPECT_EQ(stream.ReadShort(), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(stream.ReadUnsignedShort(), 65535);
    EXPECT_EQ(stream.ReadInt(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(stream.ReadUnsignedLong(), 4000000000u);
    EXPECT_EQ(stream.ReadUnsignedNative(), 0xFFFFFFFFFFFFFFFEull);
    // Exact comparison is right although 0.1 has no exact binary form: the eight bytes come back
    // unchanged, so no rounding takes place.
    EXPECT_EQ(stream.ReadDouble(), -0.1);
}

TEST(KqTypedStream, AnyNonZeroByteReadsAsTrue)
{
    // WriteBool stores 0 or 1, yet the reader must test against zero and not against 1: 0x02 is
    // true as well.
    MemoryStream stream(Bytes{0x02, 0x00});
    EXPECT_TRUE(stream.ReadBool());
    EXPECT_FALSE(stream.ReadBool());
}

TEST(KqTypedStream, ShortReadRaisesAndAddsTheReaderToTheTrail)
{
    // ReadLong needs four bytes and gets three. The reported offset is 3, where the data ran out,
    // and not 0, where the read began.
    MemoryStream stream(Bytes{0x01, 0x02, 0x03});
    try {
        stream.ReadLong();
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Unable to perform a required read at offset 3 of \"memory\"");
        EXPECT_STREQ(e.GetCallpath(), "ReadLong() of KqInputStreamInterface");
    }
}

TEST(KqCountedString, ReadsTheTextWithItsNul)
{
    MemoryStream stream(Bytes{0x04, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0});
    // ReadCString takes the pointer by reference and puts its own block there, so it starts out
    // null here, and the caller frees the result with KqFree.
    char *text = nullptr;
    EXPECT_STREQ(stream.ReadCString(text), "abc");
    EXPECT_STREQ(text, "abc");
    // A stored count of 0 gives an empty text, and the old one is released.
    stream.ReadCString(text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    KqFree(text);
}

TEST(KqCountedString, LongTextCrossesTheReadPieces)
{
    std::string long_text(200000, 'x');
    MemoryStream stream;
    stream.WriteCString(long_text.c_str());
    stream.Rewind();
    char *text = nullptr;
    stream.ReadCString(text);
    EXPECT_EQ(std::string(text), long_text);
    KqFree(text);
}

// A negative count is refused by its value, while one that is too large fails when the data runs
// out: 0x10 asks for 16 bytes, three follow the four count bytes, and the error names offset 7. A
// count of 2147483647 over one byte gives offset 5 in the same way.
TEST(KqCountedString, RefusesACountThatTheStreamCannotHold)
{
    struct Case
    {
        const char *name;
        Bytes bytes;
        const char *message;
    };
    const Case cases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, "Stored text length -1 is negative"},
        {"most negative count",
         {0x00, 0x00, 0x00, 0x80},
         "Stored text length -2147483648 is negative"},
        {"count past the end",
         {0x10, 0, 0, 0, 'a', 'b', 0},
         "Unable to perform a required read at offset 7 of \"memory\""},
        {"largest count",
         {0xFF, 0xFF, 0xFF, 0x7F, 'a'},
         "Unable to perform a required read at offset 5 of \"memory\""},
    };
    for (const Case &c : cases) {
        MemoryStream stream(c.bytes);
        char *text = static_cast<char *>(KqAllocate(4));
        try {
            stream.ReadCString(text);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (KqException &e) {
            EXPECT_STREQ(e.GetMessage(), c.message) << c.name;
            // The pointer is null after a failure, so the caller's old block cannot be used or
            // freed again through it.
            EXPECT_EQ(text, nullptr) << c.name;
        }
        KqFree(text);
    }
}

// KqString shares the counted form of WriteCString. Unlike the char pointer form, which ends up
// null, a failed Read keeps the old text. The trail lists the innermost call first.
TEST(KqCountedString, StringReadsAndWritesTheCountedForm)
{
    MemoryStream stream;
    KqString("abc").Write(stream);
    EXPECT_EQ(stream.Bytes(), (Bytes{0x04, 0, 0, 0, 'a', 'b', 'c', 0}));
    stream.Rewind();
    KqString read("old");
    read.Read(stream);
    EXPECT_STREQ(read.GetCString(), "abc");

    MemoryStream bad(Bytes{0xFE, 0xFF, 0xFF, 0xFF});
    try {
        read.Read(bad);
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetCallpath(),
                     "ReadCString() of KqInputStreamInterface\r\nRead() of KqString");
    }
    EXPECT_STREQ(read.GetCString(), "abc");
}

TEST(KqStreamHeader, ChecksOnlyTheLowByteOfTheTag)
{
    MemoryStream stream(Bytes{0x0B, 0, 0, 0, 0x90, 0x01, 0x0B, 0x01, 0, 0, 0x2C, 0x01});
    EXPECT_EQ(stream.ReadKqHeader(KqHeader::kSet), 400);
    // A stored tag of 0x10B passes for 11.
    EXPECT_EQ(stream.ReadKqHeader(KqHeader::kSet), 300);
}

TEST(KqStreamHeader, OtherTypeRaisesStreamingException)
{
    MemoryStream stream(Bytes{0x0B, 0, 0, 0, 0x90, 0x01});
    try {
        stream.ReadKqHeader(KqHeader::kFilter);
        FAIL() << "no exception";
    } catch (KqIOStreamingException &e) {
        EXPECT_STREQ(e.GetMessage(), "Invalid header found");
        EXPECT_EQ(e.GetLevel(), 3);
    }
}

// The returned number counts the bytes taken from the stream, line end included, so an empty line
// gives 1 or 2, never 0. With size 4, "abcdef\n" comes in pieces: "abc", "def", then an empty text
// for the LF alone. Size 1 has room just for the NUL and returns 0 as the end of the data does, so
// a loop that runs until 0 needs a larger size.
TEST(KqLineReader, SplitsAtLfAndCrLf)
{
    struct Case
    {
        const char *name;
        std::string input;
        uint32_t size;
        std::vector<std::pair<std::string, uint32_t>> lines;
    };
    const Case cases[] = {
        {"mixed ends", "a\r\nb\nc", 100, {{"a", 3}, {"b", 2}, {"c", 1}, {"", 0}}},
        {"cut line", "abcdef\n", 4, {{"abc", 3}, {"def", 3}, {"", 1}, {"", 0}}},
        {"empty lines", "\n\r\n", 10, {{"", 1}, {"", 2}, {"", 0}}},
        {"size 1 stores nothing", "ab", 1, {{"", 0}}},
    };
    for (const Case &c : cases) {
        MemoryStream stream(c.input);
        for (const auto &[text, consumed] : c.lines) {
            char buffer[128];
            // The fill leaves no zero byte behind, so a match depends on the NUL that ReadLine
            // stores.
            std::memset(buffer, '#', sizeof buffer);
            EXPECT_EQ(stream.ReadLine(buffer, c.size), consumed) << c.name << " / " << text;
            EXPECT_STREQ(buffer, text.c_str()) << c.name;
        }
    }
}

TEST(KqLineReader, SizeZeroReadsNothing)
{
    MemoryStream stream(std::string("abc\n"));
    char buffer[1] = {'#'};
    EXPECT_EQ(stream.ReadLine(buffer, 0), 0u);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(stream.Position(), 0u);
}

TEST(KqLineReader, CrWithoutLfRaises)
{
    for (const char *input : {"a\rx", "a\r"}) {
        // The braces matter: with parentheses this line would declare a function that takes a
        // string named input.
        MemoryStream stream{std::string(input)};
        char buffer[16];
        try {
            stream.ReadLine(buffer, sizeof buffer);
            ADD_FAILURE() << "no exception for " << input;
        } catch (KqException &e) {
            EXPECT_STREQ(e.GetMessage(),
                         "Return character not followed by newline; unknown end of line type");
        }
    }
}

TEST(KqLineReader, StringFormReadsLinesOfAnyLength)
{
    // 1022 bytes fill a piece exactly and 1023 cut it: both must come back
    // whole.
    for (size_t length : {size_t{0}, size_t{1022}, size_t{1023}, size_t{1024}, size_t{5000}}) {
        std::string text(length, 'q');
        MemoryStream stream(text + "\r\nnext\n");
        KqString line("old");
        EXPECT_EQ(stream.ReadLine(line), length + 2) << length;
        EXPECT_EQ(std::string(line.GetCString()), text) << length;
        EXPECT_EQ(stream.ReadLine(line), 5u);
        EXPECT_STREQ(line.GetCString(), "next");
    }
}

TEST(KqTerminatedString, StopsAtTerminatorEndOrMaximum)
{
    {
        // The terminator is taken from the stream but not stored. The second call stops at the end
        // of the data and still gives a closed text.
        MemoryStream stream(std::string("ab;c"));
        char buffer[8];
        EXPECT_STREQ(stream.ReadString(buffer, 8, ';'), "ab");
        EXPECT_STREQ(stream.ReadString(buffer, 8, ';'), "c");
    }
    {
        MemoryStream stream(std::string("abcd"));
        char buffer[8] = "#######";
        stream.ReadString(buffer, 3, ';');
        // Maximum reached: no NUL is stored.
        EXPECT_EQ(std::string(buffer, 4), "abc#");
    }
    {
        MemoryStream stream(std::string("a;b"));
        // The KqString form differs twice: it keeps the terminator in the text, and it raises when
        // the data ends without one, as with the lone "b" here.
        KqString text;
        stream.ReadString(text, ';');
        EXPECT_STREQ(text.GetCString(), "a;");
        EXPECT_EQ(stream.Position(), 2u);
        EXPECT_THROW(stream.ReadString(text, ';'), KqException);
    }
}

TEST(KqVectorStream, WritesAndReadsTheArrayForm)
{
    // Two elements from lower bound 1, filled with 0. After the tag and version 400 come element
    // size 4, a mark, byte count 2 * 4 = 8, count 2 and lower bound 1, followed by the elements.
    KqVector<int32_t> vector(2, 1, 0);
    vector[1] = 7;
    vector[2] = -1;
    MemoryStream stream;
    vector.WriteAsArray(stream);
    EXPECT_EQ(stream.Bytes(),
              (Bytes{0, 0, 0, 0, 0x90, 0x01, 4, 0, 128, 0, 0, 0, 8,    0,    0,    0,
                     2, 0, 0, 0, 1,    0,    0, 0, 7,   0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    stream.Rewind();
    KqVector<int32_t> read;
    read.Read(stream);
    EXPECT_EQ(read.GetLowerBound(), 1);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1], 7);
    EXPECT_EQ(read[2], -1);
}

TEST(KqVectorStream, ReadsBothVersionsAndSkipsSurplusBytes)
{
    // Version 400 whose byte count exceeds the elements: two bytes to skip.
    MemoryStream old(Bytes{0, 0, 0, 0, 0x90, 0x01, 4, 0, 128, 0, 0, 0, 6,    0,    0, 0,
                           1, 0, 0, 0, 0,    0,    0, 0, 5,   0, 0, 0, 0xAA, 0xBB, 9});
    KqVector<int32_t> vector;
    vector.Read(old);
    ASSERT_EQ(vector.size(), 1u);
    EXPECT_EQ(vector[0], 5);
    // The fields before the elements take 24 bytes and the one element 4. The byte count of 6
    // leaves 2 to skip, so the next read starts at 30, on the 9.
    EXPECT_EQ(old.Position(), 30u);

    // Version 530 carries no element size, mark or byte count.
    MemoryStream plain(Bytes{0, 0, 0, 0, 0x12, 0x02, 1, 0, 0, 0, 3, 0, 0, 0, 42, 0, 0, 0});
    vector.Read(plain);
    EXPECT_EQ(vector.GetLowerBound(), 3);
    EXPECT_EQ(vector[3], 42);
}

// The 530 form has 14 bytes before its elements. A count of 2147483647 with one element present
// fails at offset 18, and a count of 1 with none fails at 14.
TEST(KqVectorStream, RefusesBadVersionsAndCounts)
{
    struct Case
    {
        const char *name;
        Bytes bytes;
        const char *message;
    };
    const Case cases[] = {
        {"unknown version", {0, 0, 0, 0, 0x01, 0x00}, "Unknown vector type \"1\""},
        {"negative count",
         {0, 0, 0, 0, 0x12, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         "Stored element count -1 is negative"},
        {"count past the end",
         {0, 0, 0, 0, 0x12, 0x02, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1, 0, 0, 0},
         "Unable to perform a required read at offset 18 of \"memory\""},
        {"no element before the end",
         {0, 0, 0, 0, 0x12, 0x02, 1, 0, 0, 0, 0, 0, 0, 0},
         "Unable to perform a required read at offset 14 of \"memory\""},
    };
    for (const Case &c : cases) {
        MemoryStream stream(c.bytes);
        KqVector<int32_t> vector(1, 0, 99);
        try {
            vector.Read(stream);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (KqException &e) {
            EXPECT_STREQ(e.GetMessage(), c.message) << c.name;
        }
        // A failed read leaves the vector as it was.
        ASSERT_EQ(vector.size(), 1u) << c.name;
        EXPECT_EQ(vector[0], 99) << c.name;
    }
}

} // namespace
