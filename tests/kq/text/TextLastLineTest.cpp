// What follows the last whole line of a fixed-column data file, plain or
// gzip, with either line end. A file opens with every line it holds, each
// read right (the last one ending in a ^Z in place of its end of line
// among them), and a rest that holds no data after the last line (blanks,
// NUL bytes, ^Z and line ends, in any mix) is no line; anything else there
// is a line of another length, one without its end, or a CR LF line ending
// in LF alone, and the open refuses the file naming that line: no line is
// left out unsaid, and nothing is written.
#include "kq/text/GZipFile.h"
#include "kq/text/TXDFile.h"

#include "TextTestFiles.h"

#include "kq/file/KqFileRecord.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

namespace textlastline {

constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=3\r\nNumberOfRecords=0\r\nRecordLength=10\r\n"
    "[Field1]\r\nFieldName=A\r\nType=A\r\nLength=3\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=B\r\nType=A\r\nLength=3\r\nByteOffset=3\r\n"
    "[Field3]\r\nFieldName=C\r\nType=A\r\nLength=4\r\nByteOffset=6\r\n";

// The lines' fields as read: the three lines of data, then a line of
// blanks.
const std::vector<std::string> kFields[] = {
    {"aaa", "bbb", "cccc"}, {"AAA", "BBB", "CCCC"}, {"xxx", "yyy", "zzzz"}, {"", "", ""}};
const char *const kLines[] = {"aaabbbcccc", "AAABBBCCCC", "xxxyyyzzzz", "          "};
constexpr const char *kTwoLines = "aaabbbcccc|AAABBBCCCC|";

// What a file opens with: the lines read, or refused, naming the line and
// its length.
struct Outcome
{
    // The lines read; 0: refused.
    int records;
    // The line refused and its length: -1, the last line lacks its end; -2,
    // it ends in LF alone where the lines end in CR LF.
    int line, length;
};

struct Tail
{
    const char *what;
    // What follows the lines before it (by default the two whole lines
    // "aaabbbcccc" and "AAABBBCCCC"); '|' stands for the line end, '~' for
    // a NUL byte.
    const char *bytes;
    Outcome crlf;
    // Where LF files differ (a line ending in LF alone is whole there).
    Outcome lf = {-1, 0, 0};
    const char *before = kTwoLines;
};

const Tail kTails[] = {
    {"a whole last line", "xxxyyyzzzz|", {3, 0, 0}},
    {"an empty line after it", "xxxyyyzzzz||", {3, 0, 0}},
    {"two empty lines after it", "xxxyyyzzzz|||", {3, 0, 0}},
    {"a ^Z after its end", "xxxyyyzzzz|\x1A", {3, 0, 0}},
    {"an empty line and a ^Z after it", "xxxyyyzzzz||\x1A", {3, 0, 0}},
    {"a ^Z in place of its end", "xxxyyyzzzz\x1A", {3, 0, 0}},
    // A rest that holds no data, in any mix.
    {"three blanks after its end", "xxxyyyzzzz|   ", {3, 0, 0}},
    {"four NUL bytes after its end", "xxxyyyzzzz|~~~~", {3, 0, 0}},
    {"a ^Z and a line end after its end", "xxxyyyzzzz|\x1A|", {3, 0, 0}},
    {"two ^Z after its end", "xxxyyyzzzz|\x1A\x1A", {3, 0, 0}},
    {"blanks, NUL bytes, a ^Z and a line end after its end", "xxxyyyzzzz|   ~~~~\x1A|", {3, 0, 0}},
    {"a short line of blanks and empty lines after its end", "xxxyyyzzzz|   ||~|", {3, 0, 0}},
    {"a lone CR after its end", "xxxyyyzzzz|\r", {3, 0, 0}},
    {"a ^Z in place of its end, then a ^Z and NUL bytes", "xxxyyyzzzz\x1A\x1A~~", {3, 0, 0}},
    {"a whole line of blanks after it", "xxxyyyzzzz|          |", {4, 0, 0}},
    {"a whole line of blanks, then three blanks", "xxxyyyzzzz|          |   ", {4, 0, 0}},
    // Anything else after the whole lines is a line.
    {"text after three blanks", "xxxyyyzzzz|  x", {0, 4, 3}},
    {"text after a line of blanks", "xxxyyyzzzz|   |x", {0, 4, 3}},
    {"text after empty lines", "xxxyyyzzzz|||x|", {0, 4, 0}},
    {"text after a ^Z", "xxxyyyzzzz|\x1Ax", {0, 4, 2}},
    {"the last line one short", "xxxyyyzzz|", {0, 3, 9}},
    {"the last line two short", "xxxyyyzz|", {0, 3, 8}},
    {"the last line three short", "xxxyyyz|", {0, 3, 7}},
    {"the last line half short", "xxxyy|", {0, 3, 5}},
    {"the last line three short, without its end", "xxxyyyz", {0, 3, 7}},
    {"the last line three short, an empty line after it", "xxxyyyz||", {0, 3, 7}},
    {"the last line three short, a ^Z in place of its end", "xxxyyyz\x1A", {0, 3, 7}},
    {"the last line three short, blanks after its end", "xxxyyyz|   ", {0, 3, 7}},
    {"the last line one long", "xxxyyyzzzzw|", {0, 3, 11}},
    {"an empty line before the last", "|xxxyyyzzzz|", {0, 3, 0}},
    {"a line of blanks before the last", "   |xxxyyyzzzz|", {0, 3, 3}},
    {"the last line without its end", "xxxyyyzzzz", {0, 3, -1}},
    // A short last line and what follows it add up to whole lines (CR LF:
    // 12 bytes a line, LF: 11): the size alone cannot tell.
    {"two short, an empty line after it (whole CR LF lines)", "xxxyyyzz||", {0, 3, 8}},
    {"one short, an empty line after it (whole LF lines)", "xxxyyyzzz||", {0, 3, 9}},
    {"one short, a ^Z after its end (whole lines)", "xxxyyyzzz|\x1A", {0, 3, 9}},
    {"two short, two empty lines after it (whole LF lines)", "xxxyyyzz|||", {0, 3, 8}},
    {"three short, an empty line and a ^Z after it (whole CR LF lines)",
     "xxxyyyz||\x1A",
     {0, 3, 7}},
    // A line ending in LF alone in a CR LF file, last or between others.
    {"the last line ending in LF alone", "xxxyyyzzzz\n", {0, 3, -2}, {3, 0, 0}},
    {"the last line ending in LF alone, an empty line after it",
     "xxxyyyzzzz\n|",
     {0, 3, -2},
     {3, 0, 0}},
    {"a line between others ending in LF alone",
     "xxxyyyzzzz|",
     {0, 2, -2},
     {3, 0, 0},
     "aaabbbcccc|AAABBBCCCC\n"},
    {"the first of two lines ending in LF alone",
     "xxxyyyzzzz\n",
     {0, 2, -2},
     {3, 0, 0},
     "aaabbbcccc|AAABBBCCCC\n"},
};

class TextLastLine : public ::testing::Test
{
protected:
    std::string Structure() const { return scratch / "data.kqs"; }

