/*
 * Exercises TXVFile on small text files whose lines vary in length while their records stay ten
 * characters wide. The fixture writes a structure file and a data file into a scratch directory,
 * sets the count of lines to skip and opens the data for reading, in that order. The tests then
 * check what the open finds or refuses, how records are reached in different orders, and which
 * calls are refused. Expected failures are compared by exact message text, so rewording a message
 * in the library breaks them.
 */
#include "kq/text/TXVFile.h"

#include "TextTestFiles.h"

#include "kq/core/KqNotImplementedError.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/TXDRec.h"
#include "kq/text/TXVFileType.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class TXVFileTest : public ::testing::Test
{
protected:
    // Two fields, Code (3) and Name (7): record length 10.
    std::string Write(const std::string &data)
    {
        // Open receives just the data path, with null for its other pointers, so the structure
        // file shares the data file's base name and is written first.
        WriteWholeFile(scratch / "data.kqs",
                       "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\n"
                       "[Field1]\r\nFieldName=Code\r\nType=A\r\nLength=3\r\nByteOffset=0\r\n"
                       "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=7\r\nByteOffset=3\r\n");
        return scratch.Write("data.txv", data);
    }
    std::unique_ptr<TXVFile> Open(const std::string &data, int32_t skip)
    {
        std::string path = Write(data);
        auto file = std::make_unique<TXVFile>();
        // The count has to be set before Open: an open file refuses to change it.
        file->SetInitialNondataLineCount(skip);
        file->Open(path.c_str(), KQIO_READ, nullptr, nullptr, nullptr);
        return file;
    }
    // The record's field text, as the line holds it.
    static std::string Line(TXVFile &file, int32_t n)
    {
        file.GotoRecord(n, nullptr);
        // The buffer is exactly one record long. The '?' filler makes a byte that GetRecordData
        // leaves unwritten show up as a mismatch, since short lines are expected padded with
        // blanks.
        std::string data(10, '?');
        file.GetCurrentRecord()->GetRecordData(data.data());
        return data;
    }

    ScratchDir scratch;
};

