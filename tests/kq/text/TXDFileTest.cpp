#include "kq/text/TXDFile.h"

#include "TextTestFiles.h"

#include "kq/core/KqDate.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqLRECLException.h"
#include "kq/core/KqNotImplementedError.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFieldType.h"
#include "kq/text/TXDFileType.h"
#include "kq/text/TXDRec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using texttest::AddFields;

namespace {

// Two fields: a three-digit code and a three-letter name.
constexpr const char *kTwoFields =
    "[Field1]\r\nFieldName=Code\r\nType=I\r\nLength=3\r\nByteOffset=%d\r\n"
    "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=3\r\nByteOffset=%d\r\n";

class TXDFileTest : public ::testing::Test
{
protected:
    // Writes data.kqs with the record length, the starting column and the
    // two fields at offsets 0 and 3 counted from that column.
    void WriteStructure(int recordLength, int startingColumn = 0, const char *extra = "")
    {
        char fields[512];
        std::snprintf(fields, sizeof fields, kTwoFields, startingColumn, 3 + startingColumn);
        std::string text =
            "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=" + std::to_string(recordLength) +
            "\r\nStartingCol=" + std::to_string(startingColumn) + "\r\n" + extra + fields;
        WriteWholeFile((scratch / "data.kqs"), text);
    }
    std::string DataName() { return (scratch / "data.txd"); }
    // The refusal of a data file whose lines are not as long as the record
    // length: line 0 when all of them differ.
    std::string Misfit(int line, int lineLength, int recordLength)
    {
        return texttest::MisfitMessage(DataName(), scratch / "data.kqs", line, lineLength,
                                       recordLength);
    }

    ScratchDir scratch;
};

// Open cases: line ends, partial last lines, record lengths and layouts.
TEST_F(TXDFileTest, OpenFindsTheLayoutInTheData)
{
    const std::string filler(32764, 'x');
    struct Case
    {
        const char *what;
        int recordLength;
        int startingColumn;
        std::string data;
        int32_t records;
        int16_t kind;
        int32_t lineLength;
        std::string error;
    } cases[] = {
        {"CR LF", 10, 0, "001abc    \r\n002def    \r\n", 2, 3, 12, ""},
        {"LF", 10, 0, "001abc    \n002def    \n", 2, 2, 11, ""},
        {"CR", 10, 0, "001abc    \r002def    \r", 2, 1, 11, ""},
        {"line shorter than the record length", 10, 0, "001abc\r\n002def\r\n", 0, 0, 0, ""},
        {"empty file", 10, 0, "", 0, 3, 12, ""},
        {"rest of nine bytes after two lines", 10, 0, "001abc    \r\n002def    \r\n003ghi   ", 0, 0,
         0, Misfit(3, 9, 10)},
        {"three whole lines", 10, 0, "001abc    \r\n002def    \r\n003ghi    \r\n", 3, 3, 12, ""},
        {"last line without its end", 10, 0, "001abc    \r\n002def    \r\n003ghi    ", 0, 0, 0,
         "The end-of-line indicator is missing from the last record."},
        {"last line without its LF", 10, 0, "001abc    \r\n002def    \r\n003ghi    \r", 0, 0, 0,
         "The end-of-line indicator is missing from the last record."},
        {"only line without its end", 10, 0, "001abc    ", 0, 0, 0,
         "EOL indicator (CR or LF) not found at end of first record."},
        {"starting column 1", 10, 1, "001abc    \r\n", 1, 3, 12, ""},
        {"record length 0", 0, 0, "001abc    \r\n", 0, 0, 0,
         "Record length (value=0) is out of range [1..32767]"},
        {"record length 32768", 32768, 0, "001abc    \r\n", 0, 0, 0,
         "Record length (value=32768) is out of range [1..32767]"},
        {"record length 32767", 32767, 0, "001" + filler + "\r\n002" + filler + "\r\n", 2, 3, 32769,
         ""},
        {"fields past the record length", 5, 0, "001ab\r\n", 0, 0, 0,
         "TXD record length is 5, but last field ends on 6"},
        {"first LF not after the first CR", 8, 0, "ab\ncdefgh\r", 0, 0, 0,
         "CR or LF found embedded in record."},
        {"second line longer", 10, 0, "001abc    \r\n002def     \r\n", 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteStructure(c.recordLength, c.startingColumn);
        WriteWholeFile(DataName(), c.data);
        if (std::string(c.what) == "second line longer") {
            EXPECT_EQ(MessageOf([&] { TXDFile file(DataName().c_str()); }), Misfit(2, 11, 10));
            continue;
        }
        if (std::string(c.what) == "line shorter than the record length") {
            EXPECT_EQ(MessageOf([&] { TXDFile file(DataName().c_str()); }), Misfit(0, 6, 10));
            continue;
        }
        if (!c.error.empty()) {
            EXPECT_EQ(MessageOf([&] { TXDFile file(DataName().c_str()); }), c.error);
            continue;
        }
        TXDFile file(DataName().c_str());
        EXPECT_EQ(file.GetNumRecords(), c.records);
        EXPECT_EQ(file.GetEOLKind(), c.kind);
        EXPECT_EQ(file.GetLineLength(), c.lineLength);
        EXPECT_EQ(file.GetRecordLength(), c.recordLength);
        EXPECT_EQ(file.GetCurrentRecordNumber(), c.records > 0 ? 1 : 0);
        EXPECT_EQ(file.FieldGetInfo(1).GetByteOffset(), 3);
        if (c.records > 0) {
            EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), c.data[2] - '0');
            file.GotoRecord(c.records, nullptr);
            EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), c.records);
        }
    }
}

