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
#include "kq/file/KqRecordAction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
    // Longer than a line: a line written at the place after the last one
    // leaves of it a whole line of blanks, unless the rest goes.
    {"an empty line, then twenty blanks", "xxxyyyzzzz||                    |", {3, 0, 0}},
    {"an empty line, twenty blanks and a ^Z", "xxxyyyzzzz||                    |\x1A", {3, 0, 0}},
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

// A write after the lines the table's file opens with, and the lines it
// leaves, from the lines the file held (each with its end) and the end of
// line; the new line is "dddeeeffff".
struct LastWrite
{
    const char *what;
    // Whether a gzip file takes it: a gzip file only appends.
    bool gzip;
    std::function<void(KqFile &, KqFileRecord &)> write;
    std::function<std::string(const std::string &, const std::string &)> lines;
};

const std::vector<LastWrite> &LastWrites()
{
    auto length = [](const std::string &eol) { return 10 + eol.size(); };
    static const std::vector<LastWrite> writes = {
        {"the first line deleted", false,
         [](KqFile &f, KqFileRecord &) { f.DataDelete(1, nullptr); },
         [=](const std::string &lines, const std::string &eol) {
             return lines.substr(length(eol));
         }},
        {"a line appended", true, [](KqFile &f, KqFileRecord &r) { f.DataAppend(r); },
         [](const std::string &lines, const std::string &eol) {
             return lines + "dddeeeffff" + eol;
         }},
        {"a line appended by a record action", true,
         [](KqFile &f, KqFileRecord &r) { KqRecordAction::AtomicAppend(f, r); },
         [](const std::string &lines, const std::string &eol) {
             return lines + "dddeeeffff" + eol;
         }},
        {"a line inserted after the last", true,
         [](KqFile &f, KqFileRecord &r) { f.DataInsert(f.GetNumRecords() + 1, r); },
         [](const std::string &lines, const std::string &eol) {
             return lines + "dddeeeffff" + eol;
         }},
        {"a line inserted first", true, [](KqFile &f, KqFileRecord &r) { f.DataInsert(1, r); },
         [](const std::string &lines, const std::string &eol) {
             return "dddeeeffff" + eol + lines;
         }},
        {"a line inserted first by a record action", true,
         [](KqFile &f, KqFileRecord &r) { KqRecordAction::AtomicInsert(f, 1, r); },
         [](const std::string &lines, const std::string &eol) {
             return "dddeeeffff" + eol + lines;
         }},
        {"the last line modified", false,
         [](KqFile &f, KqFileRecord &r) { f.DataModify(f.GetNumRecords(), r, nullptr); },
         [=](const std::string &lines, const std::string &eol) {
             return lines.substr(0, lines.size() - length(eol)) + "dddeeeffff" + eol;
         }},
        {"the first line modified", false,
         [](KqFile &f, KqFileRecord &r) { f.DataModify(1, r, nullptr); },
         [=](const std::string &lines, const std::string &eol) {
             return "dddeeeffff" + eol + lines.substr(length(eol));
         }},
    };
    return writes;
}

