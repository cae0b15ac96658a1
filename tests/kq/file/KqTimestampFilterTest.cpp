/*
 * Checks how a format string turns a timestamp into text and how the same format reads that text
 * back, including the texts and formats that are refused. Most tests walk a table of cases through
 * three small helpers, which build a timestamp from digits, show it, or read a text into one.
 * Later tests store filters in INI sections and streams and load them again, covering both the
 * current layout and the older one that is converted into a format string. Tests that look filters
 * up by class or type need the registry, so they run in a fixture that sets it up and finalizes
 * it. The last test reads a time of day through a filter.
 */
#include "tests/support/KqMessage.h"
#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqDateFilter.h"
#include "kq/file/KqFilterUninterpretableStringException.h"
#include "kq/file/KqTimeFilter.h"
#include "kq/file/KqTimestampFilter.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The digits are year (4), month, day, hour, minute and second (2 each) and milliseconds (3).
// "20010704130509000" is thus 4 July 2001, 13:05:09.000.
KqTimestamp At(const char *digits)
{
    KqTimestamp timestamp;
    timestamp.SetString(digits);
    return timestamp;
}

// The length passed to the filter leaves out the terminating NUL, so the buffer has one byte more
// than the display length. The '#' fill makes a byte that the filter skipped show up as stray text
// in a comparison.
std::string Shown(const KqTimestampFilter &filter, const KqTimestamp &timestamp)
{
    std::vector<char> buffer(filter.GetDisplayLength() + 1u, '#');
    filter.FilterTimestamp(buffer.data(), filter.GetDisplayLength(), timestamp);
    return buffer.data();
}

// Returns a std::string because the characters of GetString are read from a local timestamp that
// ends with this call.
std::string Read(const char *format, const char *text)
{
    // Starting from the latest date and time shows which parts a read resets. Reading "  7" with
    // "%d" gives 00010107000000000, so parts the format lacks fall back to year 1, January, day 1
    // and midnight instead of keeping the 9999 values.
    KqTimestamp timestamp = At("99991231235959999");
    KqTimestampFilter(format).UnfilterTimestamp(timestamp, text);
    return timestamp.GetString();
}

TEST(KqTimestampFilter, ShowsTimestampsThroughTheirFormat)
{
    // A number after '%' is a minimum width: "%5d" pads 4 with spaces on the left, a leading 0
    // pads with zeros, and names are padded on the right. Width does not cut, so "%2L" still gives
    // July. %h runs on a 12-hour clock, where hour 0 shows as 12 and hour 13 as 1, while %H keeps
    // 24 hours. %Y shows the year within its century, so 2000 becomes 0.
    const struct
    {
        const char *format;
        const char *at;
        const char *shown;
    } cases[] = {
        {"%M %d, %y", "20010704000000000", "Jul 4, 2001"},
        {"%h:%02n:%02s %p", "00010101130509000", "1:05:09 pm"},
        {"%h:%02n:%02s %p", "00010101003000000", "12:30:00 am"},
        {"%h:%02n %P", "00010101120000000", "12:00 PM"},
        {"%lh-%zh", "00010101230000000", "11-11"},
        {"%04y%02m%02d", "00050102000000000", "00050102"},
        {"%W, %L %d", "20000101000000000", "Saturday, January 1"},
        {"%w %Y", "20000101000000000", "Sat 0"},
        {"%5d|", "20010704000000000", "    4|"},
        {"%9M|%2L|", "20010704000000000", "Jul      |July|"},
        {"%H:%n:%s.%u", "00010101070809012", "7:8:9.12"},
        {"%02H:%02n:%02s.%03u", "00010101070809012", "07:08:09.012"},
        {"100%% of %3%|", "00010101000000000", "100% of   %|"},
        {"no conversions", "20010704000000000", "no conversions"},
        {"%y", "99991231000000000", "9999"},
        // Month 0 has no name and such a date no weekday: both show blank.
        {"%M %d, %y", "00000000000000000", " 0, 0"},
        {"[%w][%W][%L]", "20010004000000000", "[][][]"},
    };
    for (const auto &c : cases) {
        KqTimestampFilter filter(c.format);
        // The rows share one assertion, so the streamed format and digits are what tells a failing
        // row from the others.
        EXPECT_EQ(Shown(filter, At(c.at)), c.shown) << c.format << " " << c.at;
    }
}

