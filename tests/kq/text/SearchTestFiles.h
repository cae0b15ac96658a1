// Helpers of the search tests: fixed-column files written byte by byte from
// rows of field texts, a file object that counts the records it reads and
// can announce record changes, and a printed form of a search tree.
#pragma once

#include "kq/file/KqFileRecord.h"
#include "kq/index/KqIndex.h"
#include "kq/text/KqSearchInteriorNode.h"
#include "kq/text/KqSearchLeaf.h"
#include "kq/text/KqSearchLeafTautology.h"
#include "kq/text/TXDFile.h"

#include "tests/support/ScratchDir.h"

#include <string>
#include <vector>

namespace searchtest {

struct Column
{
    std::string name;
    char type;
    int length;
    int indexed = 0;
};

// Writes name.kqs and name.txd (CR LF lines, each text padded with blanks
// to its field's length) and returns the data file's path.
inline std::string WriteTable(const ScratchDir &dir, const std::string &name,
                              const std::vector<Column> &columns,
                              const std::vector<std::vector<std::string>> &rows)
{
    int recordLength = 0;
    std::string structure;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        structure += "[Field" + std::to_string(i + 1) + "]\r\nFieldName=" + c.name +
                     "\r\nType=" + std::string(1, c.type) +
                     "\r\nLength=" + std::to_string(c.length) +
                     "\r\nByteOffset=" + std::to_string(recordLength) + "\r\n";
        if (c.indexed != 0)
            structure += "Index=" + std::to_string(c.indexed) + "\r\n";
        recordLength += c.length;
    }
    std::string header = "[FileInfo]\r\nNumberOfFields=" + std::to_string(columns.size()) +
                         "\r\nRecordLength=" + std::to_string(recordLength) +
                         "\r\nStartingCol=0\r\nUse CR=Y\r\nUse LF=Y\r\n";
    WriteWholeFile(dir / (name + ".kqs"), header + structure);
    std::string data;
    for (const auto &row : rows) {
        for (size_t i = 0; i < columns.size(); ++i) {
            std::string text = i < row.size() ? row[i] : "";
            text.resize(static_cast<size_t>(columns[i].length), ' ');
            data += text;
        }
        data += "\r\n";
    }
    return dir.Write(name + ".txd", data);
}

// A fixed-column file that counts GotoRecord calls and lets a test send
// the record events a transaction would send.
class CountingFile : public TXDFile
{
public:
    explicit CountingFile(const std::string &path, int flags = KQIO_READ,
                          const char *password = nullptr)
        : TXDFile(path.c_str(), flags, password)
    {
    }
    void GotoRecord(int32_t recordNumber, KqFileRecord *target) override
    {
        ++reads;
        TXDFile::GotoRecord(recordNumber, target);
    }
    using KqFile::GetListeners;

    int32_t reads = 0;
};

// The printed form of a tree: AND(..,..), OR(..,..); a leaf as its field,
// its operator and its operands, "!" in front when negated; TRUE(f) and
// FALSE(f) for tautologies.
inline std::string Print(KqSearchNode *node, KqFile &file)
{
    if (auto *interior = dynamic_cast<KqSearchInteriorNode *>(node))
        return std::string(interior->GetIsAnd() ? "AND(" : "OR(") +
               Print(interior->GetLeftChild(), file) + "," +
               Print(interior->GetRightChild(), file) + ")";
    auto *leaf = dynamic_cast<KqSearchLeaf *>(node);
    std::string field = file.FieldGetInfo(leaf->GetFieldNumber()).GetName();
    if (dynamic_cast<KqSearchLeafTautologyTrue *>(leaf) != nullptr)
        return "TRUE(" + field + ")";
    if (dynamic_cast<KqSearchLeafTautologyFalse *>(leaf) != nullptr)
        return "FALSE(" + field + ")";
    static const char *const kOperators[] = {"=",  "!=", "<=", ">=", "<",  ">",  "&",
                                             "!&", "&>", "=F", "=L", "||", "=#", "!#"};
    std::string text =
        (leaf->GetNegated() ? "!" : "") + field + kOperators[static_cast<int>(leaf->GetOperator())];
    KqVector<KqString> singles;
    KqVector<std::pair<KqString, KqString>> ranges;
    leaf->GetSingleValues(singles);
    leaf->GetRangeValues(ranges);
    std::string operands;
    for (const KqString &value : singles)
        operands += (operands.empty() ? "" : "|") + std::string(value.GetCString());
    for (const auto &range : ranges)
        operands += (operands.empty() ? "" : "|") + std::string(range.first.GetCString()) + ".." +
                    range.second.GetCString();
    return text + "[" + operands + "]";
}

// Value indexes come from the index library; tests of the indexed paths
// wait for it.
inline bool IndexesAvailable()
{
    try {
        KqIndex index('I', 4, 0);
        return true;
    } catch (const KqException &) {
        return false;
    }
}

} // namespace searchtest
