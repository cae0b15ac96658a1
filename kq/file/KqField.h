// One field definition of a data file: name, type letter, length, offset in
// the record, precision, how its values are shown (a format of the format
// library or a display filter), its index settings and its flags.
#pragma once

#include "kq/core/KqArrayPointerObject.h"
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFlagType.h"

#include <atomic>
#include <cstdint>
#include <memory>

class KqFile;
class KqFilter;
class KqFormat;
class KqFormatLib;
class KqIniSection;

class KqField : public KqArrayPointerObject
{
public:
    // How a field's values are shown.
    static constexpr char kPlain = 0;
    static constexpr char kFormatted = 1;
    static constexpr char kFiltered = 2;
    static constexpr int16_t kMaxIndexCount = 32;
    static constexpr uint16_t kNoFieldNumber = 65535;

    KqField();
    // Copies every attribute, except that the copy keeps an inverse index.
    KqField(const KqField &other);
    KqField &operator=(const KqField &) = delete;
    ~KqField() override;
    // One field section of a structure file; null flag types stand for a
    // file without flag types of its own.
    virtual void Read(uint16_t number, KqIniSection &section,
                      KqPointerVector<KqFlagType> *fileFlagTypes);
    // A mapped field's own section, read after the section it maps to.
    virtual void ReadMappedField(uint16_t number, KqIniSection &section,
                                 KqPointerVector<KqFlagType> *fileFlagTypes);
    virtual void Write(KqIniSection &section, KqPointerVector<KqFlagType> *fileFlagTypes);
    virtual std::unique_ptr<KqField> Clone() const;

    const char *GetName() const { return m_name; }
    const char *GetDescription() const { return m_description; }
    char GetType() const { return m_type; }
    int16_t GetLength() const { return m_length; }
    int16_t GetPrecision() const { return m_precision; }
    // Written as an unsigned 16-bit number: 0..65535 as read.
    int32_t GetByteOffset() const { return m_byteOffset; }
    uint16_t GetFieldNumber() const { return m_fieldNumber; }
    int16_t GetCategory() const { return m_category; }
    int16_t GetIndexCount() const { return m_indexCount; }
    bool GetUseInverseIndex() const { return m_useInverseIndex; }
    const char *GetUserDefined() const { return m_userDefined; }
    const char *GetMappedFieldName() const { return m_mappedTo; }
    bool GetIsMapped() const { return !m_mappedTo.GetIsEmpty(); }
    const char *GetFormatName() const { return m_formatName; }
    char GetFormatOption() const { return m_formatOption; }
    KqFilter *GetFilter() const { return m_filter.get(); }
    KqFile *GetFile() const { return m_file; }
    // The standard flag word, or the user flag word when asked.
    int32_t GetFlags(bool user) const { return user ? m_userFlags : m_standardFlags; }
    int32_t GetFileFlags() const { return m_fileFlags; }
    bool GetIsHidden() const { return (m_standardFlags & 1) != 0; }
    // The library's format library; null while none is set. Start-up sets it.
    static KqFormatLib *GetFormatLibrary();
    static void SetFormatLibrary(KqFormatLib *library);
    // The field's format, found in the format library on first use; null
    // when the field names none or the library has none of that name.
    KqFormat *GetFormat();

    // A null description or mapped-to name sets the empty text; a negative
    // category leaves the category alone.
    void SetName(const char *name, const char *description, const char *mappedTo, int16_t category);
    // A length that is not positive and a negative precision are not taken.
    void SetAttributes(uint16_t number, char type, int16_t length, int16_t precision,
                       int16_t category);
    void SetFieldNumber(uint16_t number) { m_fieldNumber = number; }
    void SetType(char type)
    {
        NoteLayoutChange();
        m_type = type;
    }
    void SetLength(int16_t length);
    void SetPrecision(int16_t precision) { m_precision = precision; }
    void SetByteOffset(int32_t offset)
    {
        NoteLayoutChange();
        m_byteOffset = offset;
    }
    void SetCategory(int16_t category) { m_category = category; }
    void SetFile(KqFile *file) { m_file = file; }
    void SetFlags(int32_t value, bool user);
    void SetFileFlags(int32_t value) { m_fileFlags = value; }
    void SetHidden(bool hidden);
    void SetIndexCount(int16_t count);
    void SetUseInverseIndex(bool use) { m_useInverseIndex = use; }
    void SetUserDefined(const char *text) { m_userDefined = text; }
    void SetMappedFieldName(const char *name);
    void SetFormatOption(char option) { m_formatOption = option; }
    // Shows the field through a copy of the format, which the field owns.
    void SetFormat(const KqFormat &format);
    // Sets the option and the format name (a name needs a format library)
    // and replaces the filter, which the field takes over.
    void SetFormat(char option, const char *formatName, std::unique_ptr<KqFilter> filter);
    void ClearFormat();

    // The type name text of a type letter, "KQ_ALPHA_FLD" and its sisters.
    static const char *GetTypeCString(char type);

    // How many times any field's layout has changed: its type, length or
    // place, what a file type adds to them, a definition read or destroyed.
    // A record that keeps where its fields lie may trust what it kept while
    // the count stands: a definition may be changed where it stands, or
    // destroyed and made anew in the same memory, under a living record.
    static uint64_t GetLayoutChanges() { return s_layoutChanges.load(std::memory_order_relaxed); }

protected:
    static void NoteLayoutChange() { s_layoutChanges.fetch_add(1, std::memory_order_relaxed); }

private:
    void ReadFlagsFromIni(KqIniSection &section, KqPointerVector<KqFlagType> *fileFlagTypes);
    void WriteFlagsToIni(KqIniSection &section, KqPointerVector<KqFlagType> *fileFlagTypes);
    // Replaces the filter by the one the section names, if any.
    void ReadFilter(KqIniSection &section);
    void ReadFormatName(KqIniSection &section, bool clearWhenEmpty);
    void CheckNotFilteredAndFormatted(KqIniSection &section);
    void SetFilter(std::unique_ptr<KqFilter> filter);

    char m_type = 0;
    KqString m_name;
    KqString m_description;
    KqString m_mappedTo;
    KqString m_userDefined;
    int16_t m_length = 0;
    int16_t m_precision = 0;
    KqString m_formatName;
    char m_formatOption = kPlain;
    // The format shown through: the field's own copy, or one the format
    // library holds; null until it is looked up or set.
    KqFormat *m_format = nullptr;
    std::unique_ptr<KqFormat> m_ownFormat;
    std::unique_ptr<KqFilter> m_filter;
    bool m_unregisteredFilterRaises = true;
    uint16_t m_fieldNumber = kNoFieldNumber;
    int16_t m_category = -1;
    int16_t m_indexCount = 0;
    bool m_useInverseIndex = true;
    int32_t m_byteOffset = 0;
    int32_t m_standardFlags = 0;
    int32_t m_userFlags = 0;
    int32_t m_fileFlags = 0;
    KqFile *m_file = nullptr;

    inline static std::atomic<uint64_t> s_layoutChanges{0};
};