TEST(KqTimestampFilter, ReadsTextBack)
{
    // Without a width a number takes at most two digits for day and month, which is why "1225"
    // splits into 12 and 25 and "312" stops after 31. A two-digit %Y counts from 2000, so 99
    // becomes 2099. Either case of am and pm is accepted. An empty format still resets the
    // timestamp, whereas an empty text leaves it alone.
    const struct
    {
        const char *format;
        const char *text;
        const char *at;
    } cases[] = {
        {"%M %d, %y", "Jul 4, 2001", "20010704000000000"},
        {"%h:%02n:%02s %p", "1:05:09 pm", "00010101130509000"},
        {"%h:%02n:%02s %p", "12:30:00 am", "00010101003000000"},
        {"%h:%02n %p", "12:30 PM", "00010101123000000"},
        {"%h:%02n %p", "12:30 AM", "00010101003000000"},
        {"%04y%02m%02d", "20010704", "20010704000000000"},
        {"%m%d", "1225", "00011225000000000"},
        {"%d", "312", "00010131000000000"}, // the "2" is left over
        {"%Y", "99", "20990101000000000"},
        {"%d", "  7", "00010107000000000"},
        {"%W, %L %d, %y", "Saturday, January 1, 2000", "20000101000000000"},
        {"%w %M %d", "Sun May 6", "00010506000000000"}, // the weekday is not checked
        {"%04y%02m%02d%02H%02n%02s%03u", "20010704130509012", "20010704130509012"},
        {"%d/%m", "31/04", "00010430000000000"}, // the month cuts the day
        {"%3% %d", "%%% 9", "00010109000000000"},
        {"", "whatever", "00010101000000000"},
        {"%d/%m/%y", "", "99991231235959999"}, // empty text: unchanged
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(c.format, c.text), c.at) << c.format << " " << c.text;
}

TEST(KqTimestampFilter, RefusesTextItDidNotMake)
{
    // Month names must match the conversion and its letter case: "Jul" fails for %L and "jul"
    // fails for %M. A zero-padded width needs all its digits, so "%02d" rejects "3x" at offset 1,
    // while a literal that does not match is reported with the whole text and format.
    const struct
    {
        const char *format;
        const char *text;
        const char *message;
    } cases[] = {
        {"%L %d, %y", "Jul 4, 2001",
         "\"Jul 4, 2001\" does not appear to have a month at the beginning"},
        {"%M %d", "jul 4", "\"jul 4\" does not appear to have a month at the beginning"},
        {"%w", "Xyz", "\"Xyz\" does not appear to have a weekday at the beginning"},
        {"%02d", "3x", "'x' found at offset 1 of \"3x\"; need digit"},
        {"%d", "x", "\"x\" must start with a digit"},
        {"%d/%m", "4-7", "String \"4-7\" was not produced by filter \"%d/%m\""},
        {"at %H", "by 5", "String \"by 5\" was not produced by filter \"at %H\""},
    };
    for (const auto &c : cases) {
        KqTimestampFilter filter(c.format);
        KqTimestamp timestamp = At("20010704130509000");
        try {
            filter.UnfilterTimestamp(timestamp, c.text);
            // Without this line a row that throws nothing would skip the catch block and its
            // message would go unchecked.
            ADD_FAILURE() << c.format << ": no exception";
        } catch (const KqFilterUninterpretableStringException &e) {
            EXPECT_STREQ(e.GetMessage(), c.message) << c.format;
        }
        // A refused text must leave the caller's timestamp as it was, even if earlier conversions
        // had already been read. In "4-7" the day is valid and only the separator fails.
        EXPECT_STREQ(timestamp.GetString(), "20010704130509000") << c.format;
    }
    // Values out of range are the timestamp's to refuse.
    EXPECT_EQ(MessageOf([] { Read("%02m", "13"); }), "13 is not a valid month");
    // A day too large for its month is no error, unlike month 13: it is cut to the month's end,
    // here 29 as no year is read.
    EXPECT_EQ(Read("%d.%m", "31.02"), "00010229000000000");
    // A number too big for 16 bits is held at 32767 before the range check. Plain wrapping would
    // turn 123456 into -7616, and the message would then name a value unrelated to the limit.
    EXPECT_EQ(MessageOf([] { Read("%06y", "123456"); }),
              "32767 is too large; 9999 is the maximum year");
    // 31000 alone fits in 16 bits, but adding the 2000 of %Y makes 33000, so the limit must also
    // hold after the addition.
    EXPECT_EQ(MessageOf([] { Read("%05Y", "31000"); }),
              "32767 is too large; 9999 is the maximum year");
}