    ScratchDir scratch;
};

std::string Expand(const std::string &bytes, const std::string &eol)
{
    std::string text;
    for (char c : bytes)
        text += c == '|' ? eol : c == '~' ? std::string(1, '\0') : std::string(1, c);
    return text;
}

// The first count lines, each with its end.
std::string Lines(int count, const std::string &eol)
{
    std::string text;
    for (int n = 0; n < count; ++n)
        text += kLines[n] + eol;
    return text;
}

void WriteGzip(const std::string &path, const std::string &bytes)
{
    gzFile out = gzopen(path.c_str(), "wb");
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
}

// The fields of the record as read, or why it was not.
std::vector<std::string> Fields(KqFileRecord &record)
{
    std::vector<std::string> fields;
    for (int16_t f = 0; f < 3; ++f) {
        char text[8] = {};
        record.GetAlpha(f, text, sizeof text, true);
        fields.emplace_back(text);
    }
    return fields;
}

TEST_F(TextLastLine, EveryLineIsReadOrTheOpenRefusesTheFileNamingTheLine)
{
    WriteWholeFile(Structure(), kStructure);
    for (const bool gzip : {false, true}) {
        for (const std::string eol : {"\r\n", "\n"}) {
            for (const Tail &t : kTails) {
                SCOPED_TRACE(std::string(t.what) + (eol == "\n" ? ", LF" : ", CR LF") +
                             (gzip ? ", gzip" : ", plain"));
                const Outcome want = eol == "\n" && t.lf.records >= 0 ? t.lf : t.crlf;
                const std::string data = scratch / (gzip ? "data.gz" : "data.txd");
                const std::string bytes = Expand(std::string(t.before) + t.bytes, eol);
                if (gzip)
                    WriteGzip(data, bytes);
                else
                    WriteWholeFile(data, bytes);
                const std::string stored = ReadWholeFile(data);
                const std::string refused =
                    want.length == -1
                        ? "The end-of-line indicator is missing from the last record."
                        : texttest::MisfitMessage(data, Structure(), want.line, want.length, 10);
                auto open = [&](int flags) -> std::unique_ptr<KqFile> {
                    if (gzip)
                        return std::make_unique<GZipFile>(data.c_str(), flags);
                    return std::make_unique<TXDFile>(data.c_str(), flags);
                };
                if (want.records == 0) {
                    EXPECT_EQ(MessageOf([&] { open(KQIO_READ); }), refused);
                    if (!gzip) {
                        EXPECT_EQ(MessageOf([&] { open(KQIO_READ | KQIO_WRITE); }), refused);
                    }
                    EXPECT_EQ(ReadWholeFile(data), stored);
                    continue;
                }
                const int records = want.records;
                std::unique_ptr<KqFile> file;
                const std::string opened = MessageOf([&] { file = open(KQIO_READ); });
                EXPECT_EQ(opened, "(nothing raised)");
                if (file == nullptr)
                    continue;
                EXPECT_EQ(file->GetNumRecords(), records);
                for (int32_t n = 1; n <= records; ++n) {
                    const std::string read = MessageOf([&] { file->GotoRecord(n, nullptr); });
                    EXPECT_EQ(read, "(nothing raised)") << n;
                    if (read == "(nothing raised)") {
                        EXPECT_EQ(Fields(*file->GetCurrentRecord()), kFields[n - 1]) << n;
                    }
                }
                if (!gzip) {
                    // Many lines at a time: the same lines, each with its end.
                    auto &text = static_cast<TXDFile &>(*file);
                    std::string lines(static_cast<size_t>(records) * (10 + eol.size()), '\0');
                    EXPECT_EQ(MessageOf([&] { text.ReadLines(1, records, lines.data()); }),
                              "(nothing raised)");
                    EXPECT_EQ(lines, Lines(records, eol));
                    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                    int visited = 0, wrong = 0;
                    EXPECT_EQ(MessageOf([&] {
                                  file->VisitRecords(1, records, *record, [&](int32_t n) {
                                      ++visited;
                                      wrong += Fields(*record) != kFields[n - 1];
                                  });
                              }),
                              "(nothing raised)");
                    EXPECT_EQ(visited, records);
                    EXPECT_EQ(wrong, 0);
                    // Counted again, as when others may have changed it.
                    file->Refresh();
                    EXPECT_EQ(file->GetNumRecords(), records);
                    EXPECT_EQ(MessageOf([&] { file->GotoRecord(records, nullptr); }),
                              "(nothing raised)");
                    EXPECT_EQ(Fields(*file->GetCurrentRecord()), kFields[records - 1]);
                }
                file.reset();
                EXPECT_EQ(ReadWholeFile(data), stored);
                if (gzip)
                    continue;
                // A line deleted leaves the others whole, whatever followed
                // them; a line appended follows the last one, whatever ended
                // it.
                EXPECT_EQ(MessageOf([&] {
                              TXDFile writer(data.c_str(), KQIO_READ | KQIO_WRITE);
                              writer.DataDelete(1, nullptr);
                          }),
                          "(nothing raised)");
                EXPECT_EQ(ReadWholeFile(data), Lines(records, eol).substr(10 + eol.size()));
                WriteWholeFile(data, stored);
                EXPECT_EQ(MessageOf([&] {
                              TXDFile writer(data.c_str(), KQIO_READ | KQIO_WRITE);
                              std::unique_ptr<KqFileRecord> record(writer.GetNewRecord());
                              record->PutAlpha(0, "ddd");
                              record->PutAlpha(1, "eee");
                              record->PutAlpha(2, "ffff");
                              writer.DataAppend(*record);
                          }),
                          "(nothing raised)");
                EXPECT_EQ(ReadWholeFile(data), Lines(records, eol) + "dddeeeffff" + eol);
            }
        }
    }
}

} // namespace textlastline
