// What follows the last whole line of a fixed-column data file, plain or
// gzip, with either line end. A file opens with every line it holds, each
// read right (the last one ending in a ^Z in place of its end of line
// among them), and empty lines or a ^Z after the last line end are no
// line; anything else there is a line of another length, or one without
// its end, and the open refuses the file naming that line: no line is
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

// The three lines' fields as read.
const std::vector<std::string> kFields[] = {
    {"aaa", "bbb", "cccc"}, {"AAA", "BBB", "CCCC"}, {"xxx", "yyy", "zzzz"}};

struct Tail
{
    const char *what;
    // What follows the two whole lines "aaabbbcccc" and "AAABBBCCCC"; '|'
    // stands for the line end.
    const char *bytes;
    // The lines read; 0: refused, naming the line and its length (-1: the
    // last line lacks its end).
    int records;
    int line, length;
};

const Tail kTails[] = {
    {"a whole last line", "xxxyyyzzzz|", 3, 0, 0},
    {"an empty line after it", "xxxyyyzzzz||", 3, 0, 0},
    {"two empty lines after it", "xxxyyyzzzz|||", 3, 0, 0},
    {"a ^Z after its end", "xxxyyyzzzz|\x1A", 3, 0, 0},
    {"an empty line and a ^Z after it", "xxxyyyzzzz||\x1A", 3, 0, 0},
    {"a ^Z in place of its end", "xxxyyyzzzz\x1A", 3, 0, 0},
    {"the last line one short", "xxxyyyzzz|", 0, 3, 9},
    {"the last line two short", "xxxyyyzz|", 0, 3, 8},
    {"the last line three short", "xxxyyyz|", 0, 3, 7},
    {"the last line half short", "xxxyy|", 0, 3, 5},
    {"the last line three short, without its end", "xxxyyyz", 0, 3, 7},
    {"the last line three short, an empty line after it", "xxxyyyz||", 0, 3, 7},
    {"the last line three short, a ^Z in place of its end", "xxxyyyz\x1A", 0, 3, 7},
    {"the last line one long", "xxxyyyzzzzw|", 0, 3, 11},
    {"an empty line before the last", "|xxxyyyzzzz|", 0, 3, 0},
    {"the last line without its end", "xxxyyyzzzz", 0, 3, -1},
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
        text += c == '|' ? eol : std::string(1, c);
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
                const std::string data = scratch / (gzip ? "data.gz" : "data.txd");
                const std::string bytes =
                    Expand(std::string("aaabbbcccc|AAABBBCCCC|") + t.bytes, eol);
                if (gzip)
                    WriteGzip(data, bytes);
                else
                    WriteWholeFile(data, bytes);
                const std::string stored = ReadWholeFile(data);
                const std::string refused =
                    t.length < 0 ? "The end-of-line indicator is missing from the last record."
                                 : texttest::MisfitMessage(data, Structure(), t.line, t.length, 10);
                auto open = [&](int flags) -> std::unique_ptr<KqFile> {
                    if (gzip)
                        return std::make_unique<GZipFile>(data.c_str(), flags);
                    return std::make_unique<TXDFile>(data.c_str(), flags);
                };
                if (t.records == 0) {
                    EXPECT_EQ(MessageOf([&] { open(KQIO_READ); }), refused);
                    if (!gzip) {
                        EXPECT_EQ(MessageOf([&] { open(KQIO_READ | KQIO_WRITE); }), refused);
                    }
                    EXPECT_EQ(ReadWholeFile(data), stored);
                    continue;
                }
                std::unique_ptr<KqFile> file;
                const std::string opened = MessageOf([&] { file = open(KQIO_READ); });
                EXPECT_EQ(opened, "(nothing raised)");
                if (file == nullptr)
                    continue;
                EXPECT_EQ(file->GetNumRecords(), t.records);
                for (int32_t n = 1; n <= t.records; ++n) {
                    const std::string read = MessageOf([&] { file->GotoRecord(n, nullptr); });
                    EXPECT_EQ(read, "(nothing raised)") << n;
                    if (read == "(nothing raised)") {
                        EXPECT_EQ(Fields(*file->GetCurrentRecord()), kFields[n - 1]) << n;
                    }
                }
                if (!gzip) {
                    // Many lines at a time: the same lines, each with its end.
                    auto &text = static_cast<TXDFile &>(*file);
                    std::string lines(3 * (10 + eol.size()), '\0');
                    EXPECT_EQ(MessageOf([&] { text.ReadLines(1, 3, lines.data()); }),
                              "(nothing raised)");
                    EXPECT_EQ(lines, Expand("aaabbbcccc|AAABBBCCCC|xxxyyyzzzz|", eol));
                    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                    int visited = 0, wrong = 0;
                    EXPECT_EQ(MessageOf([&] {
                                  file->VisitRecords(1, 3, *record, [&](int32_t n) {
                                      ++visited;
                                      wrong += Fields(*record) != kFields[n - 1];
                                  });
                              }),
                              "(nothing raised)");
                    EXPECT_EQ(visited, 3);
                    EXPECT_EQ(wrong, 0);
                    // Counted again, as when others may have changed it.
                    file->Refresh();
                    EXPECT_EQ(file->GetNumRecords(), t.records);
                    EXPECT_EQ(MessageOf([&] { file->GotoRecord(3, nullptr); }), "(nothing raised)");
                    EXPECT_EQ(Fields(*file->GetCurrentRecord()), kFields[2]);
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
                EXPECT_EQ(ReadWholeFile(data), Expand("AAABBBCCCC|xxxyyyzzzz|", eol));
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
                EXPECT_EQ(ReadWholeFile(data),
                          Expand("aaabbbcccc|AAABBBCCCC|xxxyyyzzzz|dddeeeffff|", eol));
            }
        }
    }
}

} // namespace textlastline