// A data file and a structure file that do not belong together: a field
// widened in the structure file only, or in the data only (a data file
// copied back from before a save widened a column), whether first, middle
// or last; every line or one line alone. The file is refused, naming both
// files and both lengths (and the line where one alone differs), before any
// value is read from the wrong columns: at the open where the first two
// lines or the last one show it (a line of another length moves every line
// after it), else, where the file changes once open, as the line is read,
// the lines before it read right. Nothing is written.
TEST_F(TXDFileTest, LinesNotAsLongAsTheRecordLengthAreRefused)
{
    // Code, Name and Count, 3, 4 and 5 wide.
    const int widths[] = {3, 4, 5};
    auto structure = [&](int widened) {
        std::string text = "[FileInfo]\r\nNumberOfFields=3\r\nRecordLength=" +
                           std::to_string(12 + (widened >= 0)) + "\r\n";
        const char *names[] = {"Code", "Name", "Count"};
        const char types[] = {'I', 'A', 'I'};
        for (int f = 0, at = 0; f < 3; ++f) {
            const int width = widths[f] + (f == widened);
            text += "[Field" + std::to_string(f + 1) + "]\r\nFieldName=" + names[f] +
                    "\r\nType=" + types[f] + "\r\nLength=" + std::to_string(width) +
                    "\r\nByteOffset=" + std::to_string(at) + "\r\n";
            at += width;
        }
        return text;
    };
    // Line n of the data, its field `changed` one wider (+1) or narrower
    // (-1): a number keeps its place at the right, a name at the left.
    auto line = [&](int n, int changed, int by, const std::string &eol) {
        char code[8], count[8];
        std::snprintf(code, sizeof code, "%*d", widths[0] + (changed == 0 ? by : 0), n);
        std::snprintf(count, sizeof count, "%*d", widths[2] + (changed == 2 ? by : 0), 10 * n);
        std::string name(static_cast<size_t>(widths[1] + (changed == 1 ? by : 0)), ' ');
        name[0] = static_cast<char>('a' + n);
        return code + name + count + eol;
    };
    constexpr int kLines = 5;
    struct Case
    {
        const char *what;
        bool structureWidened; // else the data's lines
        int changedLine;       // 0: every line
        int by;
        int refusedLine; // in the message; 0: its lines
        int lineLength, recordLength;
        // Else the line changes once the file is open, as another program
        // may change it.
        bool atOpen;
    } cases[] = {
        {"structure widened", true, 0, 0, 0, 12, 13, true},
        {"data widened, every line", false, 0, 1, 0, 13, 12, true},
        {"data narrowed, every line", false, 0, -1, 0, 11, 12, true},
        {"first line alone wider", false, 1, 1, 1, 13, 12, true},
        {"second line alone wider", false, 2, 1, 2, 13, 12, true},
        {"second line alone narrower", false, 2, -1, 2, 11, 12, true},
        // The lines after a line of another length are off their places,
        // the last one too: the open sees it there.
        {"fourth line alone wider", false, 4, 1, 4, 13, 12, true},
        {"fourth line alone narrower", false, 4, -1, 4, 11, 12, true},
        {"last line alone wider", false, kLines, 1, kLines, 13, 12, true},
        {"fourth line alone wider as the file is read", false, 4, 1, 4, 13, 12, false},
        {"last line alone wider as the file is read", false, kLines, 1, kLines, 13, 12, false},
    };
    const char *fieldNames[] = {"first field", "middle field", "last field"};
    for (const std::string eol : {"\r\n", "\n"}) {
        for (int field = 0; field < 3; ++field) {
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", " + fieldNames[field] +
                             (eol == "\n" ? ", LF" : ", CR LF"));
                WriteWholeFile(scratch / "data.kqs", structure(c.structureWidened ? field : -1));
                std::string data;
                for (int n = 1; n <= kLines; ++n)
                    data +=
                        line(n, c.changedLine == 0 || c.changedLine == n ? field : -1, c.by, eol);
                WriteWholeFile(DataName(), data);
                const std::string kqs = ReadWholeFile(scratch / "data.kqs");
                const std::string refused = Misfit(c.refusedLine, c.lineLength, c.recordLength);
                if (c.atOpen) {
                    for (int flags : {KQIO_READ, KQIO_READ | KQIO_WRITE})
                        EXPECT_EQ(MessageOf([&] { TXDFile file(DataName().c_str(), flags); }),
                                  refused);
                } else {
                    // The lines before the one that differs read right; it and
                    // every line after it are refused, however they are read.
                    std::string sound;
                    for (int n = 1; n <= kLines; ++n)
                        sound += line(n, -1, 0, eol);
                    WriteWholeFile(DataName(), sound);
                    TXDFile file(DataName().c_str());
                    WriteWholeFile(DataName(), data);
                    // A reader's lock reads what others changed.
                    file.Lock(KQLOCK_READ);
                    for (int n = 1; n < c.changedLine; ++n) {
                        file.GotoRecord(n, nullptr);
                        EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), n);
                        EXPECT_EQ(file.GetCurrentRecord()->GetLong(2), 10 * n);
                    }
                    for (int n = c.changedLine; n <= file.GetNumRecords(); ++n)
                        EXPECT_EQ(MessageOf([&] { file.GotoRecord(n, nullptr); }), refused) << n;
                    std::vector<char> lines(static_cast<size_t>(kLines * file.GetLineLength()));
                    EXPECT_EQ(MessageOf([&] { file.ReadLines(1, kLines, lines.data()); }), refused);
                    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                    int visited = 0, wrong = 0;
                    EXPECT_EQ(MessageOf([&] {
                                  file.VisitRecords(1, kLines, *record, [&](int32_t n) {
                                      ++visited;
                                      wrong += record->GetLong(2) != 10 * n;
                                  });
                              }),
                              refused);
                    EXPECT_EQ(visited, c.changedLine - 1);
                    EXPECT_EQ(wrong, 0);
                }
                EXPECT_EQ(ReadWholeFile(DataName()), data);
                EXPECT_EQ(ReadWholeFile(scratch / "data.kqs"), kqs);
            }
        }
    }
}

