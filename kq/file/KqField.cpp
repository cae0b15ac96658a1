/*
 * Keeps one field's definition (type, length, offset, flags, and format or filter) and moves it to
 * and from a section of a structure file. Read fills a field from its section, ReadMappedField
 * lays a section's values over what the field already holds, and Write leaves out values that
 * equal the defaults Read assumes. A format is either the field's own copy or one borrowed from
 * the library shared by the fields, which GetFormat looks up by name when first asked. Changes to
 * the number, type, length or offset call NoteLayoutChange first.
 */
#include "kq/file/KqField.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqFilter.h"
#include "kq/file/KqFormat.h"
#include "kq/file/KqFormatLib.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
constexpr const char *kClassName = "KqField";

struct TypeName
{
    char letter;
    const char *name;
};

// The letter is what m_type holds and what Write stores under the Type key, so changing one here
// changes how stored fields are understood.
constexpr TypeName kTypeNames[] = {
    {'A', "KQ_ALPHA_FLD"},  {'Y', "KQ_BINARY_FLD"},   {'I', "KQ_LONG_FLD"},
    {'S', "KQ_SHORT_FLD"},  {'U', "KQ_USHORT_FLD"},   {'W', "KQ_ULONG_FLD"},
    {'N', "KQ_NUMBER_FLD"}, {'$', "KQ_CURRENCY_FLD"}, {'D', "KQ_DATE_FLD"},
    {'T', "KQ_TIME_FLD"},   {'@', "KQ_STAMP_FLD"},    {'L', "KQ_BOOLEAN_FLD"},
    {'B', "KQ_BLOB_FLD"},
};

// Keys of a field section.
constexpr const char *kFieldName = "FieldName";
constexpr const char *kMappedTo = "MappedTo";
constexpr const char *kFormat = "Format";
constexpr const char *kUserDefined = "UserDefined";
constexpr const char *kType = "Type";
constexpr const char *kLength = "Length";
constexpr const char *kByteOffset = "ByteOffset";
constexpr const char *kDescription = "Description";
constexpr const char *kPrecision = "Precision";
constexpr const char *kFormatOption = "FormatOption";
constexpr const char *kCategory = "Category";
constexpr const char *kIndex = "Index";
constexpr const char *kUseInverseIndex = "UseInverseIndex";
constexpr const char *kFilterType = "FilterType";
constexpr const char *kHidden = "Hidden";

// A length or offset as a structure file stores it: a whole number from 0
// to max. One outside would be cut to 16 bits here and size the field's
// buffers and indexes with a number no record holds.
int32_t ReadPlace(KqIniSection &section, const char *key, int32_t max, uint16_t number)
{
    KqString text(section.GetString(key, ""));
    text.Deblank();
    // A missing or blank key counts as 0 and is not an error.
    if (text.GetIsEmpty())
        return 0;
    const char *digits = text.GetCString();
    long long value = section.GetInt(key, 0);
    // Text made only of digits and minus signs is parsed again at 64 bits, so that the range check
    // sees the number as written: a Length of "70000" is compared as 70000 with 32767 and refused.
    // Other text keeps the reading GetInt gave it.
    if (std::strspn(digits, "-0123456789") == std::strlen(digits)) {
        errno = 0;
        value = std::strtoll(digits, nullptr, 10);
        // A number too long even for 64 bits becomes -1, which the check below refuses.
        if (errno == ERANGE)
            value = -1;
    }
    if (value < 0 || value > max)
        KqThrowException("Field %u: %s (value=%s) is out of range [0..%d]", kClassName,
                         static_cast<unsigned>(number), key, digits, static_cast<int>(max));
    return static_cast<int32_t>(value);
}
constexpr const char *kFlags = "Flags";
constexpr const char *kUserFlags = "UserFlags";

// Borrowed, not owned: SetFormatLibrary swaps the pointer and deletes nothing. Fields keep the
// format pointers they got from the library, so replacing it does not change a format already
// looked up.
KqFormatLib *g_formatLibrary = nullptr;

bool HasKey(KqIniSection &section, const char *key) { return section.FindKey(key) >= 0; }

