// Line breaking and placement of text, measured with a font of fixed width:
// every character, whatever its byte length, is 10 pixels wide.
#include "grid/support/Tsglib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Measures without a canvas. The average width it reports can be set apart from the 10 pixels it
// really measures, which lets the tests feed the line breaking a wrong estimate.
class FixedWidthDevice : public TtsTextDevice
{
public:
    explicit FixedWidthDevice(int32_t averageWidth = 10) { Metrics.AveCharWidth = averageWidth; }
    TtsTextMetrics GetTextMetrics() const override { return Metrics; }
    // Only bytes that begin a character count, so the two bytes C3 A9 measure 10 and not 20.
    int32_t GetTextExtent(const char *s, int32_t n) const override
    {
        int32_t chars = 0;
        for (int32_t i = 0; i < n; ++i)
            if (!IsTrailByte(static_cast<unsigned char>(s[i])))
                ++chars;
        return chars * 10;
    }
    // The first value, 16, is the line height the tests reckon with. The constructor body runs
    // after this initializer and replaces the average width.
    TtsTextMetrics Metrics{16, 2, 10, 0};
};

// The lines GetNextLine cuts text into for a width.
std::vector<std::string> Lines(const TtsTextDevice &device, const std::string &text, int32_t width,
                               TAlignment alignment)
{
    std::vector<std::string> lines;
    TtsTextMetrics metrics = device.GetTextMetrics();
    size_t offset = 0;
    int32_t length = 0;
    while (GetNextLine(device, metrics, text.c_str() + offset, width, alignment, length)) {
        lines.push_back(text.substr(offset, static_cast<size_t>(length)));
        // The length is in bytes and takes in trailing spaces and the line break, so the pieces
        // joined together give the text back.
        offset += static_cast<size_t>(length);
        if (lines.size() > 50)
            break; // no progress: fail below rather than loop
    }
    return lines;
}

using L = std::vector<std::string>;

} // namespace