// Lines handed out many at a time are the lines as records read them:
// plain from a scrambled file, none from outside the file, and the current
// record stays where it was.
TEST_F(TXDFileTest, LinesReadManyAtATimeArePlain)
{
    WriteStructure(6);
    WriteWholeFile(DataName(), "001abc\r\n002def\r\n003ghi\r\n");
    {
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
        file.KqEncrypt("pw");
    }
    TXDFile file(DataName().c_str(), KQIO_READ, "pw");
    file.GotoRecord(1, nullptr);
    char lines[16] = {};
    ASSERT_TRUE(file.ReadLines(2, 2, lines));
    EXPECT_EQ(std::string(lines, sizeof lines), "002def\r\n003ghi\r\n");
    EXPECT_EQ(MessageOf([&] { file.ReadLines(3, 2, lines); }), "Record 4 is out of range [1..3]");
    EXPECT_EQ(MessageOf([&] { file.ReadLines(0, 1, lines); }), "Record 0 is out of range [1..3]");
    EXPECT_EQ(file.GetCurrentRecordNumber(), 1);
    EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 1);
}

// Records visited many lines at a time are the records going to each one
// reads: plain from a scrambled file, over more lines than one read takes,
// from a record inside the file on; and a file that shrank beneath its count
// is refused at the first missing record, as going to it is refused.
TEST_F(TXDFileTest, RecordsVisitedManyAtATimeAreTheRecordsGoneTo)
{
    constexpr int32_t kLines = 20000;
    std::string data;
    char line[16];
    for (int32_t i = 1; i <= kLines; ++i) {
        std::snprintf(line, sizeof line, "%03d%c%c%c\r\n", i % 1000, 'a' + i % 26, 'a' + i % 7,
                      'a' + i % 3);
        data += line;
    }
    struct Case
    {
        const char *what;
        const char *password;
        int32_t first;
        int32_t keptLines; // the file cut to as many lines once open; 0 none
    } cases[] = {
        {"plain, all", nullptr, 1, 0},
        {"scrambled, from inside", "pw", 777, 0},
        {"shrunk", nullptr, 1, 18000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteStructure(6);
        WriteWholeFile(DataName(), data);
        if (c.password != nullptr) {
            TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
            file.KqEncrypt(c.password);
        }
        TXDFile file(DataName().c_str(), KQIO_READ, c.password);
        TXDFile reference(DataName().c_str(), KQIO_READ, c.password);
        if (c.keptLines > 0)
            std::filesystem::resize_file(DataName(), static_cast<uintmax_t>(c.keptLines) * 8);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        std::unique_ptr<KqFileRecord> gone(reference.GetNewRecord());
        int32_t next = c.first;
        int32_t mismatches = 0;
        const std::string visited = MessageOf([&] {
            file.VisitRecords(c.first, kLines, *record, [&](int32_t r) {
                reference.GotoRecord(r, gone.get());
                char got[4] = {}, want[4] = {};
                record->GetAlpha(1, got, sizeof got, true);
                gone->GetAlpha(1, want, sizeof want, true);
                mismatches += r != next || record->GetLong(0) != gone->GetLong(0) ||
                              std::string(got) != std::string(want);
                ++next;
            });
        });
        EXPECT_EQ(mismatches, 0);
        if (c.keptLines == 0) {
            EXPECT_EQ(visited, "(nothing raised)");
            EXPECT_EQ(next, kLines + 1);
            EXPECT_EQ(file.GetCurrentRecordNumber(), kLines);
        } else {
            EXPECT_EQ(next, c.keptLines + 1);
            EXPECT_EQ(visited, MessageOf([&] { reference.GotoRecord(next, gone.get()); }));
            EXPECT_NE(visited, "(nothing raised)");
        }
    }
}

TEST_F(TXDFileTest, ShortLinesAndTheirRest)
{
    // With four bytes a line or fewer a rest after the last line is a line
    // too short as well.
    WriteWholeFile((scratch / "data.kqs"),
                   "[FileInfo]\r\nRecordLength=2\r\n[Field1]\r\nFieldName=C\r\n"
                   "Type=A\r\nLength=2\r\nByteOffset=0\r\n");
    WriteWholeFile(DataName(), "ab\r\ncd\r\ne");
    EXPECT_EQ(MessageOf([&] { TXDFile file(DataName().c_str()); }), Misfit(3, 1, 2));
    WriteWholeFile(DataName(), "ab\r\ncd\r\n");
    TXDFile file(DataName().c_str());
    EXPECT_EQ(file.GetNumRecords(), 2);
    EXPECT_EQ(file.GetLineLength(), 4);
    EXPECT_EQ(file.GetStructureFieldCount(), 0);
    // A record past the end is not there to read.
    EXPECT_FALSE(MessageOf([&] { file.GotoRecord(3, nullptr); }).empty());
}

TEST_F(TXDFileTest, StructureWrittenBackHasZeroBasedOffsets)
{
    WriteStructure(10, 1, "Use CR=N\r\nUse LF=Y\r\n");
    WriteWholeFile(DataName(), "001abc    \n");
    {
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
        EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 1);
        char name[4];
        file.GetCurrentRecord()->GetAlpha(1, name, sizeof name, true);
        EXPECT_STREQ(name, "abc");
        file.WriteStructure(nullptr, nullptr);
    }
    KqIniFile ini((scratch / "data.kqs").c_str(), true, false, KQIO_READ_SHARED);
    KqIniSection &info = *ini.GetSection("FileInfo");
    EXPECT_EQ(info.GetInt("StartingCol", -1), 0);
    EXPECT_EQ(info.GetInt("RecordLength", -1), 10);
    EXPECT_EQ(info.GetInt("NumberOfFields", -1), 2);
    EXPECT_STREQ(info.GetString("Use CR", ""), "N");
    EXPECT_STREQ(info.GetString("Use LF", ""), "Y");
    EXPECT_EQ(ini.GetSection("Field1")->GetInt("ByteOffset", -1), 0);
    EXPECT_EQ(ini.GetSection("Field2")->GetInt("ByteOffset", -1), 3);
    // And it opens again as it did.
    TXDFile again(DataName().c_str());
    EXPECT_EQ(again.GetCurrentRecord()->GetLong(0), 1);
}