// Sets the key's integer value, or removes the key when the value is the
// one left unwritten.
void SetIntUnless(KqIniSection &section, const char *key, int32_t value, int32_t unwritten)
{
    // Removing the line matters when the section already holds an older value, which would
    // otherwise be read back in place of the default.
    if (value != unwritten)
        section.SetInt(key, value);
    else
        section.RemoveLine(key, nullptr);
}

// The value a flag type gives a flag word from its key in a section.
uint32_t FlagBits(KqIniSection &section, const KqFlagType &flag)
{
    if (flag.GetIsOneBit())
        return section.GetBool(flag.GetName(), false) ? flag.GetMask() : 0;
    // The mask cuts off a value too wide for the flag, so that it can't set a neighbour's bits.
    // With shift 4 and mask 0xF0, 3 gives 0x30, while 18 (0x12) gives 0x120 and is cut to 0x20.
    return (static_cast<uint32_t>(section.GetInt(flag.GetName(), 0)) << flag.GetShift()) &
           flag.GetMask();
}

// Writes the flags of the word that the flag types name, removing their bits
// from the word.
template <class Flags, class Filter>
void WriteFlagBits(KqIniSection &section, const Flags &flags, uint32_t &word, Filter &&applies)
{
    // The word shrinks as flags are written, and what is left at the end are the bits no flag type
    // named; the caller decides what becomes of them. Flags whose bits are all zero are passed
    // over.
    for (const KqFlagType *flag : flags) {
        if (word == 0)
            break;
        if (!applies(*flag) || (word & flag->GetMask()) == 0)
            continue;
        if (flag->GetIsOneBit())
            section.SetString(flag->GetName(), "true");
        else
            section.SetInt(flag->GetName(),
                           static_cast<int32_t>((word & flag->GetMask()) >> flag->GetShift()));
        // Clearing the bits keeps a later flag type with the same mask from writing them a second
        // time.
        word &= ~flag->GetMask();
    }
}
} // namespace

KqField::KqField() = default;

KqField::KqField(const KqField &other)
    : KqArrayPointerObject(other), m_type(other.m_type), m_name(other.m_name),
      m_description(other.m_description), m_mappedTo(other.m_mappedTo),
      m_userDefined(other.m_userDefined), m_length(other.m_length), m_precision(other.m_precision),
      m_formatName(other.m_formatName), m_formatOption(other.m_formatOption), m_format(nullptr),
      m_unregisteredFilterRaises(other.m_unregisteredFilterRaises),
      m_fieldNumber(other.m_fieldNumber), m_category(other.m_category),
      m_indexCount(other.m_indexCount), m_useInverseIndex(true), m_byteOffset(other.m_byteOffset),
      m_standardFlags(other.m_standardFlags), m_userFlags(other.m_userFlags),
      m_fileFlags(other.m_fileFlags), m_file(other.m_file)
{
    // A format the other field owns is cloned and m_format pointed at the clone, since a pointer
    // to the other's copy would dangle once that field goes. A format borrowed from the library is
    // shared as it is.
    KqWithCallpath("Copy Constructor", kClassName, [&] {
        if (other.m_filter != nullptr)
            m_filter = other.m_filter->Clone();
        if (other.m_ownFormat != nullptr) {
            m_ownFormat = other.m_ownFormat->Clone();
            m_format = m_ownFormat.get();
        } else {
            m_format = other.m_format;
        }
    });
}

KqField::~KqField() { NoteLayoutChange(); }

std::unique_ptr<KqField> KqField::Clone() const
{
    return KqWithStdCallpath("Clone()", kClassName,
                             [&] { return std::make_unique<KqField>(*this); });
}

KqFormatLib *KqField::GetFormatLibrary() { return g_formatLibrary; }

void KqField::SetFormatLibrary(KqFormatLib *library) { g_formatLibrary = library; }

KqFormat *KqField::GetFormat()
{
    // The result is kept in m_format until ClearFormat, so the library is asked once per format
    // found. A lookup that finds nothing leaves null and is tried again on the next call. Fields
    // of a non-native data source are matched by name alone, the others by name and type.
    if (m_format == nullptr && !m_formatName.GetIsEmpty() && g_formatLibrary != nullptr) {
        if ((m_standardFlags & KqFlagType::kNonNativeDataSource) != 0)
            m_format = g_formatLibrary->GetFormat(m_formatName);
        else
            m_format = g_formatLibrary->GetFormat(m_formatName, m_type);
    }
    return m_format;
}