// The date digits as written, for a caller that names a date the timestamp
// refuses; parts the format lacks or gives by name come from the timestamp.
TEST(KqTimestampFilter, DateDigitsAsWritten)
{
    // The result is ordered year, month, day whatever the order in the format: "31.13.2024" gives
    // 20241331. Month 13 and 30 February survive here, though reading into a timestamp would
    // refuse the one and cut the other. In "00/24" the missing day becomes 01 and the year 2024.
    struct Case
    {
        const char *format;
        const char *text;
        const char *digits;
    } cases[] = {
        {"%04y%02m%02d", "20241301", "20241301"},
        {"%04y%02m%02d", "20240230", "20240230"},
        {"%02d.%02m.%04y", "31.13.2024", "20241331"},
        {"%L %d, %y", "February 30, 2023", "20230230"},
        {"%02m/%02Y", "00/24", "20240001"},
        {"%04y%02m%02d", "20240105", "20240105"},
    };
    for (const Case &c : cases) {
        KqTimestampFilter filter(c.format);
        EXPECT_EQ(filter.UnfilterDateDigits(c.text), c.digits) << c.format << " " << c.text;
    }
    // Text that does not fit the format is refused as when it is read.
    EXPECT_EQ(MessageOf([] { KqTimestampFilter("%04y-%02m").UnfilterDateDigits("2024/13"); }),
              "String \"2024/13\" was not produced by filter \"%04y-%02m\"");
}

TEST(KqTimestampFilter, TextRoundTrips)
{
    // Each format has to carry the full date and time down to milliseconds, with %h joined by %p
    // or %P. A part left out would come back as its default and break the comparison.
    const char *const formats[] = {
        "%y-%m-%d %H:%n:%s.%u",
        "%W, %L %d, %y %h:%02n:%02s.%03u %p",
        "%w %M %02d %04y %02H%02n%02s%03u",
        "%02d%02m%04y|%lh%P|%n|%s|%u",
    };
    // The stamps sit on edges: midnight and noon, which both show as 12 with %h, a leap day, and
    // the last year allowed. Millisecond 1 shows as ".1" through "%u" and must come back as 1, not
    // as 100.
    const char *const stamps[] = {
        "00010101000000000", "20000229235959999", "19000301120000000",
        "99991231115930001", "20240615003000500", "17760704130509012",
    };
    for (const char *format : formats) {
        KqTimestampFilter filter(format);
        for (const char *stamp : stamps) {
            KqTimestamp back;
            std::string text = Shown(filter, At(stamp));
            filter.UnfilterTimestamp(back, text.c_str());
            EXPECT_STREQ(back.GetString(), stamp) << format << " gave " << text;
        }
    }
}