TEST_F(TXDFileTest, AFieldOfNegativeLengthIsRefusedAsTheStructureIsRead)
{
    // A damaged structure file must not make the record reach outside its
    // line, nor size the field's index by its length: the file is refused.
    WriteWholeFile((scratch / "data.kqs"), "[FileInfo]\r\nRecordLength=6\r\n"
                                           "[Field1]\r\nFieldName=Code\r\nType=A\r\nLength=-3\r\n"
                                           "ByteOffset=3\r\n");
    WriteWholeFile(DataName(), "001abc\r\n");
    EXPECT_EQ(MessageOf([&] { TXDFile file(DataName().c_str()); }),
              "Field 0: Length (value=-3) is out of range [0..32767]");
    EXPECT_EQ(ReadWholeFile(DataName()), "001abc\r\n");
}

// A field's offset is stored as an unsigned 16-bit number: one near either
// end of that range is read as written, and the file opens or names the
// true place where the field ends past its records.
TEST_F(TXDFileTest, OffsetsNearTheirLimitAreReadAsWritten)
{
    const struct Case
    {
        int offset;
        int startingColumn;
        // Where the second field starts in a line, or why the file is refused.
        int placed;
        const char *error;
    } cases[] = {
        {7, 0, 7, nullptr},
        {32767, 0, 0, "TXD record length is 10, but last field ends on 32770"},
        {32768, 0, 0, "TXD record length is 10, but last field ends on 32771"},
        {65535, 0, 0, "TXD record length is 10, but last field ends on 65538"},
        {65536, 0, 0, "Field 1: ByteOffset (value=65536) is out of range [0..65535]"},
        {32768, 32765, 3, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        WriteWholeFile((scratch / "data.kqs"),
                       "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\nStartingCol=" +
                           std::to_string(c.startingColumn) +
                           "\r\n[Field1]\r\nFieldName=Code\r\nType=I\r\nLength=3\r\n"
                           "ByteOffset=" +
                           std::to_string(c.startingColumn) +
                           "\r\n[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=3\r\n"
                           "ByteOffset=" +
                           std::to_string(c.offset) + "\r\n");
        WriteWholeFile(DataName(), "001    abc\r\n");
        if (c.error != nullptr) {
            EXPECT_EQ(MessageOf([&] { TXDFile file(DataName().c_str()); }), c.error);
            continue;
        }
        TXDFile file(DataName().c_str());
        EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 1);
        EXPECT_EQ(file.FieldGetInfo(1).GetByteOffset(), c.placed);
    }
}

TEST_F(TXDFileTest, WalkingTheRecords)
{
    WriteStructure(6);
    WriteWholeFile(DataName(), "001abc\n002def\n003ghi\n");
    TXDFile file(DataName().c_str());
    std::string seen;
    for (int32_t n = file.GotoFirstRecord(nullptr); n != 0; n = file.NextRecord(nullptr)) {
        char name[4];
        file.GetCurrentRecord()->GetAlpha(1, name, sizeof name, true);
        seen += std::to_string(file.GetCurrentRecord()->GetLong(0)) + name + " ";
        EXPECT_EQ(file.GetCurrentRecordNumber(), n);
    }
    EXPECT_EQ(seen, "1abc 2def 3ghi ");
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    file.GotoRecord(2, record.get());
    EXPECT_EQ(record->GetLong(0), 2);
    EXPECT_EQ(file.GetCurrentRecordNumber(), 2);
}

// The files a sort, an index save, a sort run or an unfinished journal of
// a change of this data file left behind when their maker died (its mark of
// the family's work left free) go when the file is opened; those whose
// maker still works (it holds a write lock) and every other file stay.
TEST_F(TXDFileTest, OpenRemovesOnlyTheAbandonedWorkFilesOfItsData)
{
    WriteStructure(6);
    WriteWholeFile(DataName(), "001abc\n");
    struct Case
    {
        const char *name;
        bool held;
        bool stays;
    };
    const Case cases[] = {
        {"data.txd~sortA1b2C3", false, false},
        {"data.txd~indexA1b2C3", false, false},
        {"QVsrtA1b2C3", false, false},
        {"data.txd~sortD4e5F6", true, true},
        {"data.txd~indexD4e5F6", true, true},
        {"QVsrtD4e5F6", true, true},
        {"data.txd~shiftingA1b2C3", false, false},
        {"data.txd~shiftingD4e5F6", true, true},
        {"other.txd~shiftingA1b2C3", false, true},
        {"other.txd~sortA1b2C3", false, true},
        {"data.txd~keepA1b2C3", false, true},
        {"notes.txt", false, true},
        // The mark of the family's work that the dead process left: an
        // open looks for it by name, and only then through the folder.
        {"data.txd~family", false, false},
    };
    std::vector<std::unique_ptr<KqIO>> makers;
    for (const Case &c : cases) {
        WriteWholeFile(scratch / c.name, "work");
        if (c.held) {
            makers.push_back(
                std::make_unique<KqIO>((scratch / c.name).c_str(), KQIO_READ | KQIO_WRITE));
            makers.back()->Lock(KQLOCK_WRITE, 0, 0);
        }
    }
    TXDFile file(DataName().c_str());
    for (const Case &c : cases)
        EXPECT_EQ(std::filesystem::exists(scratch / c.name), c.stays) << c.name;
}