void KqField::SetName(const char *name, const char *description, const char *mappedTo,
                      int16_t category)
{
    KqWithCallpath("SetName()", kClassName, [&] {
        m_name = name != nullptr ? name : "";
        m_description = description != nullptr ? description : "";
        m_mappedTo = mappedTo != nullptr ? mappedTo : "";
        // A negative category means "leave it as it is"; null strings, by contrast, empty their
        // members.
        if (category >= 0)
            m_category = category;
    });
}

void KqField::SetAttributes(uint16_t number, char type, int16_t length, int16_t precision,
                            int16_t category)
{
    NoteLayoutChange();
    m_fieldNumber = number;
    m_type = type;
    // A length of 0 or less keeps the present one, as a negative precision does below.
    SetLength(length);
    if (precision >= 0)
        m_precision = precision;
    // Unlike in SetName, a negative category is stored too; -1 is the value Write leaves out.
    m_category = category;
}

void KqField::SetLength(int16_t length)
{
    NoteLayoutChange();
    if (length > 0)
        m_length = length;
}

// Replaces the whole word: flags missing from the value are cleared.
void KqField::SetFlags(int32_t value, bool user) { (user ? m_userFlags : m_standardFlags) = value; }

void KqField::SetHidden(bool hidden)
{
    // Hiding is one bit of the standard flags, so it is saved by WriteFlagsToIni with the rest,
    // and a later SetFlags on the standard word overwrites it.
    if (hidden)
        m_standardFlags |= static_cast<int32_t>(KqFlagType::kHidden);
    else
        m_standardFlags &= ~static_cast<int32_t>(KqFlagType::kHidden);
}