std::string Gunzip(const std::string &path)
{
    gzFile in = gzopen(path.c_str(), "rb");
    std::string bytes;
    char block[4096];
    for (int got; (got = gzread(in, block, sizeof block)) > 0;)
        bytes.append(block, static_cast<size_t>(got));
    gzclose(in);
    return bytes;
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
                // Every write leaves the lines it wrote and the lines it
                // kept, whatever followed the last one, and no part of a
                // rest that the next open would count as a line.
                for (const LastWrite &w : LastWrites()) {
                    if (gzip && !w.gzip)
                        continue;
                    SCOPED_TRACE(w.what);
                    WriteWholeFile(data, stored);
                    EXPECT_EQ(MessageOf([&] {
                                  std::unique_ptr<KqFile> writer = open(KQIO_READ | KQIO_WRITE);
                                  std::unique_ptr<KqFileRecord> record(writer->GetNewRecord());
                                  record->PutAlpha(0, "ddd");
                                  record->PutAlpha(1, "eee");
                                  record->PutAlpha(2, "ffff");
                                  w.write(*writer, *record);
                              }),
                              "(nothing raised)");
                    // A gzip file opened for writing is written anew, with
                    // the lines of its structure file.
                    const std::string lines =
                        gzip ? "dddeeeffff\r\n" : w.lines(Lines(records, eol), eol);
                    EXPECT_EQ(gzip ? Gunzip(data) : ReadWholeFile(data), lines);
                    std::unique_ptr<KqFile> reader;
                    EXPECT_EQ(MessageOf([&] { reader = open(KQIO_READ); }), "(nothing raised)");
                    if (reader != nullptr) {
                        const size_t length = gzip ? 12 : 10 + eol.size();
                        EXPECT_EQ(static_cast<size_t>(reader->GetNumRecords()),
                                  lines.size() / length);
                    }
                }
            }
        }
    }
}

// Records of one character, whose lines are two bytes with an LF or a CR
// end and three with CR LF: every line read, empty lines and a ^Z after
// them no record, whatever the size makes of them.
TEST_F(TextLastLine, OneCharacterRecordsAreCountedAsRead)
{
    WriteWholeFile(Structure(),
                   "[FileInfo]\r\nNumberOfFields=1\r\nRecordLength=1\r\n"
                   "[Field1]\r\nFieldName=A\r\nType=A\r\nLength=1\r\nByteOffset=0\r\n");
    for (const bool gzip : {false, true}) {
        for (const std::string eol : {"\n", "\r", "\r\n"}) {
            for (const std::string tail : {"", "|", "||", "\x1A", "|\x1A", "   "}) {
                SCOPED_TRACE((gzip ? "gzip, " : "plain, ") + std::to_string(eol.size()) +
                             "-byte end " + (eol == "\r" ? "CR" : "LF") + ", tail " +
                             std::to_string(tail.size()));
                const std::string data = scratch / (gzip ? "data.gz" : "data.txd");
                const std::string bytes = Expand("A|B|C|" + tail, eol);
                if (gzip)
                    WriteGzip(data, bytes);
                else
                    WriteWholeFile(data, bytes);
                std::unique_ptr<KqFile> file;
                EXPECT_EQ(MessageOf([&] {
                              if (gzip)
                                  file = std::make_unique<GZipFile>(data.c_str());
                              else
                                  file = std::make_unique<TXDFile>(data.c_str());
                          }),
                          "(nothing raised)");
                if (file == nullptr)
                    continue;
                EXPECT_EQ(file->GetNumRecords(), 3);
                std::string read;
                for (int32_t n = 1; n <= file->GetNumRecords(); ++n) {
                    const std::string refused = MessageOf([&] { file->GotoRecord(n, nullptr); });
                    EXPECT_EQ(refused, "(nothing raised)") << n;
                    char text[4] = {};
                    file->GetCurrentRecord()->GetAlpha(0, text, sizeof text, true);
                    read += text;
                }
                EXPECT_EQ(read, "ABC");
            }
        }
    }
}

