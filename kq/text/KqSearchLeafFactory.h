// Makes the search leaf of one simple condition: picks the leaf class by the
// field's type letter and the operator code, and puts a tautology in place
// of a leaf whose outcome is known in advance.
#pragma once

#include "kq/core/KqVector.h"
#include "kq/file/KqDateFilter.h"

#include <cstdint>

class KqRelateNode;
class KqSearchLeaf;

class KqSearchLeafFactory
{
public:
    // Operator codes of a simple condition.
    enum Operator : char {
        kEquals = 0,
        kNotEquals = 1,
        kLessOrEqual = 2,
        kGreaterOrEqual = 3,
        kLess = 4,
        kGreater = 5,
        kContains = 6,
        kNotContains = 7,
        kBeginsWith = 8,
        kSelectFirst = 9,
        kSelectLast = 10,
        kOrBar = 11,
        kIsBlank = 12,
        kIsNotBlank = 13,
    };

    // A null or empty format means "%04y%02m%02d".
    explicit KqSearchLeafFactory(const char *dateFormat);

    // The caller owns the leaf.
    KqSearchLeaf *Instantiate(char op, KqRelateNode &node, uint16_t fieldNumber,
                              const KqVector<const char *> &singles,
                              const KqVector<const char *> &ranges,
                              const KqVector<uint16_t> &fields);
    // The leaf itself, or the tautology that replaces it (the leaf is then
    // destroyed).
    KqSearchLeaf *MakeGeneralized(KqSearchLeaf *leaf);

private:
    template <class T>
    KqSearchLeaf *CreateNumeric(char op, KqRelateNode &node, uint16_t fieldNumber,
                                const KqVector<const char *> &singles,
                                const KqVector<const char *> &ranges,
                                const KqVector<uint16_t> &fields);
    KqSearchLeaf *CreateAlpha(char op, KqRelateNode &node, uint16_t fieldNumber,
                              const KqVector<const char *> &singles,
                              const KqVector<const char *> &ranges,
                              const KqVector<uint16_t> &fields);
    KqSearchLeaf *CreateBLOB(char op, KqRelateNode &node, uint16_t fieldNumber,
                             const KqVector<const char *> &singles,
                             const KqVector<const char *> &ranges,
                             const KqVector<uint16_t> &fields);
    KqSearchLeaf *CreateBoolean(char op, KqRelateNode &node, uint16_t fieldNumber,
                                const KqVector<const char *> &singles,
                                const KqVector<const char *> &ranges,
                                const KqVector<uint16_t> &fields);
    KqSearchLeaf *CreateDate(char op, KqRelateNode &node, uint16_t fieldNumber,
                             const KqVector<const char *> &singles,
                             const KqVector<const char *> &ranges,
                             const KqVector<uint16_t> &fields);
    // The generalized leaf; a null leaf is an operator the field type does
    // not support, refused in the kind's name.
    KqSearchLeaf *Finish(KqSearchLeaf *leaf, const char *kind);

    KqDateFilter m_dateFilter;
};
