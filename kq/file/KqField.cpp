#include "kq/file/KqField.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqField";

struct TypeName {
    char letter;
    const char *name;
};

constexpr TypeName kTypeNames[] = {
    {'A', "KQ_ALPHA_FLD"},  {'Y', "KQ_BINARY_FLD"},  {'I', "KQ_LONG_FLD"},
    {'S', "KQ_SHORT_FLD"},  {'U', "KQ_USHORT_FLD"},  {'W', "KQ_ULONG_FLD"},
    {'N', "KQ_NUMBER_FLD"}, {'$', "KQ_CURRENCY_FLD"}, {'D', "KQ_DATE_FLD"},
    {'T', "KQ_TIME_FLD"},   {'@', "KQ_STAMP_FLD"},   {'L', "KQ_BOOLEAN_FLD"},
    {'B', "KQ_BLOB_FLD"},
};
} // namespace

KqField::KqField() = default;

KqField::KqField(const KqField &other)
    : KqArrayPointerObject(other), m_ownsFormat(false), m_type(other.m_type),
      m_name(other.m_name), m_description(other.m_description), m_mappedTo(other.m_mappedTo),
      m_userDefined(other.m_userDefined), m_length(other.m_length),
      m_precision(other.m_precision), m_formatName(other.m_formatName),
      m_formatOption(other.m_formatOption), m_format(nullptr), m_filter(nullptr),
      m_unregisteredFilterRaises(other.m_unregisteredFilterRaises),
      m_fieldNumber(other.m_fieldNumber), m_category(other.m_category),
      m_indexCount(other.m_indexCount), m_useInverseIndex(true),
      m_byteOffset(other.m_byteOffset), m_standardFlags(other.m_standardFlags),
      m_userFlags(other.m_userFlags), m_fileFlags(other.m_fileFlags), m_file(other.m_file)
{
    // A format the source found in the library is found again by the copy on
    // first use; the field never holds a format or a filter of its own yet.
}

KqField::~KqField()
{
    ClearFormat();
}

KqField *KqField::Clone() const
{
    return KqWithStdCallpath("Clone()", kClassName, [&] { return new KqField(*this); });
}

KqFormatLib *KqField::GetFormatLibrary()
{
    return nullptr;
}

KqFormat *KqField::GetFormat()
{
    // Without a format library no name can be looked up.
    return m_format;
}

void KqField::SetName(const char *name, const char *description, const char *mappedTo,
                      int16_t category)
{
    KqWithCallpath("SetName()", kClassName, [&] {
        m_name = name != nullptr ? name : "";
        m_description = description != nullptr ? description : "";
        m_mappedTo = mappedTo != nullptr ? mappedTo : "";
        if (category >= 0)
            m_category = category;
    });
}

void KqField::SetAttributes(uint16_t number, char type, int16_t length, int16_t precision,
                            int16_t category)
{
    m_fieldNumber = number;
    m_type = type;
    SetLength(length);
    if (precision >= 0)
        m_precision = precision;
    m_category = category;
}

void KqField::SetLength(int16_t length)
{
    if (length > 0)
        m_length = length;
}

void KqField::SetFlags(int32_t value, bool user)
{
    (user ? m_userFlags : m_standardFlags) = value;
}

void KqField::SetHidden(bool hidden)
{
    if (hidden)
        m_standardFlags |= 1;
    else
        m_standardFlags &= ~1;
}

void KqField::SetIndexCount(int16_t count)
{
    KqWithCallpath("SetIndexCount()", kClassName, [&] {
        if (count < 0 || count > kMaxIndexCount)
            KqThrowException("Invalid parameter for index count.", kClassName);
        m_indexCount = count;
    });
}

void KqField::SetMappedFieldName(const char *name)
{
    KqWithCallpath("SetMappedFieldName()", kClassName,
                   [&] { m_mappedTo = name != nullptr ? name : ""; });
}

void KqField::SetFormat(char option, const char *formatName)
{
    KqWithCallpath("SetFormat()", kClassName, [&] {
        if (formatName != nullptr && formatName[0] != '\0' && GetFormatLibrary() == nullptr)
            KqThrowException("No format library set", kClassName);
        ClearFormat();
        m_formatOption = option;
        m_formatName = formatName != nullptr ? formatName : "";
    });
}

void KqField::ClearFormat()
{
    m_format = nullptr;
    m_ownsFormat = false;
    m_formatOption = kPlain;
}

const char *KqField::GetTypeCString(char type)
{
    for (const TypeName &entry : kTypeNames) {
        if (entry.letter == type)
            return entry.name;
    }
    KqWithCallpath("GetTypeCString()", kClassName, [&] {
        KqThrowException("The character, '%c', is not a valid field type.", kClassName, type);
    });
    return nullptr;
}
