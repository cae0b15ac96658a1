// Stepping through UTF-8 text: line breaks and characters of one to four
// bytes are stepped whole, forwards and backwards.
#include "grid/support/Tsmbcs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(Tsmbcs, NextAndPreviousCharacterCounts)
{
    // a, é (2), € (3), 😀 (4), CR LF, LF CR, CR CR, a lone continuation byte
    const char *s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\n\r\r\r\x80";
    struct Case
    {
        int32_t at;
        int32_t next;
    } forward[] = {{0, 1},  {1, 2},  {3, 3},  {6, 4},  {10, 2},
                   {12, 2}, {14, 1}, {15, 1}, {16, 1}, {17, 0}};
    for (const Case &c : forward)
        EXPECT_EQ(NextCharCount(s, c.at), c.next) << c.at;
    struct Back
    {
        int32_t end;
        int32_t prev;
    } backward[] = {{0, 0},  {1, 1},  {3, 2},  {6, 3},  {10, 4},
                    {12, 2}, {14, 2}, {15, 1}, {16, 1}, {17, 1}};
    for (const Back &c : backward)
        EXPECT_EQ(PrevCharCount(s, c.end), c.prev) << c.end;
}

// A step back lands where a walk forward stops, whatever run of line-end
// bytes precedes it: in CR LF CR the last CR stands alone, so one step back
// from the end must not split the CR LF before it.
TEST(Tsmbcs, AStepBackLandsWhereAWalkForwardStops)
{
    for (const char *s : {"\r\n\r", "a\n\r\n", "\r\n\r\n\r", "\n\n\r", "x\r\r\n\n\ry"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(s)));
        std::vector<int32_t> stops{0};
        const int32_t size = static_cast<int32_t>(std::strlen(s));
        for (int32_t at = 0; at < size; at += NextCharCount(s, at))
            stops.push_back(at + NextCharCount(s, at));
        for (size_t k = 1; k < stops.size(); ++k)
            EXPECT_EQ(PrevCharCount(s, stops[k]), stops[k] - stops[k - 1]) << stops[k];
    }
}

TEST(Tsmbcs, TruncatedCharacterStopsAtTerminator)
{
    EXPECT_EQ(NextCharCount("\xE2\x82", 0), 2);
    EXPECT_EQ(CharLengthAt("\xF0", 0), 1);
    EXPECT_EQ(PrevCharCount("\xE2\x82", 2), 2);
}

TEST(Tsmbcs, LineBreaksAndComparison)
{
    int32_t i = 0;
    EXPECT_TRUE(GetEofLine("\r\n", i));
    EXPECT_EQ(i, 2);
    i = 0;
    EXPECT_TRUE(GetEofLine("\n\n", i));
    EXPECT_EQ(i, 1);
    i = 0;
    EXPECT_FALSE(GetEofLine("x", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(EndOfText("", 0));
    EXPECT_EQ(CompareChar("a", "b"), -1);
    EXPECT_EQ(CompareChar("\xC3", "a"), 1);
    EXPECT_TRUE(LargerChar("b", "a"));
    EXPECT_TRUE(SmallerChar("A", "a"));
}
