/*
 * Builds the search leaf for a condition from the field's type letter and the operator code.
 * Instantiate picks a Create method by type, which tries the operator families that type supports
 * through the Make templates; a null result means that no family knows the operator. Finish
 * refuses a null leaf and passes any other to MakeGeneralized, which may replace it with a
 * tautology. Opposite operators share a leaf class and differ only in the inversion, so the leaf
 * classes implement just the positive conditions.
 */
#include "kq/text/KqSearchLeafFactory.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"
#include "kq/text/KqRelateNode.h"
#include "kq/text/KqSearchLeafAlpha.h"
#include "kq/text/KqSearchLeafBooleanEquals.h"
#include "kq/text/KqSearchLeafDate.h"
#include "kq/text/KqSearchLeafMemo.h"
#include "kq/text/KqSearchLeafNull.h"
#include "kq/text/KqSearchLeafNumeric.h"
#include "kq/text/KqSearchLeafTautology.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqSearchLeafFactory";
constexpr const char *kDefaultDateFormat = "%04y%02m%02d";

const char *DateFormat(const char *format)
{
    return format != nullptr && *format != '\0' ? format : kDefaultDateFormat;
}

// Builds the leaf, negated when asked: the leaf tests the positive
// condition and the search inverts its result.
template <class Leaf, class... Args> KqSearchLeaf *Make(bool invert, Args &&...args)
{
    // The smart pointer owns the leaf until Invert has returned, so an exception there does not
    // leak it; release then hands ownership to the caller.
    auto leaf = std::make_unique<Leaf>(std::forward<Args>(args)...);
    if (invert)
        leaf->Invert();
    return leaf.release();
}

// Does not return, which Finish relies on to keep a null leaf away from MakeGeneralized.
[[noreturn]] void Refuse(const char *kind)
{
    KqThrowException("%s fields do not support given operator", kClassName, kind);
}

using Factory = KqSearchLeafFactory;

// What every leaf is built from.
struct Operands
{
    // Apart from the field number these are references to the caller's objects, so an Operands may
    // live no longer than the Create call that fills it.
    KqRelateNode &node;
    uint16_t field;
    const KqVector<const char *> &singles;
    const KqVector<const char *> &ranges;
    const KqVector<uint16_t> &fields;
};

// Leaf classes built here must take node, field, singles, ranges and fields in this order, with
// any extras last. Extras travel as lvalue references, so the date leaves receive the factory's
// own filter and not a copy.
template <class Leaf, class... Extra>
KqSearchLeaf *MakeLeaf(bool invert, const Operands &operands, Extra &...extra)
{
    return Make<Leaf>(invert, operands.node, operands.field, operands.singles, operands.ranges,
                      operands.fields, extra...);
}

// "Is blank" and "is not blank", which every field type answers alike; null
// for any other operator.
KqSearchLeaf *MakeBlankTest(char op, const Operands &operands)
{
    if (op != Factory::kIsBlank && op != Factory::kIsNotBlank)
        return nullptr;
    // The leaf gets kIsBlank for both operators, and "is not blank" is the same leaf inverted.
    // Make is called directly because this constructor takes the operator code ahead of the
    // operand lists, an order MakeLeaf does not produce.
    return Make<KqSearchLeafNull>(op == Factory::kIsNotBlank, operands.node, operands.field,
                                  char(Factory::kIsBlank), operands.singles, operands.ranges,
                                  operands.fields);
}

// Equality and the two one-sided comparisons, each negated for its opposite
// operator, and the blank tests; null for any other operator.
template <class Equals, class AtMost, class AtLeast, class... Extra>
KqSearchLeaf *MakeOrdered(char op, const Operands &operands, Extra &...extra)
{
    // kGreater with 20240115 on a date field builds the at-most leaf and inverts it: 20240116
    // fails "at most 20240115" and so satisfies the condition. kLess uses the at-least leaf in the
    // same way.
    switch (op) {
    case Factory::kEquals:
    case Factory::kNotEquals:
        return MakeLeaf<Equals>(op == Factory::kNotEquals, operands, extra...);
    case Factory::kLessOrEqual:
    case Factory::kGreater:
        return MakeLeaf<AtMost>(op == Factory::kGreater, operands, extra...);
    case Factory::kGreaterOrEqual:
    case Factory::kLess:
        return MakeLeaf<AtLeast>(op == Factory::kLess, operands, extra...);
    default:
        return MakeBlankTest(op, operands);
    }
}