TEST(Tsglib, GetNextLineBreaksAsTable)
{
    // In 60 pixels "abc def", 70 wide, breaks after the space for left and centred text and before
    // it for right-aligned text. Spaces may run past the width: "ab" with three spaces, 50 wide,
    // is one line in 30 pixels. A line takes at least one whole character, even in 5 pixels.
    struct Case
    {
        const char *name;
        std::string text;
        int32_t width;
        TAlignment alignment;
        L lines;
    } cases[] = {
        {"left: space stays with the first word", "abc def", 60, taLeftJustify, {"abc ", "def"}},
        {"centre breaks as left", "abc def", 60, taCenter, {"abc ", "def"}},
        {"right: space goes to the second line", "abc def", 60, taRightJustify, {"abc", " def"}},
        {"right: leading spaces belong to the line", "  ab", 100, taRightJustify, {"  ab"}},
        {"spaces after the cut join the line", "ab   cd", 30, taLeftJustify, {"ab   ", "cd"}},
        {"a word wider than the cell is cut", "abcdefgh", 35, taLeftJustify, {"abc", "def", "gh"}},
        {"a character wider than the cell is a line", "ab", 5, taLeftJustify, {"a", "b"}},
        {"fits exactly", "abc", 30, taLeftJustify, {"abc"}},
        {"CR LF is one break", "ab\r\ncd", 100, taLeftJustify, {"ab\r\n", "cd"}},
        {"LF CR is one break", "ab\n\rcd", 100, taLeftJustify, {"ab\n\r", "cd"}},
        {"lone CR", "ab\rcd", 100, taLeftJustify, {"ab\r", "cd"}},
        {"lone LF", "ab\ncd", 100, taLeftJustify, {"ab\n", "cd"}},
        {"CR CR is two breaks", "ab\r\rcd", 100, taLeftJustify, {"ab\r", "\r", "cd"}},
        {"two-byte characters stay whole",
         "\xC3\xA9\xC3\xA9\xC3\xA9",
         25,
         taLeftJustify,
         {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"three-byte characters stay whole",
         "\xE2\x82\xAC\xE2\x82\xAC",
         15,
         taLeftJustify,
         {"\xE2\x82\xAC", "\xE2\x82\xAC"}},
        {"four-byte character wider than the cell",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
         5,
         taRightJustify,
         {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
        {"words of multibyte characters",
         "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9",
         50,
         taLeftJustify,
         {"\xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9"}},
    };
    FixedWidthDevice device;
    for (const Case &c : cases)
        EXPECT_EQ(Lines(device, c.text, c.width, c.alignment), c.lines) << c.name;
}

TEST(Tsglib, GetNextLineSurvivesFontWithoutAverageWidth)
{
    // A font may report an average character width of 0; the estimate must
    // not divide by it.
    FixedWidthDevice device(0);
    EXPECT_EQ(Lines(device, "abc def", 60, taLeftJustify), (L{"abc ", "def"}));
    // A negative average must not upset the estimate either; 20 pixels still take two characters.
    FixedWidthDevice negative(-3);
    EXPECT_EQ(Lines(negative, "abcd", 20, taLeftJustify), (L{"ab", "cd"}));
}

TEST(Tsglib, GetNextLineOfNoTextAnswersFalse)
{
    FixedWidthDevice device;
    // Starts at a value other than 0 to show that the call itself clears it.
    int32_t length = 7;
    EXPECT_FALSE(GetNextLine(device, device.Metrics, "", 100, taLeftJustify, length));
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(GetNextLine(device, device.Metrics, nullptr, 100, taLeftJustify, length));
}

TEST(Tsglib, TextLinesAndHeight)
{
    FixedWidthDevice device;
    // The starts are the byte offsets GetTextLines finds, and they can be fewer than lineCount,
    // because GetTextHeight is given no cell height. A cell of 20 is lower than a line and a third
    // (16 * 4 / 3 is about 21), so GetTextLines keeps one line where GetTextHeight counts two.
    // Empty or null text still has one line, starting at 0.
    struct Case
    {
        const char *name;
        const char *text;
        int32_t cellHeight;
        bool wrap;
        std::vector<int32_t> starts;
        int32_t lineCount; // GetTextHeight's count for the same width
    } cases[] = {
        {"wrapped", "abc def", 100, true, {0, 4}, 2},
        {"final line break adds an empty line", "ab\n", 100, true, {0, 3}, 2},
        {"no wrap: one line", "abc def", 100, false, {0}, 1},
        {"cell lower than a line and a third", "abc def", 20, true, {0}, 2},
        {"no text", "", 100, true, {0}, 1},
        {"no text pointer", nullptr, 100, true, {0}, 1},
    };
    for (const Case &c : cases) {
        TtsIntegerList lines;
        // 61 pixels hold "abc " but not the 70 of "abc def"; the 0 sets no limit on the lines.
        GetTextLines(device, c.text, c.cellHeight, 0, lines, c.wrap, taLeftJustify, 61);
        std::vector<int32_t> starts;
        for (int32_t i = 0; i < lines.Count(); ++i)
            starts.push_back(lines.GetItem(i));
        EXPECT_EQ(starts, c.starts) << c.name;
        int32_t height = 0;
        int32_t count = 0;
        GetTextHeight(device, c.text, 61, taLeftJustify, c.wrap, height, count);
        EXPECT_EQ(count, c.lineCount) << c.name;
        EXPECT_EQ(height, count * 16) << c.name;
    }
    TtsIntegerList limited;
    // Each line takes one letter and its space, 20 pixels, so the text needs four lines; the limit
    // of 2 ends the list early.
    GetTextLines(device, "a b c d", 100, 2, limited, true, taLeftJustify, 21);
    EXPECT_EQ(limited.Count(), 2);
}

TEST(Tsglib, VerticalPlacement)
{
    FixedWidthDevice device;
    TtsIntegerList lines;
    lines.AddItem(0);
    lines.AddItem(4);
    TRect cell{0, 10, 100, 110};
    // Two lines take 32 pixels. Bottom alignment from row 10 gives 110 - 32 = 78. From row 90 only
    // 20 pixels are left, room for one whole line, so it starts at 94. Centring gives 10 + 34 =
    // 44, but from row 80 the 30 pixels left are too few and the top stays.
    struct Case
    {
        TtsVertAlignment alignment;
        int32_t top;
        int32_t expected;
    } cases[] = {
        {vtaTop, 10, 10},
        {vtaDefault, 10, 10},
        {vtaBottom, 10, 110 - 32},
        {vtaBottom, 90, 110 - 16}, // never starts above the top
        {vtaCenter, 10, 10 + (100 - 32) / 2},
        {vtaCenter, 80, 80}, // does not fit
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetVertTopOffset(c.top, cell, &lines, device.Metrics, c.alignment, 0), c.expected)
            << int(c.alignment) << " " << c.top;
    // Without a list of lines there is no height to place, so the top comes back unchanged.
    EXPECT_EQ(GetVertTopOffset(10, cell, nullptr, device.Metrics, vtaBottom, 0), 10);
}

TEST(Tsglib, ScanningStepsWholeCharactersAndWords)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and "c" is
    // one. The space is at offset 2, the two-byte character at 3, "cd" at 5, CR at 7 and LF at 8.
    const char *s = "ab \xC3\xA9"
                    "cd\r\n";
    EXPECT_EQ(StrNScanEol(s, 9), 7);
    EXPECT_EQ(StrNScanEol(s, 7), -1);
    // Both scans look for the last match within the given length; the text scan passes over the
    // line break and stops at the "d".
    EXPECT_EQ(StrRNSpaceScan(s, 9), 2);
    EXPECT_EQ(StrRNTextScan(s, 9), 6);
    EXPECT_EQ(StrRNTextScan(s, 5), 3); // start of the two-byte character
    EXPECT_EQ(StrRNTextScan("  ", 2), -1);
    // A word step includes the blanks or line break after the word: 3 bytes for "ab ", then 2 + 2
    // + 2 up to the end.
    EXPECT_EQ(NextWordCount(s, 0), 3);
    EXPECT_EQ(NextWordCount(s, 3), 6);
    EXPECT_EQ(PrevWordCount(s, 7), 4);
    EXPECT_EQ(PrevWordCount(s, 3), 3);
    EXPECT_TRUE(LastCharIsEofLine(s, 9));
    EXPECT_FALSE(LastCharIsEofLine(s, 7));
    EXPECT_FALSE(LastCharIsEofLine(nullptr, 3));
    // The border is again a line and a third, about 21 for a line height of 16.
    EXPECT_TRUE(IsMultiLineText(22, 16));
    EXPECT_FALSE(IsMultiLineText(20, 16));
}

TEST(Tsglib, CharacterAndByteCounts)
{
    const char *s = "a\xC3\xA9\xE2\x82\xAC"
                    "b"; // 1 + 2 + 3 + 1 bytes, 4 characters
    // chars and bytes are both limits, and the one reached first ends the count. From the end, two
    // characters are "b" and the euro sign, 1 + 3 = 4 bytes.
    struct Case
    {
        int32_t chars;
        int32_t bytes;
        bool fromEnd;
        int32_t byteCount;
        int32_t charCount;
    } cases[] = {
        {2, 7, false, 3, 2}, {9, 7, false, 7, 4},
        {2, 7, true, 4, 2},  {3, 4, false, 3, 2}, // the limit falls inside the euro sign: not taken
        {0, 7, false, 0, 0}, {2, 0, false, 0, 0},
    };
    for (const Case &c : cases) {
        int32_t byteCount = -1;
        int32_t charCount = -1;
        PCountChars(s, c.chars, c.bytes, byteCount, charCount, c.fromEnd);
        EXPECT_EQ(byteCount, c.byteCount) << c.chars << " " << c.bytes << " " << c.fromEnd;
        EXPECT_EQ(charCount, c.charCount) << c.chars << " " << c.bytes << " " << c.fromEnd;
    }
    EXPECT_EQ(PCharToByteLen(s, 3, 7, false), 6);
    EXPECT_EQ(PCharToByteLen(s, 1, 7, true), 1);
    EXPECT_EQ(PByteToCharLen(s, 6, 7), 3);
    EXPECT_EQ(PByteToCharLen(s, 0, 7), 0);
}

TEST(Tsglib, FitTextToWidthTakesWholeCharactersFromEitherEnd)
{
    // width is the measured width of the bytes taken and may exceed available: 25 pixels take
    // three characters, 30 wide. From the right, 15 pixels take the three-byte and the two-byte
    // character, 5 bytes and 20 pixels.
    struct Case
    {
        const char *name;
        const char *text;
        TAlignment alignment;
        int32_t averageWidth;
        int32_t available;
        int32_t bytes;
        int32_t width;
    } cases[] = {
        {"left: the last character may show in part", "abcdef", taLeftJustify, 10, 25, 3, 30},
        {"right: counted from the end", "abcdef", taRightJustify, 10, 25, 3, 30},
        {"a line break measures as a space and is never halved", "ab\r\ncd", taLeftJustify, 10, 30,
         4, 30},
        {"right: multibyte characters stay whole", "a\xC3\xA9\xE2\x82\xAC", taRightJustify, 10, 15,
         5, 20},
        {"all of a short text", "ab", taLeftJustify, 10, 100, 2, 20},
        {"centred takes every byte", "abcdef", taCenter, 10, 10, 6, 60},
        // The estimate may overshoot; the text is clipped when drawn.
        {"font without average width", "abcdef", taLeftJustify, 0, 25, 6, 60},
    };
    for (const Case &c : cases) {
        FixedWidthDevice device(c.averageWidth);
        int32_t width = -1;
        int32_t bytes = -1;
        FitTextToWidth(device, device.Metrics, c.text, c.alignment, width, bytes, c.available,
                       static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_EQ(bytes, c.bytes) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
    }
    FixedWidthDevice device;
    int32_t width = 0;
    // The line break counts as one space, giving 50 for five characters; with the first flag set
    // it counts nothing, giving 40.
    GetPrintCharWidth(device, device.Metrics, "ab\r\ncd", 6, false, false, width);
    EXPECT_EQ(width, 50);
    GetPrintCharWidth(device, device.Metrics, "ab\r\ncd", 6, true, false, width);
    EXPECT_EQ(width, 40);
}