// Whole lines whose size the data's end makes up with a short last line,
// or with lines that hold no data, in gzip data larger than an open reads
// whole: the open counts the lines from the size, and the read of the last
// names it; data that is not whole lines is still counted as read at the
// open, a ^Z after the last line among them.
TEST_F(TextLastLine, LargeGzipDataIsCountedFromItsSizeAndItsLastLineCheckedAsRead)
{
    WriteWholeFile(Structure(), kStructure);
    const std::string data = scratch / "data.gz";
    std::string lines;
    for (int n = 0; n < 10000; ++n)
        lines += "aaabbbcccc\r\n";
    struct Large
    {
        const char *what, *tail;
        int records;
        // The last line read refused, naming it, and its length.
        int line, length;
    };
    const Large larges[] = {
        {"a whole last line", "xxxyyyzzzz\r\n", 10001, 0, 0},
        {"a ^Z after the last line", "xxxyyyzzzz\r\n\x1A", 10001, 0, 0},
        {"blanks after the last line", "xxxyyyzzzz\r\n   ", 10001, 0, 0},
        {"a short last line, an empty line after it", "xxxyyyzz\r\n\r\n", 10001, 10001, 8},
        {"a short last line without its rest", "xxxyyyzz\r\n", 0, 10001, 8},
    };
    for (const Large &l : larges) {
        SCOPED_TRACE(l.what);
        WriteGzip(data, lines + l.tail);
        std::unique_ptr<GZipFile> file;
        const std::string opened =
            MessageOf([&] { file = std::make_unique<GZipFile>(data.c_str()); });
        if (l.records == 0) {
            EXPECT_EQ(opened, texttest::MisfitMessage(data, Structure(), l.line, l.length, 10));
            continue;
        }
        ASSERT_EQ(opened, "(nothing raised)");
        EXPECT_EQ(file->GetNumRecords(), l.records);
        std::string refused;
        int32_t read = 0;
        while (read < file->GetNumRecords()) {
            refused = MessageOf([&] { file->GotoRecord(read + 1, nullptr); });
            if (refused != "(nothing raised)")
                break;
            ++read;
        }
        if (l.line == 0) {
            EXPECT_EQ(read, l.records);
            EXPECT_EQ(Fields(*file->GetCurrentRecord()), kFields[2]);
        } else {
            EXPECT_EQ(read, l.line - 1);
            EXPECT_EQ(refused, texttest::MisfitMessage(data, Structure(), l.line, l.length, 10));
        }
    }
}

// A file another process shortened beneath this object's count, past what
// the object holds of it in its buffer: whichever call reads past its end
// names the record, the file's lines now and the record length, where the
// I/O layer would give bytes and positions.
TEST_F(TextLastLine, AReadPastTheEndNamesTheRecordAndTheRecordLength)
{
    WriteWholeFile(Structure(), kStructure);
    const std::string data = scratch / "data.txd";
    constexpr int32_t kCount = 20000;
    std::string lines;
    for (int32_t n = 0; n < kCount; ++n)
        lines += "aaabbbcccc\r\n";
    auto past = [&](int32_t record) {
        return "Record " + std::to_string(record) + " of \"" + data +
               "\" lies past the end of the file, which now holds 2 lines of the record length 10 "
               "of its structure file \"" +
               Structure() + "\": the file was changed since its lines were counted.";
    };
    struct Read
    {
        const char *what;
        int32_t named;
        std::function<void(TXDFile &)> read;
    };
    const Read reads[] = {
        {"GotoRecord", kCount, [](TXDFile &f) { f.GotoRecord(kCount, nullptr); }},
        {"ReadLines of a run", kCount - 1,
         [](TXDFile &f) {
             std::string bytes(24, ' ');
             f.ReadLines(kCount - 1, 2, bytes.data());
         }},
        {"ReadLines of records", kCount,
         [](TXDFile &f) {
             const int32_t records[] = {1, kCount};
             std::string bytes(24, ' ');
             f.ReadLines(records, 2, bytes.data());
         }},
        {"VisitRecords", kCount - 1,
         [](TXDFile &f) {
             std::unique_ptr<KqFileRecord> record(f.GetNewRecord());
             f.VisitRecords(kCount - 1, kCount, *record, [](int32_t) {});
         }},
    };
    for (const Read &r : reads) {
        SCOPED_TRACE(r.what);
        WriteWholeFile(data, lines);
        TXDFile reader(data.c_str(), KQIO_READ);
        ASSERT_EQ(reader.GetNumRecords(), kCount);
        std::filesystem::resize_file(data, 24);
        EXPECT_EQ(MessageOf([&] { r.read(reader); }), past(r.named));
    }
}

} // namespace textlastline