// A file made and written through the record operations, byte for byte.
class TXDFileWriteTest : public TXDFileTest
{
protected:
    TXDFileWriteTest()
    {
        AddFields(fields, {{"Code", 'I', 0, 3, 0},
                           {"Name", 'A', 3, 5, 0},
                           {"Rate", 'N', 8, 6, 2},
                           {"Flag", 'L', 14, 1, 0},
                           {"Day", 'D', 15, 8, 0}});
        TXDFile maker;
        maker.Create(DataName().c_str(), fields, 1, false);
    }

    std::unique_ptr<KqFileRecord> Row(TXDFile &file, int32_t code, const char *name, double rate,
                                      bool flag, const char *day)
    {
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        record->PutLong(0, code);
        record->PutAlpha(1, name);
        record->PutNumber(2, rate);
        record->PutBoolean(3, flag);
        KqTimestamp stamp;
        stamp.SetString((std::string(day) + "000000000").c_str());
        record->PutDate(4, KqDate(stamp));
        return record;
    }

    KqPointerVector<KqField> fields;
};

TEST_F(TXDFileWriteTest, CreateWritesTheStructureAndAnEmptyDataFile)
{
    EXPECT_EQ(ReadWholeFile(DataName()), "");
    // The common keys first, then the layout keys of the text file.
    EXPECT_EQ(ReadWholeFile(scratch / "data.kqs"),
              "[FileInfo]\r\nFileName=data.txd\r\nInputLayoutNumber=0\r\nPrimaryKeyFields=1\r\n"
              "UserFlagCount=0\r\nNumberOfFields=5\r\nStartingCol=0\r\nRecordLength=23\r\n"
              "Use CR=Y\r\nUse LF=Y\r\n\r\n"
              "[Field1]\r\nFieldName=Code\r\nType=I\r\nLength=3\r\nByteOffset=0\r\n\r\n"
              "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=5\r\nByteOffset=3\r\n\r\n"
              "[Field3]\r\nFieldName=Rate\r\nType=N\r\nLength=6\r\nByteOffset=8\r\n"
              "Precision=2\r\n\r\n"
              "[Field4]\r\nFieldName=Flag\r\nType=L\r\nLength=1\r\nByteOffset=14\r\n\r\n"
              "[Field5]\r\nFieldName=Day\r\nType=D\r\nLength=8\r\nByteOffset=15\r\n\r\n");
    KqIniFile ini((scratch / "data.kqs").c_str(), true, false, KQIO_READ_SHARED);
    KqIniSection &info = *ini.GetSection("FileInfo");
    EXPECT_EQ(info.GetInt("NumberOfFields", -1), 5);
    EXPECT_EQ(info.GetInt("RecordLength", -1), 23);
    EXPECT_EQ(info.GetInt("PrimaryKeyFields", -1), 1);
    EXPECT_STREQ(info.GetString("FileName", ""), "data.txd");
    EXPECT_EQ(info.GetInt("StartingCol", -1), 0);
    EXPECT_STREQ(info.GetString("Use CR", ""), "Y");
    EXPECT_STREQ(info.GetString("Use LF", ""), "Y");

    TXDFile again;
    EXPECT_EQ(MessageOf([&] { again.Create(DataName().c_str(), fields, 1, false); }),
              "Header file \"" + (scratch / "data.kqs") + "\" already exists");
    std::filesystem::remove(scratch.Path() / "data.kqs");
    EXPECT_EQ(MessageOf([&] { again.Create(DataName().c_str(), fields, 1, false); }),
              "Data file \"" + DataName() + "\" already exists");
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "data.kqs"));
    // Create opens nothing: the object keeps its own name and key.
    EXPECT_STREQ(again.GetFileName(), "");
    EXPECT_EQ(again.GetPrimaryKeyFields(), 0);

    TXDFile file(DataName().c_str());
    EXPECT_EQ(file.GetNumRecords(), 0);
    EXPECT_EQ(file.GetLineLength(), 25);
    EXPECT_EQ(file.GetPrimaryKeyFields(), 1);
}

TEST_F(TXDFileWriteTest, RecordOperationsWriteTheExpectedLines)
{
    {
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
        EXPECT_EQ(file.DataAppend(*Row(file, 1, "alpha", 1.5, true, "20240101")), 1);
        EXPECT_EQ(file.DataAppend(*Row(file, 2, "beta", -0.25, false, "20240202")), 2);
        EXPECT_EQ(file.DataAppend(*Row(file, 3, "gamma", 100, true, "20240303")), 3);
        EXPECT_EQ(file.GetCurrentRecordNumber(), 3);
        // Insert before the second, modify the third, delete the first.
        EXPECT_EQ(file.DataInsert(2, *Row(file, 9, "ins", 0, false, "19991231")), 2);
        EXPECT_EQ(file.GetCurrentRecordNumber(), 3);
        std::unique_ptr<KqFileRecord> old(file.GetNewRecord());
        auto changed = Row(file, 2, "BETA", 2.5, true, "20240229");
        changed->PutBlank(2);
        file.DataModify(3, *changed, old.get());
        char name[6];
        old->GetAlpha(1, name, sizeof name, true);
        EXPECT_STREQ(name, "beta");
        std::unique_ptr<KqFileRecord> deleted(file.GetNewRecord());
        file.DataDelete(1, deleted.get());
        EXPECT_EQ(deleted->GetLong(0), 1);
        EXPECT_EQ(file.GetNumRecords(), 3);
        // At one past the end an insert appends without moving the current record.
        EXPECT_EQ(file.DataInsert(4, *Row(file, 4, "tail", 4, false, "20240404")), 4);
        EXPECT_EQ(file.GetCurrentRecordNumber(), 3);
        // Deleting the last line moves nothing.
        file.DataDelete(4, nullptr);
        EXPECT_EQ(file.GetNumRecords(), 3);
    }
    EXPECT_EQ(ReadWholeFile(DataName()), "9  ins  0.00  019991231\r\n"
                                         "2  BETA       120240229\r\n"
                                         "3  gamma100.00120240303\r\n");
    TXDFile file(DataName().c_str());
    EXPECT_EQ(file.GetNumRecords(), 3);
    file.GotoRecord(2, nullptr);
    EXPECT_EQ(file.GetCurrentRecord()->GetNumber(2), -1e30);
}