TEST(KqTimestampFilter, RefusesBadFormats)
{
    // A format may not end in '%', not even as the second half of "%%". Width is checked per
    // conversion and then for the whole: 30000 passes alone, but three of them come to 90000 and
    // are refused.
    const struct
    {
        const char *format;
        const char *message;
    } cases[] = {
        {"%d%", "Date filter format string cannot end with '%'"},
        {"100%%", "Date filter format string cannot end with '%'"},
        {"%-d", "Unknown conversion type '-'"},
        {"%d %q", "Unknown conversion type 'q'"},
        {"%99999d", "Conversion width too large"},
        {"%30000d%30000d%30000d", "Date filter format string too long"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageOf([&] { KqTimestampFilter filter(c.format); }), c.message) << c.format;

    // A failed SetFormat does not restore the previous format. A trailing '%' leaves the filter
    // empty, so the earlier "%d" is gone too.
    KqTimestampFilter filter("%d");
    EXPECT_THROW(filter.SetFormat("%m%"), KqException);
    EXPECT_STREQ(filter.GetFormat(), "");
    EXPECT_EQ(filter.GetNumConversions(), 0);
    // An unknown letter fails later than a trailing '%': the text is kept, along with the
    // conversions before the bad one. Here %d and %m and the dots after them remain, so the filter
    // still shows "4.7." for 4 July.
    EXPECT_THROW(filter.SetFormat("%d.%m.%q.%y"), KqException);
    EXPECT_STREQ(filter.GetFormat(), "%d.%m.%q.%y");
    EXPECT_EQ(filter.GetNumConversions(), 2);
    EXPECT_EQ(Shown(filter, At("20010704000000000")), "4.7.");
}

TEST(KqTimestampFilter, DisplayLengthBoundsTheBuffer)
{
    KqTimestampFilter filter("%W, %L %d");
    // The length is the sum of the widest possible parts: 9 for Wednesday, 2 for the comma and
    // space, 9 for September, 1 for the space and 2 for the day.
    EXPECT_EQ(filter.GetDisplayLength(), 23);
    char buffer[24];
    // The check uses the widest text and not the actual one. "Wednesday, July 4" has only 17
    // characters, yet a length of 22 is refused.
    EXPECT_EQ(MessageOf([&] { filter.FilterTimestamp(buffer, 22, At("20010704000000000")); }),
              "Buffer of 22 too small; needs at least 23");
    // The widest text fills the display length exactly.
    filter.FilterTimestamp(buffer, 23, At("20000927000000000"));
    EXPECT_STREQ(buffer, "Wednesday, September 27");
    // A width smaller than the natural size does not count, so "%3y" still needs 4 places. "%5p"
    // needs its 5, and "%%" needs one.
    EXPECT_EQ(KqTimestampFilter("%3y|%5p|%%|").GetDisplayLength(), 4 + 1 + 5 + 1 + 1 + 1);
    EXPECT_EQ(KqTimestampFilter().GetDisplayLength(), 0);
}

TEST(KqTimestampFilter, ClassesAndClones)
{
    const struct
    {
        std::shared_ptr<KqTimestampFilter> filter;
        int8_t type;
        const char *className;
    } cases[] = {
        {std::make_shared<KqTimestampFilter>("%d %M"), 6, "KqTimestampFilter"},
        {std::make_shared<KqDateFilter>("%d %M"), 4, "KqDateFilter"},
        {std::make_shared<KqTimeFilter>("%d %M"), 5, "KqTimeFilter"},
    };
    for (const auto &c : cases) {
        // Cloning goes through the base class interface, so the checks below show that the
        // concrete class and type number survive it. The caller owns the clone.
        std::unique_ptr<KqFilter> clone(c.filter->Clone());
        auto *copy = dynamic_cast<KqTimestampFilter *>(clone.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetFilterType(), c.type);
        EXPECT_STREQ(copy->GetClassnameCString(), c.className);
        EXPECT_STREQ(copy->GetRegistryIndex(), c.className);
        c.filter->SetFormat("%y"); // the clone keeps its own conversions
        EXPECT_EQ(Shown(*copy, At("20010704000000000")), "4 Jul");
        copy->CheckCompatibilityBetweenFilterTypeAndInheritancePath();
    }
    EXPECT_EQ(KqDateFilter().GetFilterType(), 4);
    EXPECT_EQ(KqTimeFilter().GetFilterType(), 5);
    EXPECT_STREQ(KqTimeFilter().GetFormat(), "");
}

TEST(KqTimestampFilter, DefaultTextOfDatesAndTimes)
{
    KqString text("on ");
    // Both objects are built from the same full timestamp, and each one prints only its own half.
    text << KqDate(At("20010704130509000")) << " at " << KqTime(At("20010704130509000"));
    EXPECT_STREQ(text.GetCString(), "on Jul 4, 2001 at 1:05:09 pm");
    EXPECT_STREQ(KqTimestampFilter::GetDefaultDateFilter().GetFormat(), "%M %d, %y");
    // The default time filter is a plain KqTimestampFilter with type 6, not a KqTimeFilter, whose
    // type is 5.
    EXPECT_EQ(KqTimestampFilter::GetDefaultTimeFilter().GetFilterType(), 6);
}

// Stored forms.

// Filters named in a field's section come from the registry.
class KqTimestampFilterRegistry : public ::testing::Test
{
protected:
    // The fixture runs this before and TearDown after each of its tests, so every lookup starts
    // from a newly initialized registry.
    void SetUp() override { KqFilter::InitializeRegistry(); }
    void TearDown() override { KqFilter::FinalizeRegistry(); }
};

TEST_F(KqTimestampFilterRegistry, IniAndStreamFormsRoundTrip)
{
    const std::vector<std::shared_ptr<KqTimestampFilter>> filters = {
        std::make_shared<KqTimestampFilter>("%W, %L %d, %y %h:%02n %p"),
        std::make_shared<KqDateFilter>("%04y%02m%02d"),
        std::make_shared<KqTimeFilter>("%H:%02n:%02s.%03u"),
    };
    const KqTimestamp at = At("20240229235959999");
    for (const auto &filter : filters) {
        SCOPED_TRACE(filter->GetClassnameCString());
        KqIniSection section("Field3");
        // Three keys result: the type number, the class name as registry index, and the format.
        // Reading needs the index to choose the class before the format can be loaded into it.
        KqFilter::WriteRegisteredFilterToIniSection(section, *filter, KqGlobalNullProgress);
        EXPECT_EQ(section.GetInt("FilterType", 0), filter->GetFilterType());
        EXPECT_STREQ(section.GetString("KqFilter.RegistryIndex", ""),
                     filter->GetClassnameCString());
        EXPECT_STREQ(section.GetString("Date Format String", ""), filter->GetFormat());
        std::unique_ptr<KqFilter> fromIni(
            KqFilter::ReadRegisteredFilterFromIniSection(section, true, KqGlobalNullProgress));
        ASSERT_NE(fromIni, nullptr);
        EXPECT_STREQ(fromIni->GetClassnameCString(), filter->GetClassnameCString());
        EXPECT_EQ(fromIni->GetFilterType(), filter->GetFilterType());
        EXPECT_EQ(Shown(dynamic_cast<KqTimestampFilter &>(*fromIni), at), Shown(*filter, at));

        MemoryStream stream;
        filter->Write(stream, KqGlobalNullProgress);
        stream.Rewind();
        // A plain KqTimestampFilter reads the stream whichever of the three classes wrote it. Only
        // the format is taken over, which is why the class is not compared here as it is for the
        // INI form.
        KqTimestampFilter fromStream;
        fromStream.Read(stream, KqGlobalNullProgress);
        EXPECT_STREQ(fromStream.GetFormat(), filter->GetFormat());
        EXPECT_EQ(Shown(fromStream, at), Shown(*filter, at));
        // Read must consume exactly what Write produced; otherwise whatever follows the filter in
        // a longer stream would be read from the wrong position.
        EXPECT_EQ(stream.Position(), stream.Bytes().size());
    }
}

TEST_F(KqTimestampFilterRegistry, DateAndTimeFiltersAreRegistered)
{
    // The count covers all registered filters, not just the three below, so registering another
    // one means changing this number.
    EXPECT_EQ(KqFilter::GetRegistrySize(), 5);
    const struct
    {
        int8_t type;
        const char *className;
    } cases[] = {{4, "KqDateFilter"}, {5, "KqTimeFilter"}, {6, "KqTimestampFilter"}};
    for (const auto &c : cases) {
        std::unique_ptr<KqFilter> made(KqFilter::Instantiate(c.type));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetClassnameCString(), c.className);
        EXPECT_EQ(made->GetFilterType(), c.type);
        // The result goes into a unique_ptr, so the caller must own what the registry hands out
        // and not share it with the registry.
        std::unique_ptr<KqFilter> prototype(KqFilter::GetFilterFromRegistry(c.className));
        EXPECT_EQ(prototype->GetFilterType(), c.type);
        EXPECT_STREQ(dynamic_cast<KqTimestampFilter &>(*prototype).GetFormat(), "");
    }
    // The registry index decides the class, whatever the type key says.
    KqIniSection section("Field5");
    section.SetInt("FilterType", 6);
    section.SetString("KqFilter.RegistryIndex", "KqDateFilter");
    section.SetString("Date Format String", "%d");
    std::unique_ptr<KqFilter> read(
        KqFilter::ReadRegisteredFilterFromIniSection(section, true, KqGlobalNullProgress));
    // The type key says 6, so a result of 4 can only come from the class name in the registry
    // index.
    EXPECT_EQ(read->GetFilterType(), 4);
    EXPECT_STREQ(dynamic_cast<KqTimestampFilter &>(*read).GetFormat(), "%d");
}