// "Contains", "does not contain" and "begins with"; null for any other
// operator.
template <class Contains, class Begins>
KqSearchLeaf *MakeTextTest(char op, const Operands &operands)
{
    switch (op) {
    case Factory::kContains:
    case Factory::kNotContains:
        return MakeLeaf<Contains>(op == Factory::kNotContains, operands);
    case Factory::kBeginsWith:
        // There is no operator code for the negated form, so this leaf is never inverted.
        return MakeLeaf<Begins>(false, operands);
    default:
        return nullptr;
    }
}
} // namespace

// The filter is built once and used for every date leaf this factory makes. The date leaves read
// their operands through it while they are constructed and keep no reference to it.
KqSearchLeafFactory::KqSearchLeafFactory(const char *dateFormat)
    : m_dateFilter(DateFormat(dateFormat))
{
}

KqSearchLeaf *KqSearchLeafFactory::Instantiate(char op, KqRelateNode &node, uint16_t fieldNumber,
                                               const KqVector<const char *> &singles,
                                               const KqVector<const char *> &ranges,
                                               const KqVector<uint16_t> &fields)
{
    return KqWithCallpath("Instantiate()", kClassName, [&]() -> KqSearchLeaf * {
        // The type comes from the file the node belongs to, so fieldNumber must be a field of that
        // file.
        char type = node.GetFile()->FieldGetInfo(fieldNumber).GetType();
        switch (type) {
        case 'A':
            return CreateAlpha(op, node, fieldNumber, singles, ranges, fields);
        case 'B':
            return CreateBLOB(op, node, fieldNumber, singles, ranges, fields);
        case 'D':
            return CreateDate(op, node, fieldNumber, singles, ranges, fields);
        case 'L':
            return CreateBoolean(op, node, fieldNumber, singles, ranges, fields);
        case 'I':
            return CreateNumeric<int32_t>(op, node, fieldNumber, singles, ranges, fields);
        case 'W':
            return CreateNumeric<uint32_t>(op, node, fieldNumber, singles, ranges, fields);
        case 'S':
            return CreateNumeric<int16_t>(op, node, fieldNumber, singles, ranges, fields);
        case 'U':
            return CreateNumeric<uint16_t>(op, node, fieldNumber, singles, ranges, fields);
        // Both letters are compared as double; the four integer letters above each keep their own
        // width and sign.
        case 'N':
        case '$':
            return CreateNumeric<double>(op, node, fieldNumber, singles, ranges, fields);
        default:
            KqThrowException("Unknown field type '%c'", kClassName, type);
        }
    });
}

KqSearchLeaf *KqSearchLeafFactory::MakeGeneralized(KqSearchLeaf *leaf)
{
    // The return type is spelled out because the branches return pointers to different classes,
    // from which the lambda could not deduce one.
    return KqWithCallpath("MakeGeneralized()", kClassName, [&]() -> KqSearchLeaf * {
        // Ownership is taken before anything can throw, so the leaf is destroyed on every path
        // except the release for kRealTest. The raw pointer stays usable until the return, when
        // the tautology has already copied what it needs from the getters' results.
        std::unique_ptr<KqSearchLeaf> owned(leaf);
        char generality = leaf->CheckLeafForGenerality();
        bool always;
        switch (generality) {
        case KqSearchLeaf::kRealTest:
            return owned.release();
        case KqSearchLeaf::kAlwaysTrue:
            // The generality describes the positive condition, so the negation is applied here.
            // "Not equal" to both "yes" and "no" on a boolean field is always true before negation
            // and becomes the false tautology, which is not inverted again.
            always = !leaf->GetNegated();
            break;
        case KqSearchLeaf::kAlwaysFalse:
            always = leaf->GetNegated();
            break;
        default:
            KqThrowException("Unknown generality type %d", kClassName, generality);
        }
        if (always)
            return new KqSearchLeafTautologyTrue(leaf->GetRelateNode(), leaf->GetFieldNumber(),
                                                 leaf->GetOperator());
        return new KqSearchLeafTautologyFalse(leaf->GetRelateNode(), leaf->GetFieldNumber(),
                                              leaf->GetOperator());
    });
}