TEST_F(TXDFileWriteTest, RecordOperationsRefuseBadPositionsAndForeignLines)
{
    TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
    auto row = Row(file, 1, "a", 1, true, "20240101");
    file.DataAppend(*row);
    EXPECT_EQ(MessageOf([&] { file.DataInsert(3, *row); }), "Record 3 is out of range [1..2]");
    EXPECT_EQ(MessageOf([&] { file.DataModify(0, *row, nullptr); }),
              "Record 0 is out of range [1..1]");
    EXPECT_EQ(MessageOf([&] { file.DataDelete(2, nullptr); }), "Record 2 is out of range [1..1]");
    EXPECT_EQ(MessageOf([&] { file.GotoRecord(0, nullptr); }), "Record 0 is out of range [1..1]");
    TXDRec other(fields, nullptr, 24, TXDRec::kEolLF);
    EXPECT_EQ(MessageOf([&] { file.DataAppend(other); }),
              "Record does not have the line layout of \"" + DataName() +
                  "\" (25 bytes, end of line 3)");
    file.Flush();
    EXPECT_EQ(ReadWholeFile(DataName()).size(), 25u);
}

TEST_F(TXDFileWriteTest, EmptyAndRefresh)
{
    TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
    file.DataAppend(*Row(file, 1, "a", 1, true, "20240101"));
    file.Flush();
    // A line appended by someone else shows after a refresh.
    {
        std::ofstream out(DataName(), std::ios::binary | std::ios::app);
        out << "2  b    2.00  120240102\r\n";
    }
    file.Refresh();
    EXPECT_EQ(file.GetNumRecords(), 2);
    EXPECT_EQ(file.GetSystemSet().GetNumRecords(), 2);
    file.Empty();
    EXPECT_EQ(file.GetNumRecords(), 0);
    EXPECT_EQ(file.GetCurrentRecordNumber(), 0);
    EXPECT_EQ(file.GetSystemSet().GetNumRecords(), 0);
    EXPECT_EQ(file.GotoFirstRecord(nullptr), 0);
    EXPECT_EQ(ReadWholeFile(DataName()), "");
}

TEST_F(TXDFileWriteTest, PasswordScramblesEveryLineAndDecryptRestoresThem)
{
    {
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
        file.DataAppend(*Row(file, 1, "alpha", 1.5, true, "20240101"));
        file.DataAppend(*Row(file, 2, "beta", 2.5, false, "20240202"));
    }
    const std::string plain = ReadWholeFile(DataName());
    {
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
        file.KqEncrypt("Secret");
        EXPECT_EQ(file.GetNumRecords(), 2);
        EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 1);
    }
    std::string scrambled = ReadWholeFile(DataName());
    EXPECT_EQ(scrambled.size(), plain.size());
    EXPECT_EQ(scrambled.find("alpha"), std::string::npos);
    EXPECT_EQ(MessageOf([&] { TXDFile file(DataName().c_str(), KQIO_READ, "Wrong"); }),
              "Invalid password");
    {
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE, "Secret");
        file.GotoRecord(2, nullptr);
        char name[6];
        file.GetCurrentRecord()->GetAlpha(1, name, sizeof name, true);
        EXPECT_STREQ(name, "beta");
        // A new line is scrambled with the rest.
        file.DataAppend(*Row(file, 3, "gamma", 3.5, true, "20240303"));
        EXPECT_EQ(MessageOf([&] { file.KqDecrypt("Wrong"); }),
                  "Invalid password modification attempted.");
        EXPECT_EQ(ReadWholeFile(DataName()).find("gamma"), std::string::npos);
        file.KqDecrypt("Secret");
        EXPECT_EQ(file.GetNumRecords(), 3);
    }
    EXPECT_EQ(ReadWholeFile(DataName()), plain + "3  gamma3.50  120240303\r\n");
    // Nothing is left beside the data file.
    int files = 0;
    for (auto &entry : std::filesystem::directory_iterator(scratch.Path()))
        files += entry.path().extension() != ".klg";
    EXPECT_EQ(files, 2);
}

TEST_F(TXDFileTest, UnscramblingCutsTheBytesNoFieldCovers)
{
    // The lines hold ten bytes, of which the fields cover six. Unscrambled
    // again, the record length is where the last field ends and the lines
    // are cut there: the file opens, its lines as long as its record length.
    WriteStructure(10);
    WriteWholeFile(DataName(), "001abc    \r\n002def    \r\n");
    {
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE);
        file.KqEncrypt("pw");
        ASSERT_EQ(file.GetNumRecords(), 2);
        file.GotoRecord(2, nullptr);
        char name[4];
        file.GetCurrentRecord()->GetAlpha(1, name, sizeof name, true);
        EXPECT_STREQ(name, "def");
        EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 2);
        file.KqDecrypt("pw");
        EXPECT_EQ(file.GetNumRecords(), 2);
        EXPECT_EQ(file.GetRecordLength(), 6);
        file.GotoRecord(2, nullptr);
        EXPECT_EQ(file.GetCurrentRecord()->GetLong(0), 2);
    }
    EXPECT_EQ(ReadWholeFile(DataName()), "001abc\r\n002def\r\n");
    KqIniFile ini((scratch / "data.kqs").c_str(), true, false, KQIO_READ_SHARED);
    EXPECT_EQ(ini.GetSection("FileInfo")->GetInt("RecordLength", 0), 6);
    TXDFile again(DataName().c_str());
    EXPECT_EQ(again.GetNumRecords(), 2);
}