TEST(KqTimestampFilterStored, StreamLayout)
{
    MemoryStream stream;
    // Numbers are stored low byte first: 0x08, 0x02 is 2 * 256 + 8 = 520. The count of 3 covers
    // the two characters of "%d" and the NUL.
    KqDateFilter("%d").Write(stream, KqGlobalNullProgress);
    // Tag 4, version 520, then the counted format with its NUL.
    EXPECT_EQ(stream.Bytes(),
              (std::vector<unsigned char>{4, 0, 0, 0, 0x08, 0x02, 3, 0, 0, 0, '%', 'd', 0}));

    MemoryStream empty;
    KqTimestampFilter().Write(empty, KqGlobalNullProgress);
    empty.Rewind();
    // Starting with "%y" shows that an empty stored format replaces the old one. The INI form
    // differs, since there an empty format comes back as "%Y/%m/%d".
    KqTimestampFilter read("%y");
    read.Read(empty, KqGlobalNullProgress);
    EXPECT_STREQ(read.GetFormat(), "");

    // 0x07, 0x02 is version 519, one below the current 520. The tag is valid here, so the version
    // alone causes the refusal.
    MemoryStream wrongVersion(std::vector<unsigned char>{4, 0, 0, 0, 0x07, 0x02, 1, 0, 0, 0, 0});
    EXPECT_EQ(MessageOf([&] { read.Read(wrongVersion, KqGlobalNullProgress); }),
              "Invalid kqfilter header information");
    MemoryStream wrongTag(std::vector<unsigned char>{11, 0, 0, 0, 0x08, 0x02, 1, 0, 0, 0, 0});
    EXPECT_THROW(read.Read(wrongTag, KqGlobalNullProgress), KqException);
}