TEST_F(TXVFileTest, OpenCases)
{
    // Lines are fitted to the record length: "001abc" gains four blanks, and
    // "003ghijklmnopqrstuvwxyz" is cut to "003ghijklm". An empty line between others still counts
    // as a record.
    struct Case
    {
        const char *what;
        int32_t skip;
        std::string data;
        int32_t records;
        // Expected GetEOLKind result: 2 for LF data, 3 for CR LF data and also where no line end
        // occurs at all. Rows with an error leave it and the record count unchecked.
        int16_t kind;
        // Null when the file has no records, which skips the reads below.
        const char *first;
        const char *last;
        const char *error;
    } cases[] = {
        {"CR LF", 0, "001abc\r\n002def    \r\n", 2, 3, "001abc    ", "002def    ", nullptr},
        {"LF", 0, "001\n\n002\n", 3, 2, "001       ", "002       ", nullptr},
        {"a heading", 1, "Code Name\r\n001abc\r\n002\r\n003ghijklmnopqrstuvwxyz\r\n", 3, 3,
         "001abc    ", "003ghijklm", nullptr},
        {"long headings", 2, std::string(40, 'T') + "\r\n" + std::string(25, 'u') + "\r\n001\r\n",
         1, 3, "001       ", "001       ", nullptr},
        {"last line without its end", 0, "001\r\n002x", 2, 3, "001       ", "002x      ", nullptr},
        {"only line without its end", 0, "001abc", 1, 3, "001abc    ", "001abc    ", nullptr},
        {"empty file", 0, "", 0, 3, nullptr, nullptr, nullptr},
        {"empty line between", 0, "001\r\n\r\n003\r\n", 3, 3, "001       ", "003       ", nullptr},
        {"too few lines to skip", 3, "a\r\nb\r\n", 0, 0, nullptr, nullptr,
         "3 lines should be skipped, but data file contains only 3 lines"},
        {"skipped lines end without end of line", 3, "a\r\nb\r\nc", 0, 3, nullptr, nullptr,
         nullptr},
        {"CR alone", 0, "001\r002\r", 0, 0, nullptr, nullptr,
         "Return character not followed by newline; unknown end of line type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TXVFile> file;
        std::string message = MessageOf([&] { file = Open(c.data, c.skip); });
        if (c.error != nullptr) {
            EXPECT_EQ(message, c.error);
            // The open threw, so file is still null and nothing below may use it.
            continue;
        }
        ASSERT_EQ(message, "(nothing raised)");
        EXPECT_EQ(file->GetNumRecords(), c.records);
        EXPECT_EQ(file->GetEOLKind(), c.kind);
        if (c.first != nullptr) {
            // The last record is read before the first, so the second read has to go backwards
            // whenever there is more than one record.
            EXPECT_EQ(Line(*file, c.records), c.last);
            EXPECT_EQ(Line(*file, 1), c.first);
        }
    }
}

TEST_F(TXVFileTest, TooFewLinesCarriesItsCounts)
{
    std::string path = Write("a\r\nb\r\n");
    TXVFile file;
    file.SetInitialNondataLineCount(3);
    try {
        file.Open(path.c_str(), KQIO_READ, nullptr, nullptr, nullptr);
        FAIL();
    } catch (const TXVFile::InitialNondataLineCountInvalidForData_Exception &error) {
        EXPECT_EQ(error.GetRequested(), 3);
        // "a\r\nb\r\n" has two line ends, and the empty rest after the second counts as a third
        // line, hence 3 rather than 2.
        EXPECT_EQ(error.GetLines(), 3);
    }
}

TEST_F(TXVFileTest, RecordsAreFoundForwardAndAgainFromTheStart)
{
    auto file = Open("head\r\n001a\r\n002bb\r\n003ccc\r\n004\r\n005eeeeeeeeeeeeeeeeeee\r\n", 1);
    ASSERT_EQ(file->GetNumRecords(), 5);
    // The order 5, 2, 2, 4 covers a jump forward over unread lines, a step back, a repeat of the
    // current record and a move forward again. Numbers start at 1 after the skipped heading.
    EXPECT_EQ(Line(*file, 5), "005eeeeeee");
    EXPECT_EQ(Line(*file, 2), "002bb     ");
    EXPECT_EQ(Line(*file, 2), "002bb     ");
    EXPECT_EQ(Line(*file, 4), "004       ");
    EXPECT_EQ(file->GetCurrentRecordNumber(), 4);
    // Seven characters of Name and the terminating NUL.
    char name[8];
    file->GotoRecord(3, nullptr);
    // Field indexes start at 0, so 1 is Name; its trailing blanks are expected to be gone from the
    // result.
    file->GetCurrentRecord()->GetAlpha(1, name, sizeof name, true);
    EXPECT_STREQ(name, "ccc");
    EXPECT_EQ(MessageOf([&] { file->GotoRecord(0, nullptr); }),
              "lRecNum (value: 0) is out of range, [1, 5]");
    EXPECT_EQ(MessageOf([&] { file->GotoRecord(6, nullptr); }),
              "lRecNum (value: 6) is out of range, [1, 5]");
}

TEST_F(TXVFileTest, RefusalsAndTheNonDataCount)
{
    auto file = Open("001\r\n", 0);
    EXPECT_TRUE(file->GetIsOpen());
    EXPECT_EQ(MessageOf([&] { file->SetInitialNondataLineCount(2); }),
              "Cannot modify non-data line count of an open file");
    // The refused call must leave the earlier count in place.
    EXPECT_EQ(file->GetInitialNondataLineCount(), 0);
    // The caller owns the new record. Declared after file, it is destroyed before it.
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    struct Case
    {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[&] { file->DataAppend(*record); }, "cannot append data in TXVFile"},
        {[&] { file->DataDelete(1, nullptr); }, "cannot delete data in TXVFile"},
        {[&] { file->DataInsert(1, *record); }, "cannot insert data in TXVFile"},
        {[&] { file->DataModify(1, *record, nullptr); }, "cannot modify data in TXVFile"},
        {[&] { file->KqEncrypt("key"); }, "TXVFile::Encrypt is not implemented"},
        {[&] { file->KqDecrypt("key"); }, "TXVFile::Decrypt is not implemented"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MessageOf(c.call), c.message);
        // Each call runs a second time to check the exception type, which the message alone
        // doesn't show.
        EXPECT_THROW(c.call(), KqNotImplementedError);
    }
    file->Close();
    EXPECT_FALSE(file->GetIsOpen());
    // Tried after Close, so that the refusal comes from the negative value and not from the file
    // being open.
    EXPECT_EQ(MessageOf([&] { file->SetInitialNondataLineCount(-1); }),
              "'count' (value = -1) must be non-negative.");
    file->SetInitialNondataLineCount(1);
    EXPECT_EQ(file->GetInitialNondataLineCount(), 1);
    EXPECT_STREQ(file->GetFileType().GetExtension(), ".txv");
    EXPECT_STREQ(file->GetFileType().GetDescription(),
                 "Flat ASCII Text File (variable-length lines)");
}

} // namespace