TEST_F(TXDFileWriteTest, RenameMovesDataAndStructure)
{
    TXDFile file;
    file.Rename((scratch / "moved.txd").c_str(), DataName().c_str(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(DataName()));
    KqIniFile ini((scratch / "moved.kqs").c_str(), true, false, KQIO_READ_SHARED);
    EXPECT_STREQ(ini.GetSection("FileInfo")->GetString("FileName", ""), "moved.txd");
    TXDFile moved((scratch / "moved.txd").c_str());
    EXPECT_EQ(moved.GetNumFields(), 5);
}

TEST_F(TXDFileWriteTest, PackFieldsLaysFieldsEndToEnd)
{
    fields[0]->SetByteOffset(7);
    fields[3]->SetByteOffset(40);
    TXDFile file;
    file.PackFields(fields);
    int16_t offsets[] = {0, 3, 8, 14, 15};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fields[i]->GetByteOffset(), offsets[i]);
}

TEST_F(TXDFileWriteTest, LocksGoToTheDataFileAndTheCounts)
{
    TXDFile first(DataName().c_str(), KQIO_READ | KQIO_WRITE);
    TXDFile second(DataName().c_str(), KQIO_READ | KQIO_WRITE);
    first.Lock(KQLOCK_WRITE);
    EXPECT_EQ(first.GetWriteLockCount(), 1);
    EXPECT_FALSE(second.TryLock(KQLOCK_WRITE));
    EXPECT_EQ(second.GetWriteLockCount(), 0);
    EXPECT_TRUE(first.Unlock(KQLOCK_WRITE));
    EXPECT_EQ(first.GetWriteLockCount(), 0);
    EXPECT_TRUE(second.TryLock(KQLOCK_WRITE));
    EXPECT_TRUE(second.Unlock(KQLOCK_WRITE));
    // One unlock too many finds nothing held on either side.
    EXPECT_TRUE(second.Unlock(KQLOCK_WRITE));
    EXPECT_EQ(second.GetWriteLockCount(), 0);
}

TEST_F(TXDFileTest, AnAlternateStructureFileGivesTheLayout)
{
    WriteStructure(10);
    std::filesystem::rename(scratch.Path() / "data.kqs", scratch.Path() / "other.kqs");
    WriteWholeFile(DataName(), "001abc    \n");
    std::string other = (scratch / "other.kqs");
    TXDFile file(DataName().c_str(), KQIO_READ, nullptr, other.c_str());
    EXPECT_EQ(file.GetRecordLength(), 10);
    EXPECT_EQ(file.GetNumFields(), 2);
    std::string missing = (scratch / "missing.kqs");
    EXPECT_EQ(
        MessageOf([&] { TXDFile again(DataName().c_str(), KQIO_READ, nullptr, missing.c_str()); }),
        "Alternate .KQS file \"" + missing + "\" not found");
}

TEST_F(TXDFileTest, BlobReferencesFollowTheLines)
{
    KqPointerVector<KqField> fields;
    AddFields(fields, {{"Code", 'I', 0, 3, 0}, {"Memo", 'B', 3, 12, 0}});
    TXDFile maker;
    maker.Create(DataName().c_str(), fields, 0, false);
    const std::string longText = "a text longer than the room";
    int32_t blobNumber = 0;
    {
        TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);
        ASSERT_NE(file.GetBlobFile(), nullptr);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int code : {1, 2}) {
            record->PutLong(0, code);
            KqBlob value(longText.data(), static_cast<uint32_t>(longText.size()));
            record->PutBLOB(1, value);
            file.DataAppend(*record);
        }
        blobNumber = record->GetBLOBIndex(1);
        EXPECT_TRUE(file.GetBlobFile()->GetDescriptor(blobNumber).GetIsInUse());
        // Out of place too, a change lets go of the blobs of the line it
        // replaces, whichever record is current: line 1 takes line 2's text
        // and line 2 goes.
        file.GotoRecord(2, nullptr);
        EXPECT_EQ(MessageOf([&] { file.DataModify(1, *record, nullptr); }), "(nothing raised)");
        file.DataDelete(2, nullptr);
    }
    TXDFile file(DataName().c_str(), KQIO_READ);
    ASSERT_EQ(file.GetNumRecords(), 1);
    // Written with the lines, the store holds only the blob line 1 names.
    KqBlobFile &store = *file.GetBlobFile();
    EXPECT_TRUE(store.GetDescriptor(blobNumber).GetIsInUse());
    EXPECT_FALSE(store.GetDescriptor(blobNumber - 1).GetIsInUse());
    KqBlob read;
    file.GetCurrentRecord()->GetBLOB(1, read);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(read.GetBytes()), read.GetLength()),
              longText);
}

// Lines are read back without trailing blanks, so a short blob that ends in
// blanks must not be kept in the line.
TEST_F(TXDFileTest, ABlobEndingInBlanksReadsBackWhole)
{
    KqPointerVector<KqField> fields;
    AddFields(fields, {{"Code", 'I', 0, 3, 0}, {"Memo", 'B', 3, 14, 0}});
    TXDFile maker;
    maker.Create(DataName().c_str(), fields, 0, false);
    TXDFile file(DataName().c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (std::string text : {" ", "ab  "}) {
        KqBlob value(text.data(), static_cast<uint32_t>(text.size()));
        record->PutBLOB(1, value);
        EXPECT_FALSE(record->GetIsBlank(1)) << '"' << text << '"';
        KqBlob read;
        record->GetBLOB(1, read);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(read.GetBytes()), read.GetLength()),
                  text);
    }
}

