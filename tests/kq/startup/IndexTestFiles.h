// Fixed-column text files built for the index, transaction and sort tests:
// a structure file with the fields (each indexed unless told otherwise)
// and the data lines, written byte by byte.
#pragma once

#include "kq/core/KqIOInterface.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqTransactionOld.h"
#include "kq/text/TXDFile.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The message the expression raises, compared with the expected text.
#define EXPECT_KQ_MESSAGE(expression, message)                                                     \
    EXPECT_EQ(MessageOf([&] { (void)(expression); }), std::string(message))

namespace indextest {

struct Field
{
    const char *name;
    char type;
    int length;
    bool indexed = true;
};

inline std::string Structure(const std::vector<Field> &fields)
{
    int offset = 0;
    std::string fieldText;
    for (size_t i = 0; i < fields.size(); ++i) {
        fieldText += "[Field" + std::to_string(i + 1) + "]\r\nFieldName=" + fields[i].name +
                     "\r\nType=" + fields[i].type +
                     "\r\nLength=" + std::to_string(fields[i].length) +
                     "\r\nByteOffset=" + std::to_string(offset) + "\r\n";
        if (fields[i].indexed)
            fieldText += "Index=1\r\n";
        offset += fields[i].length;
    }
    return "[FileInfo]\r\nNumberOfFields=" + std::to_string(fields.size()) +
           "\r\nRecordLength=" + std::to_string(offset) + "\r\nUse CR=Y\r\nUse LF=Y\r\n" +
           fieldText;
}

// Pads or cuts each value to its field's width.
inline std::string Line(const std::vector<Field> &fields, const std::vector<std::string> &values)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string value = i < values.size() ? values[i] : "";
        value.resize(static_cast<size_t>(fields[i].length), ' ');
        line += value;
    }
    return line + "\r\n";
}

// Writes name.kqs and name.txd and returns the data file's path.
inline std::string WriteTextFile(const ScratchDir &dir, const std::string &name,
                                 const std::vector<Field> &fields,
                                 const std::vector<std::vector<std::string>> &rows)
{
    std::string data;
    for (const auto &row : rows)
        data += Line(fields, row);
    dir.Write(name + ".kqs", Structure(fields));
    return dir.Write(name + ".txd", data);
}

// The flags of a file opened for reading and writing.
constexpr int kOpenReadWrite = KQIO_READ | KQIO_WRITE;

inline std::unique_ptr<TXDFile> OpenForWriting(const std::string &path)
{
    return std::make_unique<TXDFile>(path.c_str(), KQIO_READ | KQIO_WRITE);
}

// Runs body inside an old-style transaction of the file, which ends
// whether the body finishes or raises.
inline void InOldTransaction(KqFile &file, const std::function<void(KqTransaction &)> &body)
{
    KqTransactionOld *transaction = file.BeginTransaction(true);
    try {
        body(*transaction);
    } catch (...) {
        file.EndTransaction(transaction);
        throw;
    }
    file.EndTransaction(transaction);
}

// The work files in a folder (a "~" in their names): those left behind.
inline std::set<std::string> WorkFilesIn(const std::string &folder)
{
    std::set<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.find('~') != std::string::npos)
            found.insert(name);
    }
    return found;
}

// One record of a file with memos as a test sees it: its key, its text and
// its memo.
struct MemoRow
{
    std::string key;
    std::string text;
    std::string memo;
    bool operator==(const MemoRow &) const = default;
};

// A memo of `size` bytes of one letter, its ends marked so that a memo cut
// short or shifted shows.
inline std::string Memo(char letter, size_t size)
{
    std::string memo(size, letter);
    memo[0] = '<';
    memo[size - 1] = '>';
    return memo;
}

// A record as a test sees it: its key (a number on a binary file, else
// text), its text and, where the file has memos and the record one, its
// memo.
inline MemoRow MemoRowOf(KqFileRecord &record, bool numberKey, bool memos)
{
    MemoRow row;
    char text[16] = {};
    if (numberKey) {
        row.key = std::to_string(record.GetLong(0));
    } else {
        record.GetAlpha(0, text, sizeof text, true);
        row.key = text;
    }
    record.GetAlpha(1, text, sizeof text, true);
    row.text = text;
    if (memos && !record.GetIsBlank(2)) {
        KqBlob blob;
        record.GetBLOB(2, blob);
        row.memo.assign(reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength());
    }
    return row;
}

// The bytes in hexadecimal, separated by spaces.
inline std::string Hex(const std::vector<unsigned char> &bytes)
{
    std::string text;
    char pair[4];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", b);
        text += pair;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// The records of a set, in order.
inline std::vector<int32_t> Members(KqSet &set)
{
    std::vector<int32_t> records;
    for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r))
        records.push_back(r);
    return records;
}

// A new record of a file of a key and a text field.
inline std::unique_ptr<KqFileRecord> Record(KqFile &file, const char *key, const char *value)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    record->PutAlpha(0, key);
    record->PutAlpha(1, value);
    return record;
}

// A record of a long (field 0) and an alpha (field 1), as the tables of
// file types write and read them.
using IdRow = std::pair<int32_t, std::string>;
using IdRows = std::vector<IdRow>;

inline std::unique_ptr<KqFileRecord> MakeIdRow(KqFile &file, const IdRow &row)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    record->PutLong(0, row.first);
    record->PutAlpha(1, row.second.c_str());
    return record;
}

// Every record of the file, in record order.
inline IdRows ScanIdRows(KqFile &file)
{
    IdRows rows;
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
        file.GotoRecord(n, record.get());
        char text[16] = {};
        record->GetAlpha(1, text, sizeof text, true);
        rows.emplace_back(record->GetLong(0), text);
    }
    return rows;
}

} // namespace indextest