void KqField::SetIndexCount(int16_t count)
{
    KqWithCallpath("SetIndexCount()", kClassName, [&] {
        // The same range Read enforces, so that a count set here can be read back after a write.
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

void KqField::SetFilter(std::unique_ptr<KqFilter> filter) { m_filter = std::move(filter); }

void KqField::SetFormat(const KqFormat &format)
{
    KqWithCallpath("SetFormat()", kClassName, [&] {
        // Cloned before ClearFormat, so that a Clone that throws leaves the field with its old
        // format.
        std::unique_ptr<KqFormat> copy = format.Clone();
        ClearFormat();
        m_formatOption = kFormatted;
        m_formatName = format.GetName();
        m_ownFormat = std::move(copy);
        m_format = m_ownFormat.get();
    });
}

void KqField::SetFormat(char option, const char *formatName, std::unique_ptr<KqFilter> filter)
{
    KqWithCallpath("SetFormat()", kClassName, [&] {
        // Checked before anything is cleared, so a refusal leaves the present format and filter in
        // place. Only the library's presence is tested; the name itself is looked up later, by
        // GetFormat.
        if (formatName != nullptr && formatName[0] != '\0' && GetFormatLibrary() == nullptr)
            KqThrowException("No format library set", kClassName);
        ClearFormat();
        m_formatOption = option;
        m_formatName = formatName != nullptr ? formatName : "";
        // Passing null drops the present filter, which is how a named format takes its place.
        SetFilter(std::move(filter));
    });
}

void KqField::ClearFormat()
{
    // m_formatName stays, so the callers set the name right after; otherwise GetFormat would look
    // the old one up again.
    m_format = nullptr;
    m_ownFormat.reset();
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
    // Not reached for an unknown letter, since the throw above leaves first; it only gives the
    // function a return on every path.
    return nullptr;
}

// ---- The field section of a structure file ------------------------------------

void KqField::CheckNotFilteredAndFormatted(KqIniSection &section)
{
    // Both readers call this before ReadFilter and ReadFormatName, so a section with both keys
    // fails while the field still has its earlier filter and format.
    if (HasKey(section, kFilterType) && HasKey(section, kFormat))
        KqThrowException("Field %d can not be both filtered and formatted.", kClassName,
                         m_fieldNumber);
}

void KqField::ReadFilter(KqIniSection &section)
{
    // The old filter goes first, so a read that throws or finds no filter leaves the field with
    // none.
    SetFilter(nullptr);
    m_filter = KqFilter::ReadRegisteredFilterFromIniSection(section, m_unregisteredFilterRaises,
                                                            KqGlobalNullProgress);
    // Overrides the option that Read took from the section; without a filter that option stands.
    if (m_filter != nullptr)
        m_formatOption = kFiltered;
}

void KqField::ReadFormatName(KqIniSection &section, bool clearWhenEmpty)
{
    KqString name(section.GetString(kFormat, ""));
    if (name.GetIsEmpty()) {
        if (clearWhenEmpty) {
            char option = m_formatOption;
            // SetFormat drops the format, its name and the filter, and ClearFormat inside it
            // resets the option to kPlain, so the present option is passed in to be put back.
            SetFormat(option, "", nullptr);
        }
        return;
    }
    // A named format takes the place of a filter.
    SetFormat(kFormatted, name, nullptr);
}

void KqField::Read(uint16_t number, KqIniSection &section,
                   KqPointerVector<KqFlagType> *fileFlagTypes)
{
    NoteLayoutChange();
    KqWithCallpath("Read()", kClassName, [&] {
        // Set before the checks below, because the error for a field both filtered and formatted
        // reports m_fieldNumber.
        m_fieldNumber = number;
        m_name = section.GetString(kFieldName, "");
        m_description.Clear();
        m_mappedTo.Clear();
        ReadFlagsFromIni(section, fileFlagTypes);
        m_type = section.GetString(kType, "")[0];
        m_length = static_cast<int16_t>(ReadPlace(section, kLength, INT16_MAX, number));
        // Written as an unsigned 16-bit number.
        m_byteOffset = ReadPlace(section, kByteOffset, UINT16_MAX, number);
        m_precision = static_cast<int16_t>(section.GetInt(kPrecision, 0));
        m_description = section.GetString(kDescription, "");
        // Provisional: ReadFilter or ReadFormatName replaces it when the section holds a filter or
        // names a format.
        m_formatOption = static_cast<char>(section.GetInt(kFormatOption, 0));
        int32_t indexCount = section.GetInt(kIndex, 0);
        // Checked at 32 bits, before the cast: 65537 cut to 16 bits would turn into 1 and pass for
        // a valid count.
        if (indexCount < 0 || indexCount > kMaxIndexCount)
            KqThrowException("Invalid parameter for index count.", kClassName);
        m_indexCount = static_cast<int16_t>(indexCount);
        m_useInverseIndex = section.GetBool(kUseInverseIndex, true);
        m_userDefined = section.GetString(kUserDefined, "");
        m_category = static_cast<int16_t>(section.GetInt(kCategory, -1));
        CheckNotFilteredAndFormatted(section);
        ReadFilter(section);
        // With false, an empty name leaves the option and the filter just read untouched.
        ReadFormatName(section, false);
    });
}

void KqField::ReadMappedField(uint16_t number, KqIniSection &section, KqPointerVector<KqFlagType> *)
{
    NoteLayoutChange();
    KqWithCallpath("ReadMappedField()", kClassName, [&] {
        m_fieldNumber = number;
        m_name = section.GetString(kFieldName, "");
        m_description.Clear();
        m_mappedTo = section.GetString(kMappedTo, "");
        // From here on, a key the section lacks leaves the field's value alone: hidden state,
        // category, filter and format change only when the section names them.
        if (HasKey(section, kHidden))
            SetHidden(section.GetBool(kHidden, false));
        m_category = static_cast<int16_t>(section.GetInt(kCategory, m_category));
        CheckNotFilteredAndFormatted(section);
        if (HasKey(section, kFilterType))
            ReadFilter(section);
        // The key's presence decides, not its value: an empty Format is taken as a request to
        // clear the format.
        if (HasKey(section, kFormat))
            ReadFormatName(section, true);
    });
}

void KqField::Write(KqIniSection &section, KqPointerVector<KqFlagType> *fileFlagTypes)
{
    KqWithCallpath("Write", kClassName, [&] {
        section.SetString(kFieldName, m_name);
        section.SetString(kMappedTo, m_mappedTo);
        // A mapped field stores its name and its mapping here and nothing more; the section's
        // other keys are not touched.
        if (GetIsMapped())
            return;
        section.SetString(kFormat, m_formatName);
        section.SetString(kUserDefined, m_userDefined);
        section.SetString(kType, KqString(m_type));
        section.SetInt(kLength, m_length);
        char offset[16];
        // The 16-bit unsigned cast writes an offset of 40000 as "40000" and not as -25536, which
        // ReadPlace would refuse on the next read.
        std::snprintf(offset, sizeof offset, "%u",
                      static_cast<unsigned>(static_cast<uint16_t>(m_byteOffset)));
        section.SetString(kByteOffset, offset);
        section.SetString(kDescription, m_description);
        // The values left unwritten must match the defaults in Read: 0 for precision, option and
        // index count, -1 for the category, true for the inverse index. Changing a default on one
        // side alone would change fields on a write and a read.
        SetIntUnless(section, kPrecision, m_precision, 0);
        SetIntUnless(section, kFormatOption, m_formatOption, 0);
        SetIntUnless(section, kCategory, m_category, -1);
        SetIntUnless(section, kIndex, m_indexCount, 0);
        if (m_useInverseIndex)
            section.RemoveLine(kUseInverseIndex, nullptr);
        else
            section.SetBool(kUseInverseIndex, false);
        if (m_filter != nullptr)
            KqFilter::WriteRegisteredFilterToIniSection(section, *m_filter, KqGlobalNullProgress);
        WriteFlagsToIni(section, fileFlagTypes);
    });
}

void KqField::ReadFlagsFromIni(KqIniSection &section, KqPointerVector<KqFlagType> *fileFlagTypes)
{
    KqWithCallpath("ReadFlagsFromIni()", kClassName, [&] {
        uint32_t standard = 0;
        uint32_t user = 0;
        // The table holds standard and user flags together; each type's bits go to the word
        // GetIsStandard picks.
        for (const KqFlagType *flag : KqFlagType::GetStandardFlagTypes())
            (flag->GetIsStandard() ? standard : user) |= FlagBits(section, *flag);
        // Adds the bits WriteFlagsToIni could not name and stored as a number. Being OR'ed in,
        // they never clear a flag set by its own key.
        standard |= static_cast<uint32_t>(section.GetInt(kFlags, 0));
        user |= static_cast<uint32_t>(section.GetInt(kUserFlags, 0));
        m_standardFlags = static_cast<int32_t>(standard);
        m_userFlags = static_cast<int32_t>(user);
        // Without flag types m_fileFlags keeps its earlier value.
        if (fileFlagTypes != nullptr) {
            uint32_t file = 0;
            for (const KqFlagType *flag : *fileFlagTypes)
                file |= FlagBits(section, *flag);
            m_fileFlags = static_cast<int32_t>(file);
        }
    });
}

void KqField::WriteFlagsToIni(KqIniSection &section, KqPointerVector<KqFlagType> *fileFlagTypes)
{
    KqWithCallpath("WriteFlagsToIni()", kClassName, [&] {
        const KqVector<KqFlagType *> &table = KqFlagType::GetStandardFlagTypes();
        // A working copy, since WriteFlagBits clears the bits it writes; the field's own word must
        // not change on a write.
        uint32_t standard = static_cast<uint32_t>(m_standardFlags);
        WriteFlagBits(section, table, standard,
                      [](const KqFlagType &flag) { return flag.GetIsStandard(); });
        // What no flag type named goes out as a number. If the word is 0x105 and one-bit types
        // cover 0x1 and 0x4, two keys are set to true and Flags gets 256 (0x100); reading ORs them
        // back to 0x105.
        SetIntUnless(section, kFlags, static_cast<int32_t>(standard), 0);
        uint32_t user = static_cast<uint32_t>(m_userFlags);
        WriteFlagBits(section, table, user,
                      [](const KqFlagType &flag) { return !flag.GetIsStandard(); });
        SetIntUnless(section, kUserFlags, static_cast<int32_t>(user), 0);
        // The file's own flags come from the word they are read into, so
        // that they survive a write and a read.
        if (fileFlagTypes != nullptr) {
            uint32_t file = static_cast<uint32_t>(m_fileFlags);
            // Each type given belongs to the file, so none is filtered out as in the two calls
            // above.
            WriteFlagBits(section, *fileFlagTypes, file, [](const KqFlagType &) { return true; });
        }
    });
}