template <class T>
KqSearchLeaf *KqSearchLeafFactory::CreateNumeric(char op, KqRelateNode &node, uint16_t field,
                                                 const KqVector<const char *> &singles,
                                                 const KqVector<const char *> &ranges,
                                                 const KqVector<uint16_t> &fields)
{
    return KqWithCallpath("CreateNumeric()", kClassName, [&] {
        const Operands operands{node, field, singles, ranges, fields};
        return Finish(MakeOrdered<KqSearchLeafNumericEquals<T>, KqSearchLeafNumericLTEquals<T>,
                                  KqSearchLeafNumericGTEquals<T>>(op, operands),
                      "Numeric");
    });
}

KqSearchLeaf *KqSearchLeafFactory::CreateAlpha(char op, KqRelateNode &node, uint16_t field,
                                               const KqVector<const char *> &singles,
                                               const KqVector<const char *> &ranges,
                                               const KqVector<uint16_t> &fields)
{
    using Policy = KqAlphaCompareNoCase;
    return KqWithCallpath("CreateAlpha()", kClassName, [&] {
        const Operands operands{node, field, singles, ranges, fields};
        KqSearchLeaf *leaf =
            MakeTextTest<KqSearchLeafAlphaContains<Policy>, KqSearchLeafAlphaBegins<Policy>>(
                op, operands);
        // Null from the text tests only means the operator belongs to another family. MakeOrdered
        // goes on to the blank tests itself, so kSelectFirst, kSelectLast and kOrBar are what
        // remains null and is refused.
        if (leaf == nullptr)
            leaf = MakeOrdered<KqSearchLeafAlphaEquals<Policy>, KqSearchLeafAlphaLTEquals<Policy>,
                               KqSearchLeafAlphaGTEquals<Policy>>(op, operands);
        return Finish(leaf, "Alpha");
    });
}

KqSearchLeaf *KqSearchLeafFactory::CreateBLOB(char op, KqRelateNode &node, uint16_t field,
                                              const KqVector<const char *> &singles,
                                              const KqVector<const char *> &ranges,
                                              const KqVector<uint16_t> &fields)
{
    using Policy = KqAlphaCompareNoCase;
    return KqWithCallpath("CreateBLOB()", kClassName, [&] {
        const Operands operands{node, field, singles, ranges, fields};
        KqSearchLeaf *leaf =
            MakeTextTest<KqSearchLeafMemoContains<Policy>, KqSearchLeafMemoBegins<Policy>>(
                op, operands);
        // No ordered comparisons are tried for this type, so even kEquals ends in a refusal by
        // Finish.
        if (leaf == nullptr)
            leaf = MakeBlankTest(op, operands);
        return Finish(leaf, "Blob");
    });
}

KqSearchLeaf *KqSearchLeafFactory::CreateBoolean(char op, KqRelateNode &node, uint16_t field,
                                                 const KqVector<const char *> &singles,
                                                 const KqVector<const char *> &ranges,
                                                 const KqVector<uint16_t> &fields)
{
    return KqWithCallpath("CreateBoolean()", kClassName, [&] {
        const Operands operands{node, field, singles, ranges, fields};
        // Only equality and its negation have a boolean leaf; kLess, for example, gets null from
        // MakeBlankTest and is refused.
        KqSearchLeaf *leaf = op == kEquals || op == kNotEquals
                                 ? MakeLeaf<KqSearchLeafBooleanEquals>(op == kNotEquals, operands)
                                 : MakeBlankTest(op, operands);
        return Finish(leaf, "Boolean");
    });
}

KqSearchLeaf *KqSearchLeafFactory::CreateDate(char op, KqRelateNode &node, uint16_t field,
                                              const KqVector<const char *> &singles,
                                              const KqVector<const char *> &ranges,
                                              const KqVector<uint16_t> &fields)
{
    return KqWithCallpath("CreateDate()", kClassName, [&] {
        const Operands operands{node, field, singles, ranges, fields};
        // The only type that passes an extra argument: m_dateFilter goes through MakeOrdered and
        // MakeLeaf to the leaf's constructor.
        return Finish(
            MakeOrdered<KqSearchLeafDateEquals, KqSearchLeafDateLTEquals, KqSearchLeafDateGTEquals>(
                op, operands, m_dateFilter),
            "Date");
    });
}

KqSearchLeaf *KqSearchLeafFactory::Finish(KqSearchLeaf *leaf, const char *kind)
{
    // The null test has to come first, since MakeGeneralized calls the leaf without checking it.
    if (leaf == nullptr)
        Refuse(kind);
    return MakeGeneralized(leaf);
}
