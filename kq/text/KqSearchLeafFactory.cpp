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
    auto leaf = std::make_unique<Leaf>(std::forward<Args>(args)...);
    if (invert)
        leaf->Invert();
    return leaf.release();
}

[[noreturn]] void Refuse(const char *kind)
{
    KqThrowException("%s fields do not support given operator", kClassName, kind);
}
} // namespace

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
    return KqWithCallpath("MakeGeneralized()", kClassName, [&]() -> KqSearchLeaf * {
        std::unique_ptr<KqSearchLeaf> owned(leaf);
        char generality = leaf->CheckLeafForGenerality();
        bool always;
        switch (generality) {
        case KqSearchLeaf::kRealTest:
            return owned.release();
        case KqSearchLeaf::kAlwaysTrue:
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
        KqSearchLeaf *leaf = nullptr;
        switch (op) {
        case kEquals:
        case kNotEquals:
            leaf = Make<KqSearchLeafNumericEquals<T>>(op == kNotEquals, node, field, singles,
                                                      ranges, fields);
            break;
        case kLessOrEqual:
        case kGreater:
            leaf = Make<KqSearchLeafNumericLTEquals<T>>(op == kGreater, node, field, singles,
                                                        ranges, fields);
            break;
        case kGreaterOrEqual:
        case kLess:
            leaf = Make<KqSearchLeafNumericGTEquals<T>>(op == kLess, node, field, singles, ranges,
                                                        fields);
            break;
        case kIsBlank:
        case kIsNotBlank:
            leaf = Make<KqSearchLeafNull>(op == kIsNotBlank, node, field, char(kIsBlank), singles,
                                          ranges, fields);
            break;
        default:
            Refuse("Numeric");
        }
        return MakeGeneralized(leaf);
    });
}

KqSearchLeaf *KqSearchLeafFactory::CreateAlpha(char op, KqRelateNode &node, uint16_t field,
                                               const KqVector<const char *> &singles,
                                               const KqVector<const char *> &ranges,
                                               const KqVector<uint16_t> &fields)
{
    using Policy = KqAlphaCompareNoCase;
    return KqWithCallpath("CreateAlpha()", kClassName, [&] {
        KqSearchLeaf *leaf = nullptr;
        switch (op) {
        case kEquals:
        case kNotEquals:
            leaf = Make<KqSearchLeafAlphaEquals<Policy>>(op == kNotEquals, node, field, singles,
                                                         ranges, fields);
            break;
        case kLessOrEqual:
        case kGreater:
            leaf = Make<KqSearchLeafAlphaLTEquals<Policy>>(op == kGreater, node, field, singles,
                                                           ranges, fields);
            break;
        case kGreaterOrEqual:
        case kLess:
            leaf = Make<KqSearchLeafAlphaGTEquals<Policy>>(op == kLess, node, field, singles,
                                                           ranges, fields);
            break;
        case kContains:
        case kNotContains:
            leaf = Make<KqSearchLeafAlphaContains<Policy>>(op == kNotContains, node, field, singles,
                                                           ranges, fields);
            break;
        case kBeginsWith:
            leaf =
                Make<KqSearchLeafAlphaBegins<Policy>>(false, node, field, singles, ranges, fields);
            break;
        case kIsBlank:
        case kIsNotBlank:
            leaf = Make<KqSearchLeafNull>(op == kIsNotBlank, node, field, char(kIsBlank), singles,
                                          ranges, fields);
            break;
        default:
            Refuse("Alpha");
        }
        return MakeGeneralized(leaf);
    });
}

KqSearchLeaf *KqSearchLeafFactory::CreateBLOB(char op, KqRelateNode &node, uint16_t field,
                                              const KqVector<const char *> &singles,
                                              const KqVector<const char *> &ranges,
                                              const KqVector<uint16_t> &fields)
{
    using Policy = KqAlphaCompareNoCase;
    return KqWithCallpath("CreateBLOB()", kClassName, [&] {
        KqSearchLeaf *leaf = nullptr;
        switch (op) {
        case kContains:
        case kNotContains:
            leaf = Make<KqSearchLeafMemoContains<Policy>>(op == kNotContains, node, field, singles,
                                                          ranges, fields);
            break;
        case kBeginsWith:
            leaf =
                Make<KqSearchLeafMemoBegins<Policy>>(false, node, field, singles, ranges, fields);
            break;
        case kIsBlank:
        case kIsNotBlank:
            leaf = Make<KqSearchLeafNull>(op == kIsNotBlank, node, field, char(kIsBlank), singles,
                                          ranges, fields);
            break;
        default:
            Refuse("Blob");
        }
        return MakeGeneralized(leaf);
    });
}

KqSearchLeaf *KqSearchLeafFactory::CreateBoolean(char op, KqRelateNode &node, uint16_t field,
                                                 const KqVector<const char *> &singles,
                                                 const KqVector<const char *> &ranges,
                                                 const KqVector<uint16_t> &fields)
{
    return KqWithCallpath("CreateBoolean()", kClassName, [&] {
        KqSearchLeaf *leaf = nullptr;
        switch (op) {
        case kEquals:
        case kNotEquals:
            leaf = Make<KqSearchLeafBooleanEquals>(op == kNotEquals, node, field, singles, ranges,
                                                   fields);
            break;
        case kIsBlank:
        case kIsNotBlank:
            leaf = Make<KqSearchLeafNull>(op == kIsNotBlank, node, field, char(kIsBlank), singles,
                                          ranges, fields);
            break;
        default:
            Refuse("Boolean");
        }
        return MakeGeneralized(leaf);
    });
}

KqSearchLeaf *KqSearchLeafFactory::CreateDate(char op, KqRelateNode &node, uint16_t field,
                                              const KqVector<const char *> &singles,
                                              const KqVector<const char *> &ranges,
                                              const KqVector<uint16_t> &fields)
{
    return KqWithCallpath("CreateDate()", kClassName, [&] {
        KqSearchLeaf *leaf = nullptr;
        switch (op) {
        case kEquals:
        case kNotEquals:
            leaf = Make<KqSearchLeafDateEquals>(op == kNotEquals, node, field, singles, ranges,
                                                fields, m_dateFilter);
            break;
        case kLessOrEqual:
        case kGreater:
            leaf = Make<KqSearchLeafDateLTEquals>(op == kGreater, node, field, singles, ranges,
                                                  fields, m_dateFilter);
            break;
        case kGreaterOrEqual:
        case kLess:
            leaf = Make<KqSearchLeafDateGTEquals>(op == kLess, node, field, singles, ranges, fields,
                                                  m_dateFilter);
            break;
        case kIsBlank:
        case kIsNotBlank:
            leaf = Make<KqSearchLeafNull>(op == kIsNotBlank, node, field, char(kIsBlank), singles,
                                          ranges, fields);
            break;
        default:
            Refuse("Date");
        }
        return MakeGeneralized(leaf);
    });
}
