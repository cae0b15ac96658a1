#include "kq/text/GZipFile.h"

#include "TextTestFiles.h"

#include "kq/core/KqNotImplementedError.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqFileType.h"
#include "kq/text/GZipRec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

class GZipFileTest : public ::testing::Test
{
protected:
    // Two fields, Code (3) and Name (7), in lines of the record length.
    void WriteStructure(int recordLength = 10)
    {
        WriteWholeFile(scratch / "data.kqs",
                       "[FileInfo]\r\nNumberOfFields=2\r\nNumberOfRecords=0\r\nRecordLength=" +
                           std::to_string(recordLength) +
                           "\r\nUse CR=Y\r\nUse LF=Y\r\n"
                           "[Field1]\r\nFieldName=Code\r\nType=A\r\nLength=3\r\nByteOffset=0\r\n"
                           "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=7\r\nByteOffset=3\r\n");
    }
    // The bytes compressed as a gzip file.
    std::string WriteGzip(const std::string &bytes)
    {
        std::string path = scratch / "data.gz";
        gzFile out = gzopen(path.c_str(), "wb");
        gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(out);
        return path;
    }
    static std::string Gunzip(const std::string &path)
    {
        gzFile in = gzopen(path.c_str(), "rb");
        std::string bytes;
        char buffer[4096];
        int n;
        while ((n = gzread(in, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        gzclose(in);
        return bytes;
    }
    // The refusal of a data file whose lines are not as long as the record
    // length: line 0 when all of them differ.
    std::string Misfit(int line, int lineLength, int recordLength)
    {
        return texttest::MisfitMessage(scratch / "data.gz", scratch / "data.kqs", line, lineLength,
                                       recordLength);
    }
    static std::string Code(GZipFile &file, int32_t n)
    {
        file.GotoRecord(n, nullptr);
        char code[4];
        file.GetCurrentRecord()->GetAlpha(0, code, sizeof code, true);
        return code;
    }

    ScratchDir scratch;
};

TEST_F(GZipFileTest, AppendedRecordsGunzipToTheFixedColumnBytes)
{
    WriteStructure();
    std::string path = scratch / "data.gz";
    {
        GZipFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        EXPECT_TRUE(file.GetIsWriting());
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        const char *rows[][2] = {{"001", "abc"}, {"002", "defghij"}, {"003", ""}};
        for (auto &row : rows) {
            record->Clear();
            record->PutAlpha(0, row[0]);
            record->PutAlpha(1, row[1]);
            file.DataAppend(*record);
        }
        EXPECT_EQ(file.DataInsert(1, *record), 4);
        EXPECT_EQ(file.GetNumRecords(), 4);
        EXPECT_EQ(MessageOf([&] { file.GotoRecord(1, nullptr); }),
                  "Cannot read records of \"" + path + "\": it is open for writing");
        file.Close();
    }
    EXPECT_EQ(Gunzip(path), "001abc    \r\n002defghij\r\n003       \r\n003       \r\n");
    GZipFile file(path.c_str());
    EXPECT_EQ(file.GetNumRecords(), 4);
    EXPECT_EQ(file.GetLineLength(), 12);
    EXPECT_EQ(Code(file, 1), "001");
    EXPECT_EQ(Code(file, 2), "002");
}

TEST_F(GZipFileTest, CreateMakesAnEmptyFileAndItsStructure)
{
    KqPointerVector<KqField> fields;
    texttest::AddFields(fields, {{"Code", 'A', 0, 3, 0}, {"Name", 'A', 3, 7, 0}});
    std::string name = scratch / "made";
    GZipFile maker;
    maker.Create(name.c_str(), fields, 0, false);
    EXPECT_EQ(Gunzip(name + ".gz"), "");
    std::string structure = ReadWholeFile(name + ".kqs");
    EXPECT_NE(structure.find("RecordLength=10"), std::string::npos) << structure;
    EXPECT_NE(structure.find("NumberOfRecords=0"), std::string::npos) << structure;
    EXPECT_EQ(MessageOf([&] { maker.Create(name.c_str(), fields, 0, false); }),
              "Header file \"" + name + ".kqs\" already exists");
    std::filesystem::remove(name + ".kqs");
    EXPECT_EQ(MessageOf([&] { maker.Create(name.c_str(), fields, 0, false); }),
              "Data file \"" + name + ".gz\" already exists");

    // Written records are counted in the structure file when it is written.
    GZipFile file((name + ".gz").c_str(), KQIO_READ | KQIO_WRITE);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    record->PutAlpha(0, "001");
    file.DataAppend(*record);
    file.DataAppend(*record);
    file.WriteStructure(nullptr, nullptr);
    file.Close();
    structure = ReadWholeFile(name + ".kqs");
    EXPECT_NE(structure.find("NumberOfRecords=2"), std::string::npos) << structure;
    GZipFile reader((name + ".gz").c_str());
    EXPECT_EQ(reader.GetNumRecords(), 2);
}

TEST_F(GZipFileTest, OpenCases)
{
    const std::string two = "0123456789\r\nabcdefghij\r\n";
    struct Case
    {
        const char *what;
        std::string bytes;
        int32_t records;
        int32_t lineLength;
        std::string error;
    } cases[] = {
        {"two whole lines and nine bytes (33)", two + "klmnopqrs", 0, 0, Misfit(3, 9, 10)},
        {"ten bytes after two lines (34)", two + "klmnopqrst", 0, 0,
         "The end-of-line indicator is missing from the last record."},
        {"a CR after two lines (35)", two + "klmnopqrst\r", 0, 0,
         "The end-of-line indicator is missing from the last record."},
        {"LF lines", "0123456789\nabcdefghij\n", 2, 11, ""},
        {"shorter than a record", "abc", 0, 0, Misfit(1, 3, 10)},
        {"empty", "", 0, 12, ""},
        {"no end of line in the first record", "0123456789abcdefghij", 0, 0,
         "EOL indicator (CR or LF) not found at end of first record."},
        {"line end inside the second line", "0123456789\r\n01234\r\n6789\r\n", 0, 0,
         Misfit(2, 5, 10)},
        {"second line too long", "0123456789\r\n0123456789X\r\n", 0, 0, Misfit(2, 11, 10)},
    };
    WriteStructure();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = WriteGzip(c.bytes);
        std::unique_ptr<GZipFile> file;
        std::string message = MessageOf([&] { file = std::make_unique<GZipFile>(path.c_str()); });
        if (!c.error.empty()) {
            EXPECT_EQ(message, c.error);
            continue;
        }
        ASSERT_EQ(message, "(nothing raised)");
        EXPECT_EQ(file->GetNumRecords(), c.records);
        EXPECT_EQ(file->GetLineLength(), c.lineLength);
    }
}

// A gzip data file and its structure file that do not belong together (a
// field widened in one of them only): refused with both files and both
// lengths named, at the open where its first lines or its size show it,
// else, where the file changes once open, as the line that differs is
// read, the lines before it read right.
TEST_F(GZipFileTest, LinesNotAsLongAsTheRecordLengthAreRefused)
{
    const std::string fit = "0123456789\r\n";
    const std::string longer = "01234567890\r\n", shorter = "012345678\r\n";
    struct Case
    {
        const char *what;
        int recordLength;
        std::string bytes;
        int refusedLine; // 0: its lines; -1: read fine up to the fourth line
        int lineLength;
    } cases[] = {
        {"structure widened", 11, fit + fit + fit, 0, 10},
        {"data widened", 10, longer + longer + longer, 0, 11},
        {"only line shorter", 10, "abc\r\n", 0, 3},
        {"first line alone longer", 10, longer + fit + fit, 1, 11},
        {"second line alone shorter", 10, fit + shorter + fit, 2, 9},
        {"fourth line alone shorter", 10, fit + fit + fit + shorter + fit, 4, 9},
        {"fourth line alone longer", 10, fit + fit + fit + longer + fit, 4, 11},
        {"fourth line alone longer as the file is read", 10, fit + fit + fit + longer + fit, -1,
         11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteStructure(c.recordLength);
        const std::string path = WriteGzip(c.bytes);
        const std::string kqs = ReadWholeFile(scratch / "data.kqs");
        if (c.refusedLine >= 0) {
            EXPECT_EQ(MessageOf([&] { GZipFile file(path.c_str()); }),
                      Misfit(c.refusedLine, c.lineLength, c.recordLength));
        } else {
            WriteGzip(fit + fit + fit + fit + fit);
            GZipFile file(path.c_str());
            WriteGzip(c.bytes);
            for (int32_t n = 1; n <= 3; ++n)
                EXPECT_EQ(Code(file, n), "012");
            EXPECT_EQ(MessageOf([&] { file.GotoRecord(4, nullptr); }),
                      Misfit(4, c.lineLength, c.recordLength));
        }
        EXPECT_EQ(Gunzip(path), c.bytes);
        EXPECT_EQ(ReadWholeFile(scratch / "data.kqs"), kqs);
    }
}

// A trailer that gives more bytes than the data holds is named as damage,
// not taken for a line without its end.
TEST_F(GZipFileTest, ADamagedTrailerIsReportedAsSuch)
{
    WriteStructure();
    std::string path = WriteGzip("abc");
    std::string bytes = ReadWholeFile(path);
    bytes[bytes.size() - 4] = 50;
    WriteWholeFile(path, bytes);
    EXPECT_EQ(MessageOf([&] { GZipFile file(path.c_str()); }),
              "The gzip file \"" + path +
                  "\" is damaged: its data ends before the 50 bytes its "
                  "trailer gives.");
}

TEST_F(GZipFileTest, StoredNumbersAreChecked)
{
    WriteStructure();
    std::string path = WriteGzip("0123456789\r\n");
    std::string bytes = ReadWholeFile(path);
    struct Case
    {
        const char *what;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"identification bytes", "PK" + bytes.substr(2),
         "Expected ID characters 0x1F and 0x8B at start of file, but found 0x50 and 0x4B"},
        {"too short for a trailer", bytes.substr(0, 4), "Error finding end of gzip file"},
        {"no byte at all", "",
         "Expected ID characters 0x1F and 0x8B at start of file, but found 0x00 and 0x00"},
    };
    for (const Case &c : cases) {
        WriteWholeFile(path, c.bytes);
        EXPECT_EQ(MessageOf([&] { GZipFile file(path.c_str()); }), c.error) << c.what;
    }
    // A forged ISIZE above 2 GiB is read unsigned; the data ends long
    // before it, and the open fails as for a damaged file, without a
    // negative size anywhere.
    path = WriteGzip("\n\n\n");
    bytes = ReadWholeFile(path);
    bytes.replace(bytes.size() - 4, 4, "\xFF\xFF\xFF\xFF");
    WriteWholeFile(path, bytes);
    EXPECT_EQ(MessageOf([&] { GZipFile file(path.c_str()); }),
              "The gzip file \"" + path +
                  "\" is damaged: its data ends before the 4294967295 bytes its trailer gives.");
    EXPECT_EQ(GZipFile::GetUncompressedSize(path.c_str()), 0xFFFFFFFFu);
    // A record length the fixed-column file would refuse.
    for (int length : {0, -5, 40000}) {
        WriteStructure(length);
        EXPECT_EQ(MessageOf([&] { GZipFile file(path.c_str()); }),
                  "Record length (value=" + std::to_string(length) +
                      ") is out of range [1..32767]");
    }
}

// Lines are taken from the stream a block at a time: every line comes back
// in order whatever block boundary it straddles, after a return to the first
// line too, and the line after the last raises the end-of-file error.
TEST_F(GZipFileTest, ReadsEveryLineAcrossBlocks)
{
    // Lines of 5 bytes: the blocks end inside lines.
    constexpr int kLines = 20000;
    std::string bytes;
    for (int i = 0; i < kLines; ++i) {
        char line[8];
        std::snprintf(line, sizeof line, "%03d\r\n", i % 1000);
        bytes += line;
    }
    WriteStructure(3);
    const std::string path = WriteGzip(bytes);
    auto expected = [&](int n) { return bytes.substr(static_cast<size_t>(n - 1) * 5, 3); };
    // Lines read before going back to the first.
    for (int readFirst : {0, 1, 3277, 6000}) {
        SCOPED_TRACE(readFirst);
        GZipFile file(path.c_str());
        ASSERT_EQ(file.GetNumRecords(), kLines);
        for (int n = 1; n <= readFirst; ++n)
            ASSERT_EQ(Code(file, n), expected(n));
        for (int n = 1; n <= kLines; ++n)
            ASSERT_EQ(Code(file, n), expected(n)) << n;
        EXPECT_EQ(MessageOf([&] { file.GotoRecord(kLines + 1, nullptr); }),
                  "GZIPEOF: End of file encountered");
    }
}

// A stream damaged part of the way gives every whole line that zlib inflates
// before the damage, the lines a read of one line at a time gets, and then
// the end-of-file error. The damage is one byte changed at a sweep of places
// through the compressed data.
TEST_F(GZipFileTest, ADamagedStreamGivesEveryLineBeforeItsDamage)
{
    constexpr int kLines = 6000;
    std::string bytes;
    uint32_t seed = 12345;
    for (int i = 0; i < kLines; ++i) {
        seed = seed * 1103515245u + 12345u;
        char line[16];
        std::snprintf(line, sizeof line, "%03d%7u\r\n", i % 1000, (seed >> 8) % 100000);
        bytes += line;
    }
    WriteStructure();
    const std::string path = WriteGzip(bytes);
    const std::string whole = ReadWholeFile(path);
    // The lines a read of one line at a time gets from the damaged file, up
    // to the first whose end of line the damage moved, which the file
    // refuses as a line of another length.
    bool moved = false;
    auto linesReadOneByOne = [&] {
        std::vector<std::string> lines;
        gzFile in = gzopen(path.c_str(), "rb");
        char line[12];
        moved = false;
        while (gzread(in, line, sizeof line) == static_cast<int>(sizeof line)) {
            if (std::string_view(line + 10, 2) != "\r\n" ||
                std::string_view(line, 10).find('\n') != std::string_view::npos) {
                moved = true;
                break;
            }
            lines.emplace_back(line, std::string_view(line, 3).find_last_not_of(' ') + 1);
        }
        gzclose(in);
        return lines;
    };
    int shortened = 0;
    // The gzip header (10 bytes) and trailer (8) are left alone.
    for (size_t at = 1000; at + 8 < whole.size(); at += whole.size() / 23) {
        SCOPED_TRACE(at);
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
        WriteWholeFile(path, damaged);
        const std::vector<std::string> expected = linesReadOneByOne();
        shortened += expected.size() < kLines ? 1 : 0;
        // Damage within the first two lines fails the open, which checks them.
        std::unique_ptr<GZipFile> opened;
        std::string opening = MessageOf([&] { opened = std::make_unique<GZipFile>(path.c_str()); });
        if (expected.size() < 2) {
            EXPECT_NE(opening, "(nothing raised)");
            continue;
        }
        ASSERT_EQ(opening, "(nothing raised)");
        GZipFile &file = *opened;
        int read = 0;
        std::string message;
        while (read < kLines) {
            message = MessageOf([&] { file.GotoRecord(read + 1, nullptr); });
            if (message != "(nothing raised)")
                break;
            char code[4];
            file.GetCurrentRecord()->GetAlpha(0, code, sizeof code, true);
            ASSERT_LT(read, static_cast<int>(expected.size()));
            ASSERT_EQ(code, expected[static_cast<size_t>(read)]);
            ++read;
        }
        EXPECT_EQ(read, static_cast<int>(expected.size()));
        if (moved) {
            EXPECT_NE(message.find("data file \"" + path + "\""), std::string::npos) << message;
            EXPECT_NE(message.find("record length"), std::string::npos) << message;
        } else if (read < kLines) {
            EXPECT_EQ(message, "GZIPEOF: End of file encountered");
        }
    }
    EXPECT_GT(shortened, 10);
}

TEST_F(GZipFileTest, RecordsAreReadInSequence)
{
    WriteStructure();
    std::string path = WriteGzip("001\r\n002\r\n003\r\n");
    WriteStructure(3);
    GZipFile file(path.c_str());
    ASSERT_EQ(file.GetNumRecords(), 3);
    EXPECT_EQ(Code(file, 1), "001");
    EXPECT_EQ(Code(file, 2), "002");
    EXPECT_EQ(Code(file, 3), "003");
    EXPECT_EQ(MessageOf([&] { file.GotoRecord(4, nullptr); }), "GZIPEOF: End of file encountered");
    EXPECT_EQ(Code(file, 1), "001");
    EXPECT_EQ(MessageOf([&] { file.GotoRecord(3, nullptr); }),
              "Non-sequential access attempted in gZip file");
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    EXPECT_EQ(MessageOf([&] { file.DataAppend(*record); }),
              "Cannot append to \"" + path + "\": it is not open for writing");
    EXPECT_EQ(MessageOf([&] { file.DataDelete(1, nullptr); }),
              "GZipFiles do not support record deletion");
    EXPECT_EQ(MessageOf([&] { file.DataModify(1, *record, nullptr); }),
              "GZipFiles do not support record modification");
    KqBlob stream;
    EXPECT_THROW(file.Write(stream), KqNotImplementedError);
    EXPECT_THROW(file.Read(stream), KqNotImplementedError);
    EXPECT_EQ(file.GetTypeNumber(), 666);
    EXPECT_STREQ(file.GetFileType().GetDescription(), "Compress UNIX Text File");
}

// A reader goes on reading the file it opened when another puts other data
// under its name (a copy writes beside and renames) or removes it: going
// back to record 1 must not read the newcomer's lines as its own records.
TEST_F(GZipFileTest, AReaderReadsTheFileItOpenedWhateverItsNameLeadsToSince)
{
    WriteStructure(3);
    const std::string path = WriteGzip("001\r\n002\r\n003\r\n");
    const std::string other = scratch / "other.gz";
    struct Change
    {
        const char *name;
        std::function<void()> run;
    };
    const Change changes[] = {
        {"renamed over",
         [&] {
             gzFile out = gzopen(other.c_str(), "wb");
             gzputs(out, "900\r\n800\r\n700\r\n600\r\n");
             gzclose(out);
             std::filesystem::rename(other, path);
         }},
        {"removed", [&] { std::filesystem::remove(path); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        WriteGzip("001\r\n002\r\n003\r\n");
        GZipFile file(path.c_str());
        ASSERT_EQ(file.GetNumRecords(), 3);
        EXPECT_EQ(Code(file, 1), "001");
        EXPECT_TRUE(file.ReadsTheNamedDataFile());
        change.run();
        EXPECT_FALSE(file.ReadsTheNamedDataFile());
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(Code(file, 1), "001");
            EXPECT_EQ(Code(file, 2), "002");
            EXPECT_EQ(Code(file, 3), "003");
        }
        EXPECT_EQ(file.GetNumRecords(), 3);
    }
}

TEST_F(GZipFileTest, AFullDeviceIsReported)
{
    WriteStructure();
    std::string path = scratch / "data.gz";
    std::filesystem::create_symlink("/dev/full", path);
    GZipFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    record->PutAlpha(1, "abcdefg");
    // zlib keeps what it compresses until its buffer fills; a failure
    // shows at the latest when the stream is finished.
    std::string message = MessageOf([&] {
        for (int i = 0; i < 100000; ++i)
            file.DataAppend(*record);
        file.Close();
    });
    EXPECT_TRUE(message == "Unable to write to the compressed stream" ||
                message == "Unable to finish writing \"" + path + "\"")
        << message;
}

} // namespace