// A database's data as it ships: counts by sex and age group in fixed
// columns, numbers right-aligned, the open last age group with no end.
TEST_F(TXDFileTest, ReadsPopulationCountsInFixedColumns)
{
    WriteWholeFile(
        (scratch / "counts.kqs"),
        "[FileInfo]\r\nTitle=Scotland 2012-2016\r\nNumberOfFields=8\r\nRecordLength=57\r\n"
        "StartingCol=1\r\nUse CR=Y\r\nUse LF=Y\r\n"
        "[Field1]\r\nFieldName=Sex\r\nType=A\r\nLength=6\r\nByteOffset=1\r\n"
        "[Field2]\r\nFieldName=AgeStart\r\nType=S\r\nLength=3\r\nByteOffset=8\r\n"
        "[Field3]\r\nFieldName=AgeEnd\r\nType=S\r\nLength=3\r\nByteOffset=12\r\n"
        "[Field4]\r\nFieldName=IncidenceCount\r\nType=I\r\nLength=7\r\nByteOffset=16\r\n"
        "[Field5]\r\nFieldName=IncidencePopulation\r\nType=I\r\nLength=7\r\nByteOffset=24\r\n"
        "[Field6]\r\nFieldName=CancerDeaths\r\nType=I\r\nLength=7\r\nByteOffset=32\r\n"
        "[Field7]\r\nFieldName=AllCauseDeaths\r\nType=I\r\nLength=7\r\nByteOffset=40\r\n"
        "[Field8]\r\nFieldName=MortalityPopulation\r\nType=N\r\nLength=10\r\n"
        "Precision=0\r\nByteOffset=48\r\n");
    struct Row
    {
        const char *sex;
        const char *start;
        const char *end;
        int32_t incidence, incidencePopulation, cancerDeaths, allDeaths, population;
    } rows[] = {
        {"male", "0", "4", 157, 747335, 21, 638, 747335},
        {"male", "85", "89", 5076, 132291, 4333, 18706, 132291},
        {"male", "90", "", 1987, 54587, 2150, 13314, 54587},
        {"female", "0", "4", 142, 712767, 12, 509, 712767},
        {"female", "45", "49", 4159, 1035399, 829, 2188, 1035399},
        {"female", "90", "", 3220, 140422, 3149, 31375, 140422},
    };
    std::string data;
    for (const Row &r : rows) {
        char line[64];
        std::snprintf(line, sizeof line, "%-6s %3s %3s %7d %7d %7d %7d %10d\r\n", r.sex, r.start,
                      r.end, static_cast<int>(r.incidence), static_cast<int>(r.incidencePopulation),
                      static_cast<int>(r.cancerDeaths), static_cast<int>(r.allDeaths),
                      static_cast<int>(r.population));
        ASSERT_EQ(std::strlen(line), 59u);
        data += line;
    }
    std::string name = (scratch / "counts.txd");
    WriteWholeFile(name, data);

    TXDFile file(name.c_str());
    ASSERT_EQ(file.GetNumRecords(), 6);
    EXPECT_EQ(file.GetLineLength(), 59);
    EXPECT_STREQ(file.GetTitle(), "Scotland 2012-2016");
    EXPECT_EQ(file.FieldGetInfo("agestart").GetByteOffset(), 7);
    uint16_t end = file.GetFieldNumber("AgeEnd");
    size_t i = 0;
    int64_t allDeaths = 0;
    for (int32_t n = file.GotoFirstRecord(nullptr); n != 0; n = file.NextRecord(nullptr), ++i) {
        SCOPED_TRACE(n);
        ASSERT_LT(i, std::size(rows));
        const Row &r = rows[i];
        KqFileRecord &record = *file.GetCurrentRecord();
        char sex[7];
        record.GetAlpha(0, sex, sizeof sex, true);
        EXPECT_STREQ(sex, r.sex);
        EXPECT_EQ(record.GetShort(1), std::atoi(r.start));
        EXPECT_EQ(record.GetIsBlank(end), *r.end == '\0');
        EXPECT_EQ(record.GetShort(end), *r.end == '\0' ? -32768 : std::atoi(r.end));
        EXPECT_EQ(record.GetFieldAsLong(3), r.incidence);
        EXPECT_EQ(record.GetLong(4), r.incidencePopulation);
        EXPECT_EQ(record.GetFieldAsNumber(5), r.cancerDeaths);
        EXPECT_EQ(record.GetNumber(7), r.population);
        char text[1024];
        record.GetField(4, text, sizeof text, true);
        EXPECT_EQ(std::string(text), std::to_string(r.incidencePopulation));
        allDeaths += record.GetLong(6);
    }
    EXPECT_EQ(i, std::size(rows));
    EXPECT_EQ(allDeaths, 638 + 18706 + 13314 + 509 + 2188 + 31375);
}

TEST(TXDFileTypeTest, DescribesTheFormat)
{
    TXDFileType type;
    EXPECT_STREQ(type.GetDescription(), "Flat (column based) ASCII Text File");
    EXPECT_STREQ(type.GetExtension(), ".txd");
    EXPECT_TRUE(type.GetPropertyA());
    EXPECT_FALSE(type.GetPropertyB());
    KqVector<const KqFieldType *> types;
    type.GetSupportedFieldTypes(types);
    std::string letters;
    for (const KqFieldType *t : types)
        letters += t->GetLetter();
    EXPECT_EQ(letters, "AYBLDINS@TUW");
    std::unique_ptr<KqFile> file(type.Instantiate());
    EXPECT_EQ(&file->GetFileType(), &file->GetFileType());
    EXPECT_STREQ(file->GetFileType().GetExtension(), ".txd");
    EXPECT_EQ(static_cast<TXDFile &>(*file).GetTypeNumber(), 30);
    KqIO io;
    EXPECT_EQ(MessageOf([&] { file->Write(io); }), "TXDFile is not streamable");
    EXPECT_EQ(MessageOf([&] { delete type.InstantiateFromStream(io); }),
              "TXDFile is not streamable");
}

} // namespace