// The older stream form: zero fill, four-digit year, date format code,
// two 3-byte separators and the month format code.
std::vector<unsigned char> OldStream(bool zeroFill, bool fourDigitYear, unsigned char dateCode,
                                     std::string first, std::string second, unsigned char monthCode)
{
    // Each separator takes exactly three bytes, padded with NULs or cut. "abc" fills them without
    // a NUL, and the reader uses only the first two characters, giving "%Yab%m/%d".
    first.resize(3, '\0');
    second.resize(3, '\0');
    // The version bytes 0x90, 0x01 make 400, which sends the reader down the older path. With 12
    // bytes here, 6 for separators and 4 for the month code, the whole form has 22 bytes.
    std::vector<unsigned char> bytes = {4,        0, 0, 0, 0x90, 0x01, zeroFill, fourDigitYear,
                                        dateCode, 0, 0, 0};
    bytes.insert(bytes.end(), first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), {monthCode, 0, 0, 0});
    return bytes;
}

TEST(KqTimestampFilterStored, OlderStreamFormBuildsAFormat)
{
    // Date codes 1 to 6 choose the parts and their order, and month codes 1 to 4 choose %m, %02m,
    // %M or %L. In the second row zero fill gives %02d, code 2 puts the day first, code 4 gives %L
    // and the four-digit year gives %y: "%02d-%L.%y". A '%' used as separator is doubled so that
    // it stays a literal.
    const struct
    {
        std::vector<unsigned char> bytes;
        const char *format;
    } cases[] = {
        {OldStream(false, false, 1, "/", "/", 1), "%Y/%m/%d"},
        {OldStream(true, true, 2, "-", ".", 4), "%02d-%L.%y"},
        {OldStream(false, true, 3, ", ", "", 3), "%M, %d%y"},
        {OldStream(false, false, 4, "/", "/", 2), "%02m/%Y"},
        {OldStream(false, false, 5, "%", "/", 1), "%Y%%%m"},
        {OldStream(false, true, 6, "/", "/", 1), "%y"},
        {OldStream(false, false, 1, "abc", "/", 1), "%Yab%m/%d"},
    };
    for (const auto &c : cases) {
        MemoryStream stream(c.bytes);
        KqTimestampFilter filter;
        filter.Read(stream, KqGlobalNullProgress);
        EXPECT_STREQ(filter.GetFormat(), c.format);
    }
    // Codes 7 for the date and 5 for the month lie just past the last valid ones, and each has its
    // own message.
    MemoryStream badDate(OldStream(false, false, 7, "/", "/", 1));
    EXPECT_EQ(MessageOf([&] { KqTimestampFilter().Read(badDate, KqGlobalNullProgress); }),
              "Unknown date format");
    MemoryStream badMonth(OldStream(false, false, 1, "/", "/", 5));
    EXPECT_EQ(MessageOf([&] { KqTimestampFilter().Read(badMonth, KqGlobalNullProgress); }),
              "Illegal month format");
}

