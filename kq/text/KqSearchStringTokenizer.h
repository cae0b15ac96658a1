// Cuts a search statement into the parser's tokens: OR, AND, NOT, "(", ")",
// the end, and simple searches, each of which it turns into a search leaf
// through the leaf factory.
//
// A simple search is "{" designation "}" operator value-list. The
// designation is field, file.field or file.[field]; the operators are
// = != <= >= < > & !& &> || and =[Select First], =[Select Last]. A value is
// bare (up to , ( ) blank tab CR LF, or a "-" after its first character),
// quoted with ' or " (taken whole), a {field} of the same record, a range
// low-high, or the bare marker #Missing#. A field with a format reads each
// value as one of its labels first; a quoted value stays one value whether
// or not it is a label.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "kq/text/KqSearchLeafFactory.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class KqFormat;
class KqRelateNode;
class KqRelateTree;
class KqSearchLeaf;
class KqSearchNode;

class KqSearchStringTokenizer
{
public:
    // Token kinds, the parser's terminal symbols.
    enum Token : int32_t {
        kOr = 0,
        kAnd = 1,
        kNot = 2,
        kSimpleSearch = 3,
        kOpen = 4,
        kClose = 5,
        kEnd = 6,
    };

    KqSearchStringTokenizer(KqRelateTree &tree, const char *statement, const char *relateNodeList,
                            const char *dateFormat);

    // For a simple search, node receives the new node and every leaf made
    // goes into the leaves, kept in order by relate-node name, then field.
    int32_t GetNextToken(KqSearchNode *&node, std::vector<KqSearchLeaf *> &leaves);

private:
    struct Value
    {
        std::string text;
        bool quoted = false;
        bool field = false;
    };

    int32_t CheckKeywords();
    void PrepareLeaf();
    void SetOperator();
    // Reads a value list of the text from pos on; pos ends after it.
    void AssignValues(const std::string &text, size_t &pos, bool labelRange);
    void UnformatValues(KqFormat &format);
    Value ExtractSingleValue(const std::string &text, size_t &pos);
    void AddSingle(const std::string &value);
    void AddRange(const std::string &low, const std::string &high);
    // The value text a label stands for; false when no label matches.
    bool TranslateLabel(KqFormat &format, const std::string &label, std::string &value);
    KqSearchNode *CreateLeafWithNull(std::vector<KqSearchLeaf *> &leaves);
    KqSearchLeaf *MakeLeaf(char op, std::vector<KqSearchLeaf *> &leaves);
    void FreeOldLeafData();

    std::string m_text;
    size_t m_cursor = 0;
    bool m_missing = false;
    KqSearchLeafFactory m_factory;
    KqRelateTree &m_tree;
    KqRelateNode *m_node = nullptr;
    char m_operator = 0;
    uint16_t m_field = 0;
    KqVector<uint16_t> m_fields;
    KqVector<const char *> m_singles;
    KqVector<const char *> m_ranges;
    KqString m_relateNodeList;
    // Every value text of the current simple search; a deque keeps the
    // texts in place as it grows.
    std::deque<std::string> m_pool;
};