TEST(KqTimestampFilterStored, OlderIniKeysBuildAFormat)
{
    // Missing keys fall back to year, month, day with slashes, no zero fill and a two-digit year,
    // as the first row shows. Key values ignore letter case, and yes, true and 1 all switch a flag
    // on. A separator is cut to two characters, so "---" becomes "--".
    const struct
    {
        std::vector<std::pair<const char *, const char *>> keys;
        const char *format;
    } cases[] = {
        {{}, "%Y/%m/%d"},
        {{{"Zero Fill", "yes"},
          {"Four Digit Year", "true"},
          {"Date Format", "mdy"},
          {"First Separator", "-"},
          {"Second Separator", "-"},
          {"Month Format", "3-letter"}},
         "%M-%02d-%y"},
        {{{"Date Format", "DMY"}, {"Month Format", "Whole Name"}}, "%d/%L/%Y"},
        {{{"Date Format", "YM"}, {"First Separator", "---"}, {"Month Format", "2-Digit"}},
         "%Y--%02m"},
        {{{"Date Format", "y"}, {"Four Digit Year", "1"}}, "%y"},
    };
    for (const auto &c : cases) {
        KqIniSection section("Field2");
        for (const auto &[key, value] : c.keys)
            section.SetString(key, value);
        // The filter starts with "%H" so that the row without keys proves the default replaces an
        // existing format.
        KqTimestampFilter filter("%H");
        filter.Read(section, KqGlobalNullProgress);
        EXPECT_STREQ(filter.GetFormat(), c.format);
    }

    KqIniSection badDate("Field2");
    badDate.SetString("Date Format", "XYZ");
    EXPECT_EQ(MessageOf([&] { KqDateFilter().Read(&badDate); }), "Unknown date format \"XYZ\"");
    KqIniSection badMonth("Field2");
    badMonth.SetString("Month Format", "Roman");
    EXPECT_EQ(MessageOf([&] { KqDateFilter().Read(&badMonth); }), "Unknown month format \"Roman\"");

    // An empty format leaves no key, and so reads back as the older default.
    KqIniSection written("Field2");
    KqDateFilter().Write(&written);
    EXPECT_EQ(written.FindKey("Date Format String"), -1);
    KqDateFilter read("%d");
    read.Read(&written);
    EXPECT_STREQ(read.GetFormat(), "%Y/%m/%d");
}

} // namespace

namespace {

// A time read from a text takes the time of day only, through the default
// time filter or the one given; a text the filter cannot read leaves the
// time as it was.
TEST(KqTimeTest, SetTimeReadsThroughAFilter)
{
    KqTime time;
    // A null filter selects the default time filter. The date part of the result is the neutral 1
    // January of year 1.
    time.SetTime("2:05:09 PM", nullptr);
    EXPECT_STREQ(time.GetTimestamp().GetString(), "00010101140509000");
    // The text carries 15 March 2024, but only 07:30 may reach the time. Without %p the hour is
    // taken as read.
    KqTimestampFilter withDate("%04y%02m%02d %02h%02n");
    time.SetTime("20240315 0730", &withDate);
    EXPECT_STREQ(time.GetTimestamp().GetString(), "00010101073000000");
    // Stays empty if SetTime throws nothing, so the search below fails in that case too and no
    // separate failure call is needed.
    std::string trail;
    try {
        time.SetTime("not a time", nullptr);
    } catch (const KqException &error) {
        trail = error.GetCallpath();
    }
    EXPECT_NE(trail.find("SetTime of KqTime"), std::string::npos) << trail;
    // Still the 07:30 of the previous successful call, so the order of the calls in this test
    // matters.
    EXPECT_STREQ(time.GetTimestamp().GetString(), "00010101073000000");
}

} // namespace
