/*
 * Reads and writes a file of fixed-length records packed at bit level, whose layout stands in a
 * separate structure file. Reads go through a block of neighbouring records, and appends wait in a
 * second block until WriteAppends hands them to m_io. The two are not held together: an append
 * drops the read block, and a read from the file first writes the appends. Methods that rewrite or
 * move records, lock or close the file clear both before they touch m_io. m_numRecords counts
 * waiting records from the moment they are accepted.
 */
#include "kq/clustered/CBFFile.h"

#include "kq/clustered/CBFFileType.h"
#include "kq/clustered/CBFRec.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNotImplementedError.h"
#include "kq/core/KqTailJournal.h"
#include "kq/file/KqRecordSlots.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {
constexpr const char *kClassName = "CBFFile";
constexpr const char *kFileInfo = "[FileInfo]";
constexpr int kIniFlags = KQIO_READ_SHARED;
constexpr int kWordBits = 16;

KqString BitSectionName(int32_t i)
{
    KqString name("[UserBitField");
    name << i << "]";
    return name;
}

// Packing order: numbers, then short fields, then every other field, and
// within a class the wider first. Alpha and binary fields are one class.
int PackingClass(const KqField &field)
{
    // S and U share a class so that PackShortFields finds them in one unbroken run after the sort.
    switch (field.GetType()) {
    case 'N':
        return 0;
    case 'S':
    case 'U':
        return 1;
    default:
        return 2;
    }
}

CBFField &AsCBFField(KqField *field, size_t i)
{
    // Proves the type once, so that the packing code can use static_cast on the same fields later.
    auto *bits = dynamic_cast<CBFField *>(field);
    if (bits == nullptr)
        KqThrowException("Field %ld is not a CBFField.", kClassName, static_cast<long>(i));
    return *bits;
}
} // namespace

CBFFile::CBFFile(const char *name, int openFlags, const char *password,
                 const char *alternateStructure, uint32_t headerLength)
    : m_headerLength(headerLength)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        // A null or empty name leaves the object without a file until Open is called.
        if (name != nullptr && *name != '\0')
            Open(name, openFlags, password, alternateStructure, nullptr);
    });
}

CBFFile::~CBFFile()
{
    // Each step has its own try, so that one failure does not keep the next from running and no
    // exception leaves the destructor. Errors are lost here; a caller who needs to hear of them
    // calls Close first.
    try {
        WriteAppends();
    } catch (...) {
    }
    try {
        ForgetIndexesOfOtherData();
    } catch (...) {
    }
    try {
        if (m_io.GetIsOpen())
            m_io.Close();
    } catch (...) {
    }
    // The base writes the indexes next, when these records cannot be
    // counted any more.
    try {
        ForgetIndexesOfOtherRecords();
    } catch (...) {
    }
}

// ---- Layout -----------------------------------------------------------------------

void CBFFile::SetupFieldArray(KqPointerVector<KqField> &fields)
{
    KqWithCallpath("SetupFieldArray()", kClassName, [&] {
        for (size_t i = 0; i < fields.size(); ++i) {
            CBFField &field = AsCBFField(fields[i], i);
            field.SetByteOffset(0);
            field.SetStartingBit(0);
            // The caller's index is kept in the field itself: PackFields sorts by it at the end to
            // undo the order that packing needs.
            field.SetFieldNumber(static_cast<uint16_t>(i));
            // A field that arrives with a width keeps its type, width, length and divisor; only
            // its offset, starting bit and number were set above. The others get the width of
            // their type, 80 bits for a 10-byte A field.
            if (field.GetNumberOfBits() != 0)
                continue;
            if (field.GetDivisor() == 0)
                field.SetDivisor(1);
            switch (field.GetType()) {
            case 'N':
            case '$':
            case 'I':
            case 'W':
                field.SetType('N');
                field.SetNumberOfBits(32);
                field.SetLength(4);
                break;
            case 'A':
                field.SetNumberOfBits(static_cast<int16_t>(8 * field.GetLength()));
                break;
            case 'S':
            case 'U':
                field.SetNumberOfBits(16);
                field.SetLength(2);
                break;
            default:
                KqThrowException("Field type '%c' is not supported by CBFFiles", kClassName,
                                 field.GetType());
            }
        }
    });
}

int32_t CBFFile::PackShortFields(int32_t start, KqVector<CBFBits> *bits,
                                 KqPointerVector<KqField> &fields, size_t &index)
{
    return KqWithCallpath("PackShortFields()", kClassName, [&] {
        size_t first = index;
        // index is a reference: it moves past the run of short fields, and PackFields goes on with
        // the first field behind them.
        while (index < fields.size() && PackingClass(*fields[index]) == 1)
            ++index;
        size_t bitCount = bits != nullptr ? bits->size() : 0;
        // free[k] holds the bits left in word k. One word for each field and string is the most
        // that can be needed, so a width from 1 to 16 finds room.
        std::vector<int32_t> free(index - first + bitCount, kWordBits);
        auto fit = [&](int32_t width) {
            if (width < 1 || width > kWordBits)
                return free.size();
            return static_cast<size_t>(std::find_if(free.begin(), free.end(),
                                                    [&](int32_t left) { return left >= width; }) -
                                       free.begin());
        };
        // Each field takes the first word with enough bits left. Widths 10, 6 and 5 give: 10 in
        // word 0 at bit 1; 6 in word 0 at bit 17 - 6 = 11, which fills it; 5 in word 1 at bit 1,
        // two bytes further on.
        for (size_t i = first; i < index; ++i) {
            auto &field = static_cast<CBFField &>(*fields[i]);
            int32_t width = field.GetNumberOfBits();
            size_t k = fit(width);
            if (k == free.size())
                KqThrowException("Field %ld has %d bits; a short field takes 1 to %d bits",
                                 kClassName, static_cast<long>(field.GetFieldNumber()),
                                 static_cast<int>(width), kWordBits);
            field.SetByteOffset(static_cast<int16_t>(start + 2 * static_cast<int32_t>(k)));
            field.SetStartingBit(static_cast<int16_t>(17 - free[k]));
            field.SetLength(2);
            free[k] -= width;
        }
        for (size_t i = 0; i < bitCount; ++i) {
            CBFBits &string = (*bits)[i];
            // The unsigned length is capped before the cast so that it fits an int32_t; anything
            // above 16 is refused either way.
            size_t k = fit(static_cast<int32_t>(std::min<uint32_t>(string.GetLength(), 1000)));
            if (k == free.size())
                KqThrowException("User bit field %ld has %u bits; it takes 1 to %d bits",
                                 kClassName, static_cast<long>(i), string.GetLength(), kWordBits);
            // The position counts bits from 0 at the start of the record. After widths 10, 6 and 5
            // a 3-bit string finds 11 bits left in word 1 and gets 8 * start + 16 + 16 - 11, which
            // is bit 21 behind start.
            string.SetPosition(string.GetLength(),
                               static_cast<uint32_t>(8 * start + 16 * static_cast<int32_t>(k) +
                                                     kWordBits - free[k]));
            free[k] -= static_cast<int32_t>(string.GetLength());
        }
        // Words are opened in order, so the first untouched one marks the end of those in use.
        // When none is untouched, find answers the end and all of them count.
        auto used = std::find(free.begin(), free.end(), kWordBits) - free.begin();
        return static_cast<int32_t>(2 * used);
    });
}

void CBFFile::PackFields(KqVector<CBFBits> *bits, KqPointerVector<KqField> &fields)
{
    KqWithCallpath("PackFields()", kClassName, [&] {
        if (fields.empty())
            KqThrowException("Files must have at least one field", kClassName);
        // Has to run before the sort, whose comparison casts to CBFField without a check and reads
        // the widths set here.
        SetupFieldArray(fields);
        std::stable_sort(fields.begin(), fields.end(), [](KqField *a, KqField *b) {
            int left = PackingClass(*a), right = PackingClass(*b);
            if (left != right)
                return left < right;
            return static_cast<CBFField *>(a)->GetNumberOfBits() >
                   static_cast<CBFField *>(b)->GetNumberOfBits();
        });
        // With numbers first, these lie on multiples of 4 and the short words behind them on even
        // offsets. An A field of 5 bytes, an N and a 16-bit S end up with N at 0, S at 4 and A at
        // 6, in a record of 11 bytes.
        int32_t offset = 0;
        size_t i = 0;
        for (; i < fields.size() && PackingClass(*fields[i]) == 0; ++i) {
            fields[i]->SetByteOffset(static_cast<int16_t>(offset));
            offset += 4;
        }
        offset += PackShortFields(offset, bits, fields, i);
        for (; i < fields.size(); ++i) {
            if (fields[i]->GetLength() < 0 || offset + fields[i]->GetLength() > kMaxRecordLength)
                KqThrowException("The record would be longer than %d bytes", kClassName,
                                 kMaxRecordLength);
            fields[i]->SetByteOffset(static_cast<int16_t>(offset));
            offset += fields[i]->GetLength();
        }
        // Needed for a record of only numbers and short words, which the loop above does not test.
        if (offset > kMaxRecordLength)
            KqThrowException("The record would be longer than %d bytes", kClassName,
                             kMaxRecordLength);
        // Gives the fields back in the order in which the caller passed them.
        std::stable_sort(fields.begin(), fields.end(), [](KqField *a, KqField *b) {
            return a->GetFieldNumber() < b->GetFieldNumber();
        });
    });
}

void CBFFile::PackFields(KqPointerVector<KqField> &fields)
{
    // Places the fields alone; the file's own user bit strings are neither moved nor given room.
    KqWithCallpath("PackFields()", kClassName, [&] { PackFields(nullptr, fields); });
}

// ---- Structure file ---------------------------------------------------------------------

void CBFFile::ReadUserBitFields(KqIniFile &ini, KqVector<CBFBits> *bits)
{
    KqWithCallpath("ReadUserBitFields()", kClassName, [&] {
        // Without a list the file's own strings are the target. The old ones go before the count
        // is tested, so a refused count leaves the list empty.
        KqVector<CBFBits> &into = bits != nullptr ? *bits : m_userBitFields;
        into.clear();
        int32_t count = ini.GetSection(kFileInfo)->GetInt("NumberOfUserBitFields", 0);
        // Every string takes at least one bit of a record of at most 32767
        // bytes; a larger count is damage, not a size to allocate.
        if (count < 0 || count > 8 * kMaxRecordLength)
            KqThrowFileException("Structure of \"%s\" gives %d user bit fields", kClassName,
                                 GetFileName(), GetFileName(), static_cast<int>(count));
        into.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            KqIniSection &section = *ini.GetSection(BitSectionName(i));
            auto start = static_cast<uint32_t>(section.GetInt("StartingBit", 0));
            auto length = static_cast<uint32_t>(section.GetInt("NumberOfBits", 0));
            // The file counts bits from 1 and CBFBits from 0, so 1 becomes position 0. A missing
            // StartingBit reads as 0 and wraps to the largest uint32_t; with a length of 1 that
            // passes SetPosition, and it is CheckLayout that refuses it when ReadStructure gets
            // there.
            into[static_cast<size_t>(i)].SetPosition(length, start - 1);
        }
    });
}

void CBFFile::WriteUserBitFields(KqIniFile &ini, KqVector<CBFBits> *bits)
{
    KqWithCallpath("WriteUserBitFields()", kClassName, [&] {
        KqVector<CBFBits> &from = bits != nullptr ? *bits : m_userBitFields;
        // An empty list writes no count, and ReadUserBitFields takes a missing count as 0.
        if (from.empty())
            return;
        ini.GetSection(kFileInfo)->SetInt("NumberOfUserBitFields",
                                          static_cast<int32_t>(from.size()));
        for (size_t i = 0; i < from.size(); ++i) {
            KqIniSection &section = *ini.GetSection(BitSectionName(static_cast<int32_t>(i)));
            section.SetInt("NumberOfBits", static_cast<int32_t>(from[i].GetLength()));
            section.SetInt("StartingBit", static_cast<int32_t>(from[i].GetPosition() + 1));
        }
    });
}

void CBFFile::ReadStructure(KqIniFile *ini)
{
    KqWithCallpath("ReadStructure()", kClassName, [&] {
        std::unique_ptr<KqIniFile> own;
        // An ini loaded here belongs to own and is freed at the end; one passed in stays the
        // caller's.
        if (ini == nullptr) {
            own.reset(GetIniFile(GetFileName()));
            ini = own.get();
        }
        KqFile::ReadStructure(ini);
        ReadUserBitFields(*ini, nullptr);
        KqIniSection &info = *ini->GetSection(kFileInfo);
        m_numberOfFields = static_cast<uint16_t>(info.GetInt("NumberOfFields", 0));
        int32_t recordLength = info.GetInt("RecordLength", 0);
        // Zero must not get through, since CountRecords and BlockRecord divide by the record
        // length. The test uses the 32-bit value because the cast to 16 bits could fold a wrong
        // one into range: 65546 would become 10.
        if (recordLength < 1 || recordLength > kMaxRecordLength)
            KqThrowFileException("Record length of \"%s\" (value=%d) is out of range [1..%d]",
                                 kClassName, GetFileName(), GetFileName(),
                                 static_cast<int>(recordLength), kMaxRecordLength);
        m_recordLength = static_cast<uint16_t>(recordLength);
        const char *title = info.GetString("FileTitle", "");
        if (*title != '\0')
            SetTitle(title);
        // Comes last because it measures the fields and the user strings against the record
        // length, and all three have to be loaded by then.
        CheckLayout();
    });
}

void CBFFile::CheckLayout()
{
    auto refuse = [&](const char *what, int32_t number) {
        KqThrowFileException(
            "Structure of \"%s\" is damaged: %s %d lies outside its record or word", kClassName,
            GetFileName(), GetFileName(), what, static_cast<int>(number));
    };
    KqPointerVector<KqField> &fields = GetFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        auto *field = dynamic_cast<CBFField *>(fields[i]);
        if (field == nullptr || field->GetIsMapped())
            continue;
        int32_t offset = field->GetByteOffset();
        int32_t width = field->GetLength();
        switch (field->GetType()) {
        case 'N':
        case 'I':
        case 'W':
        case '$':
            // Numbers are measured as four bytes whatever length the field gives, so a length that
            // is too small cannot hide a number that reaches past the record's end.
            width = 4;
            break;
        case 'S':
        case 'U': {
            width = 2;
            int32_t start = field->GetStartingBit(), bits = field->GetNumberOfBits();
            // The starting bit counts from 1, so the last bit is start + bits - 1. Start 11 with 6
            // bits ends at 16 and passes; with 7 bits it ends at 17 and is refused.
            if (start < 1 || bits < 1 || start + bits - 1 > kWordBits)
                refuse("field", static_cast<int32_t>(i));
            break;
        }
        default:
            break;
        }
        if (offset < 0 || width < 0 || offset + width > m_recordLength)
            refuse("field", static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < m_userBitFields.size(); ++i) {
        const CBFBits &bits = m_userBitFields[i];
        // The sum is made in 64 bits, or a position near the top of uint32_t would wrap to a small
        // number and pass.
        if (uint64_t{bits.GetPosition()} + bits.GetLength() > 8u * m_recordLength)
            refuse("user bit field", static_cast<int32_t>(i));
    }
}

void CBFFile::WriteStructure(KqIniFile *ini, KqPointerVector<KqField> *fields)
{
    KqWithCallpath("WriteStructure()", kClassName, [&] {
        // The file's own structure file is built anew and replaces the old
        // one only once it is written whole.
        std::unique_ptr<KqIniFile> own;
        if (ini == nullptr) {
            own.reset(CreateIniFile(GetFileName()));
            ini = own.get();
        }
        WriteStructureKeys(*ini, fields);
        KqIniSection &info = *ini->GetSection(kFileInfo);
        info.SetInt("NumberOfFields", m_numberOfFields);
        info.SetInt("RecordLength", m_recordLength);
        WriteUserBitFields(*ini, nullptr);
        // An ini without a name is not written out; its keys stay in memory for the caller.
        if (ini->GetName() != nullptr)
            ini->Write(true, kIniFlags);
    });
}

void CBFFile::Create(const char *name, KqPointerVector<KqField> &fields, uint16_t primaryKeyFields,
                     bool buildIndexes)
{
    KqWithCallpath("Create()", kClassName, [&] {
        KqString structure = CompanionName(name, kStructureExtension);
        KqString data = CompanionName(name, kExtension);
        // Both names are tested before anything is written, so that a
        // refused Create leaves the disk as it was.
        if (KqIOInterface::Exists(structure))
            KqThrowFileException("Header file \"%s\" already exists", kClassName, structure,
                                 structure.GetCString());
        if (KqIOInterface::Exists(data))
            KqThrowFileException("Data file \"%s\" already exists", kClassName, data,
                                 data.GetCString());
        // This object takes on the new file's name and key count only while the files are made.
        // The old values come back on both ways out, so a file that is open here keeps its own.
        KqString keptName(GetFileName());
        uint16_t keptKey = GetPrimaryKeyFields();
        bool structureWritten = false;
        try {
            SetFileName(data);
            SetPrimaryKeyFields(primaryKeyFields);
            if (buildIndexes)
                BuildEmptyIndexes(data);
            KqIniFile ini(structure, true, true, kIniFlags);
            WriteStructureKeys(ini, &fields);
            KqIniSection &info = *ini.GetSection(kFileInfo);
            info.SetInt("NumberOfFields", static_cast<int32_t>(fields.size()));
            // The record length follows from the fields as they are laid out now. Nothing in
            // Create packs them, so offsets and widths have to be set beforehand.
            info.SetInt("RecordLength", KqFileRecord::CalculateRecordLength(fields));
            ini.Write(true, kIniFlags);
            // Set only once the structure is written whole. If making the data file then fails,
            // the structure is deleted again, and a second Create is not refused because of it.
            structureWritten = true;
            KqIO created(data, KQIO_WRITE | KQIO_CREATE);
            created.Close();
        } catch (...) {
            SetFileName(keptName);
            SetPrimaryKeyFields(keptKey);
            if (structureWritten) {
                try {
                    KqIOInterface::Delete(structure);
                } catch (...) {
                }
            }
            throw;
        }
        SetFileName(keptName);
        SetPrimaryKeyFields(keptKey);
    });
}

// ---- Opening and closing ---------------------------------------------------------------

void CBFFile::Open(const char *name, int openFlags, const char *password,
                   const char *alternateStructure, KqIniFile *ini)
{
    KqWithCallpath("Open()", kClassName, [&] {
        // Records that still wait belong to the file open until now, and their place is worked out
        // from its record length. They have to go out before OpenSetup brings in another layout.
        WriteAppends();
        ForgetBlock();
        // Records a writer that died was moving are put back first, before
        // a commit it was making is undone from its copy.
        try {
            KqTailJournal::Recover(name, false);
        } catch (KqException &) {
            // A failed recovery stops an open for writing; an open without write access goes on.
            if ((openFlags & KQIO_WRITE) != 0)
                throw;
        }
        StorePassword(password);
        OpenSetup(name, openFlags, alternateStructure, ini);
        if (m_io.GetIsOpen())
            m_io.Close();
        m_io.SetBufferSize(kBufferSize);
        m_io.Open(GetFileName(), openFlags);
        // Notes the state of the file as opened, for TakeChangesOfOthers to compare with after a
        // lock is granted.
        m_seen.Note(m_io, GetFileName());
        // Needs both the open data file and its record length. The current record number 0 set
        // next means that no record has been read yet.
        m_numRecords = CountRecords();
        m_currentRecordNumber = 0;
        OpenFinish();
    });
}

void CBFFile::Close()
{
    KqWithCallpath("Close()", kClassName, [&] {
        WriteAppends();
        ForgetBlock();
        // Written here, where a refusal reaches the caller, the file then
        // staying open for another try: the data file's own close lets go
        // of what it could not write.
        if (m_io.GetIsOpen())
            m_io.Flush();
        KqFile::Close();
        if (m_io.GetIsOpen())
            m_io.Close();
        m_userBitFields.clear();
        m_numRecords = 0;
        m_currentRecordNumber = 0;
    });
}

void CBFFile::Flush()
{
    KqWithCallpath("Flush()", kClassName, [&] {
        // The order matters: WriteAppends only hands the records to m_io, and the Flush of m_io
        // has to find them there.
        WriteAppends();
        if (m_io.GetIsOpen())
            m_io.Flush();
    });
}

// ---- Records ------------------------------------------------------------------------------

KqField *CBFFile::GetNewField()
{
    return KqWithCallpath("GetNewField()", kClassName, [] { return new CBFField(); });
}

KqField *CBFFile::GetNewField(const KqField &field)
{
    return KqWithCallpath("GetNewField()", kClassName, [&] { return new CBFField(field); });
}

void CBFFile::GetUserBitFields(KqVector<CBFBits> &bits)
{
    bits.assign(m_userBitFields.begin(), m_userBitFields.end());
}

KqFileRecord *CBFFile::GetNewRecord()
{
    // The record is built for the layout of this moment. If a structure with another record length
    // is read later, RecordOf refuses the old record.
    return KqWithCallpath("GetNewRecord()", kClassName,
                          [&] { return new CBFRec(GetFields(), m_recordLength, m_userBitFields); });
}

CBFRec &CBFFile::RecordOf(KqFileRecord &record)
{
    // The file's own records are CBFRecs: their exact type is a comparison,
    // where a cast searches the class tree for every record.
    auto *image = typeid(record) == typeid(CBFRec) ? static_cast<CBFRec *>(&record)
                                                   : dynamic_cast<CBFRec *>(&record);
    // A record of another length would overwrite or leave part of its
    // neighbour.
    if (image == nullptr || image->ImageLength() != m_recordLength)
        KqThrowFileException("Record does not have the %d-byte layout of \"%s\"", kClassName,
                             GetFileName(), static_cast<int>(m_recordLength), GetFileName());
    return *image;
}

void CBFFile::CheckPosition(int32_t position, int32_t last) const
{
    KqCheckRecordSlot(position, last, kClassName);
}

void CBFFile::SeekRecord(int32_t position)
{
    // Record 1 starts right behind the header. With a 32-byte header and 11-byte records, record 3
    // starts at 32 + 2 * 11 = 54. The cast stands before the multiplication, so that the product
    // is made in nativeint and not in int32_t.
    m_io.Seek64Absolute(static_cast<nativeint>(m_headerLength) +
                        static_cast<nativeint>(position - 1) * m_recordLength);
}

const uint8_t *CBFFile::BlockRecord(int32_t position)
{
    // Expects a position from 1 to m_numRecords, which CheckedGotoRecord has tested. The pointer
    // answered lies inside m_block, so it holds only until another block is read or the block is
    // dropped.
    if (position >= m_blockFirst && position - m_blockFirst < m_blockCount)
        return m_block.data() + static_cast<size_t>(position - m_blockFirst) * m_recordLength;
    // Null tells the caller that the file is not open for reading through the block;
    // CheckedGotoRecord then turns to the record's own ReadRecord.
    if (!(m_io.GetOpenFlags() & KQIO_READ))
        return nullptr;
    // A record read at a random place costs one small read; a pass through
    // the file doubles its block each time, up to the buffer's size.
    constexpr int32_t kFirstBlockBytes = 4096;
    const int32_t most = std::max(1, kBufferSize / m_recordLength);
    const bool onward = m_blockCount > 0 && position == m_blockFirst + m_blockCount;
    // With 100-byte records a first read asks for 4096 / 100 = 40 records. If it began at record 1
    // and record 41 is wanted next, the following block asks for 80, then 160, as far as the
    // buffer allows. The clamp gives a record longer than 4096 bytes a block of 1.
    int32_t count = onward ? std::min(most, 2 * m_blockCount)
                           : std::clamp(kFirstBlockBytes / m_recordLength, 1, most);
    count = std::min(count, m_numRecords - position + 1);
    m_block.resize(static_cast<size_t>(most) * m_recordLength);
    // Emptied before the read: if ReadFrom throws, the bytes it left in the buffer are not taken
    // for records.
    m_blockCount = 0;
    const nativeint at = static_cast<nativeint>(m_headerLength) +
                         static_cast<nativeint>(position - 1) * m_recordLength;
    const uint32_t got =
        m_io.ReadFrom(at, m_block.data(), static_cast<uint32_t>(count) * m_recordLength, false);
    m_blockFirst = position;
    // Only whole records count. If 250 bytes arrive for 100-byte records, the block holds 2, and
    // the third is asked for again when it is wanted.
    m_blockCount = static_cast<int32_t>(got / m_recordLength);
    if (m_blockCount == 0)
        KqThrowFileException("Unable to read record %d of \"%s\"; the file is shorter", kClassName,
                             GetFileName(), static_cast<int>(position), GetFileName());
    return m_block.data();
}

void CBFFile::GotoRecord(int32_t recordNumber, KqFileRecord *target)
{
    // A pass through the file finds the record in the block: a copy, after
    // the checks of the full path in a few comparisons (a record in the
    // block lies within the file, which has not changed since it was read).
    // The file's own records are known by their type's one description, as
    // in DataAppend.
    KqFileRecord *into = target != nullptr ? target : GetCurrentRecord();
    // A held block also means that no appends are waiting, so this path can leave out
    // WriteAppends. Without a block m_blockCount is 0 and the test fails.
    if (recordNumber >= m_blockFirst && recordNumber - m_blockFirst < m_blockCount &&
        into != nullptr && &typeid(*into) == &typeid(CBFRec)) {
        auto &record = static_cast<CBFRec &>(*into);
        if (record.ImageLength() == m_recordLength) {
            CBFRec::CopyImage(record.Image(),
                              m_block.data() +
                                  static_cast<size_t>(recordNumber - m_blockFirst) * m_recordLength,
                              m_recordLength);
            m_currentRecordNumber = recordNumber;
            return;
        }
    }
    CheckedGotoRecord(recordNumber, target);
}

void CBFFile::CheckedGotoRecord(int32_t recordNumber, KqFileRecord *target)
{
    KqWithCallpath("GotoRecord()", kClassName, [&] {
        // Waiting appends already count in m_numRecords but are not in the file, so they have to
        // be written before one of them can be read back.
        WriteAppends();
        if (recordNumber < 1 || recordNumber > m_numRecords)
            CheckPosition(recordNumber, m_numRecords);
        CBFRec &record = RecordOf(target != nullptr ? *target : *GetCurrentRecord());
        if (const uint8_t *bytes = BlockRecord(recordNumber)) {
            std::memcpy(record.Image(), bytes, m_recordLength);
        } else {
            SeekRecord(recordNumber);
            record.ReadRecord(m_io);
        }
        // Set last, so that a failed read leaves the old number standing. It moves even when the
        // bytes went into a caller's target and not into the current record.
        m_currentRecordNumber = recordNumber;
    });
}

void CBFFile::WriteAt(int32_t position, CBFRec &record)
{
    // Appends and rewrites in order find the file already at the record.
    const nativeint at = static_cast<nativeint>(m_headerLength) +
                         static_cast<nativeint>(position - 1) * m_recordLength;
    if (m_io.Tell64() != at)
        m_io.Seek64Absolute(at);
    // The length was matched by RecordOf in the calling method. Raising m_numRecords for a record
    // at the end is left to the caller.
    m_io.Write(record.Image(), m_recordLength);
}

int32_t CBFFile::DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage)
{
    return KqWithCallpath("DataModify()", kClassName, [&] {
        RecordsWriting();
        WriteAppends();
        ForgetBlock();
        CheckPosition(position, m_numRecords);
        // The layout is checked before the write, so a record of another length changes nothing in
        // the file. The old image is read ahead of the overwrite; record and oldImage have to be
        // two objects, or that read would replace the bytes about to be written.
        CBFRec &image = RecordOf(record);
        if (oldImage != nullptr) {
            CBFRec &old = RecordOf(*oldImage);
            SeekRecord(position);
            old.ReadRecord(m_io);
        }
        WriteAt(position, image);
        return position;
    });
}

void CBFFile::WriteAppends()
{
    if (m_appendCount == 0)
        return;
    // The block goes where its first record belongs, so that a block written
    // again after a refusal lands where it did before.
    const nativeint at = static_cast<nativeint>(m_headerLength) +
                         static_cast<nativeint>(m_numRecords - m_appendCount) * m_recordLength;
    // With 10 records of which 3 wait, the block starts right behind record 7.
    if (m_io.Tell64() != at)
        m_io.Seek64Absolute(at);
    m_io.Write(m_appends.data(), static_cast<uint32_t>(m_appendCount) * m_recordLength);
    // Cleared only after Write has returned. If it throws, the records go on waiting and can be
    // written by a later call.
    m_appendCount = 0;
}

int32_t CBFFile::DataAppend(KqFileRecord &record)
{
    // While appended records wait, the file is open for writing and holds
    // no block: the next is added to them after the check of its layout.
    // The file's own records are known by their type's one description (a
    // record it does not know so takes the full path, which asks again), so
    // that the test needs no call to compare names.
    RecordsWriting();
    if (m_appendCount > 0 && &typeid(record) == &typeid(CBFRec)) {
        auto &image = static_cast<CBFRec &>(record);
        const size_t at = static_cast<size_t>(m_appendCount) * m_recordLength;
        // A full block fails the size test and goes to CheckedDataAppend, which writes it out
        // before it takes the record.
        if (image.ImageLength() == m_recordLength && at + m_recordLength <= m_appends.size()) {
            CBFRec::CopyImage(m_appends.data() + at, image.Image(), m_recordLength);
            ++m_appendCount;
            // The record has its number at once, though its bytes reach the file later.
            // WriteAppends allows for this by subtracting m_appendCount.
            m_currentRecordNumber = ++m_numRecords;
            return m_numRecords;
        }
    }
    return CheckedDataAppend(record);
}

int32_t CBFFile::CheckedDataAppend(KqFileRecord &record)
{
    return KqWithCallpath("DataAppend()", kClassName, [&] {
        ForgetBlock();
        CBFRec &image = RecordOf(record);
        // A file that cannot take the record refuses it here, as a direct
        // write would.
        if (!m_io.GetIsOpen() || !(m_io.GetOpenFlags() & KQIO_WRITE)) {
            WriteAt(m_numRecords + 1, image);
        } else {
            const int32_t most = std::max(1, kBufferSize / m_recordLength);
            // If this write is refused, the new record has not been counted yet and the earlier
            // ones keep their places in the block.
            if (m_appendCount == most)
                WriteAppends();
            // The size depends only on the record length, so while records are waiting this call
            // changes nothing and leaves their bytes alone.
            m_appends.resize(static_cast<size_t>(most) * m_recordLength);
            CBFRec::CopyImage(m_appends.data() +
                                  static_cast<size_t>(m_appendCount) * m_recordLength,
                              image.Image(), m_recordLength);
            ++m_appendCount;
        }
        ++m_numRecords;
        m_currentRecordNumber = m_numRecords;
        return m_numRecords;
    });
}

void CBFFile::MoveRecords(nativeint from, bool moves, const std::function<void()> &change)
{
    // Records that move take more than one write: they are saved beside the
    // file first, so that a refused write or a crash part way puts them
    // back. What the window holds of a failed change is dropped, or a later
    // flush would write it after the failure was reported.
    KqTailJournal::Guard(m_io, from, moves, change, [this, moves] {
        ForgetBlock();
        // The journal wrote the window back before the change began: what
        // it holds now is the change's alone.
        if (moves) {
            // Only a failed move drops the window. Without a move it may still hold earlier
            // changes, which must not go with the failed one.
            try {
                m_io.DropChanges();
            } catch (KqException &) {
            }
        }
    });
}

int32_t CBFFile::DataInsert(int32_t position, KqFileRecord &record)
{
    return KqWithCallpath("DataInsert()", kClassName, [&] {
        RecordsWriting();
        WriteAppends();
        ForgetBlock();
        // m_numRecords + 1 is allowed and means behind the last record; count is then 0 and
        // nothing has to move.
        CheckPosition(position, m_numRecords + 1);
        CBFRec &image = RecordOf(record);
        // With 5 records of 10 bytes an insert at 3 moves (5 - 3 + 1) * 10 = 30 bytes from header
        // + 20 to header + 30, and the new record is written into the gap.
        nativeint from = static_cast<nativeint>(m_headerLength) +
                         static_cast<nativeint>(position - 1) * m_recordLength;
        nativeint count = static_cast<nativeint>(m_numRecords - position + 1) * m_recordLength;
        MoveRecords(from, count > 0, [&] {
            if (count > 0)
                KqIOInterface::CopyBlock(m_io, from + m_recordLength, from, count);
            WriteAt(position, image);
        });
        // Raised only after the change has succeeded, yet before GotoRecord, which would otherwise
        // refuse a record inserted at the end. GotoRecord then reads the new record back into the
        // current one.
        ++m_numRecords;
        GotoRecord(position, nullptr);
        return position;
    });
}

void CBFFile::DataDelete(int32_t position, KqFileRecord *oldImage)
{
    KqWithCallpath("DataDelete()", kClassName, [&] {
        RecordsWriting();
        WriteAppends();
        ForgetBlock();
        CheckPosition(position, m_numRecords);
        // The old record is read while it is still in its place; the move below copies its
        // successors over it.
        if (oldImage != nullptr) {
            CBFRec &old = RecordOf(*oldImage);
            SeekRecord(position);
            old.ReadRecord(m_io);
        }
        nativeint to = static_cast<nativeint>(m_headerLength) +
                       static_cast<nativeint>(position - 1) * m_recordLength;
        // Counts the bytes behind the deleted record: 5 records of 10 bytes and position 3 give
        // 20. Deleting the last record gives 0, and nothing is moved.
        nativeint count = static_cast<nativeint>(m_numRecords - position) * m_recordLength;
        MoveRecords(to, count > 0, [&] {
            if (count > 0)
                KqIOInterface::CopyBlock(m_io, to, to + m_recordLength, count);
            m_io.Truncate64(m_recordLength);
        });
        --m_numRecords;
        // If record 5 of 5 was current and one record goes, 4 becomes current; when no record is
        // left the number is 0.
        if (m_currentRecordNumber > m_numRecords)
            m_currentRecordNumber = m_numRecords;
    });
}

void CBFFile::Empty()
{
    KqWithCallpath("Empty()", kClassName, [&] {
        // Appended records still waiting go with the others, unwritten: a
        // block written first would lengthen the file beneath a cut by the
        // size it had before, and leave its first records behind.
        m_appendCount = 0;
        ForgetBlock();
        // Cut in place, to no byte at all: the open file keeps its locks.
        m_io.Truncate64(0);
        KqForgetAllRecords(*this, [&] {
            m_currentRecordNumber = 0;
            m_numRecords = 0;
        });
    });
}

// ---- Locks and streams -----------------------------------------------------------------

void CBFFile::Lock(int mode)
{
    KqWithCallpath("Lock()", kClassName, [&] {
        // Both blocks date from before the lock. The appends are handed to m_io and the read block
        // is dropped, so that records read under the lock come from the file again.
        WriteAppends();
        ForgetBlock();
        // Only the first lock has to look for changes made by others; while one is held, a further
        // lock is simply added. KqFile::Lock comes at the end, so the base does not hear of a lock
        // that was refused with an exception.
        const bool first = GetWriteLockCount() == 0 && GetSharedLockCount() == 0;
        if (first) {
            TakeFirstLock(
                [&] {
                    m_io.Lock(mode, 0, 0);
                    if (!FamilyUnchangedSinceWhole(mode))
                        KqRefuseWritesToUnnamedFile(m_io, mode, kClassName);
                    return true;
                },
                [&] { m_io.UnLock(mode, 0, 0); });
            TakeChangesOfOthers();
        } else {
            m_io.Lock(mode, 0, 0);
        }
        KqFile::Lock(mode);
    });
}

bool CBFFile::TryLock(int mode)
{
    return KqWithCallpath("TryLock()", kClassName, [&] {
        WriteAppends();
        ForgetBlock();
        const bool first = GetWriteLockCount() == 0 && GetSharedLockCount() == 0;
        bool locked = !first ? m_io.TryLock(mode, 0, 0)
                             : TakeFirstLock(
                                   [&] {
                                       if (!m_io.TryLock(mode, 0, 0))
                                           return false;
                                       if (!FamilyUnchangedSinceWhole(mode))
                                           KqRefuseWritesToUnnamedFile(m_io, mode, kClassName);
                                       return true;
                                   },
                                   [&] { m_io.UnLock(mode, 0, 0); });
        // After a refused try the records are not counted again and the base is not told of a
        // lock.
        if (locked && first)
            TakeChangesOfOthers();
        if (locked)
            KqFile::Lock(mode);
        return locked;
    });
}

int32_t CBFFile::CountRecords()
{
    // An incomplete record at the end is not counted: with a 32-byte header and 100-byte records,
    // a file of 350 bytes gives 318 / 100 = 3.
    nativeint size = m_io.GetFileSize64();
    // A file shorter than its header holds no record.
    nativeint count = size > m_headerLength ? (size - m_headerLength) / m_recordLength : 0;
    return KqIOInterface::GetLongRepresentationOfNativeint(count);
}

void CBFFile::TakeChangesOfOthers()
{
    if (!m_io.GetIsOpen())
        return;
    // Until the lock was granted another process may have added, removed,
    // changed or sorted records: they are counted again, and what this
    // object loaded of them goes, so that what is read under the lock is
    // the file as it is.
    m_io.Flush();
    // If the file has not moved since its state was noted, the count and the loaded records still
    // hold and stay as they are.
    if (!m_seen.Moved(m_io, GetFileName()))
        return;
    m_numRecords = CountRecords();
    // A current record that is no longer there becomes 0, for none, and not the last one as after
    // DataDelete.
    if (m_currentRecordNumber > m_numRecords)
        m_currentRecordNumber = 0;
    RecordsChangedElsewhere(m_numRecords);
}

bool CBFFile::Unlock(int mode)
{
    return KqWithCallpath("Unlock()", kClassName, [&] {
        // Waiting records have to leave the block before the lock goes. Written later, they could
        // land on records that another process had appended in the meantime.
        WriteAppends();
        ForgetBlock();
        // This object's own writes are noted, so that its next first lock does not take them for
        // changes made by another process.
        if (KqWriteBeforeLastWriteUnlock(m_io, *this, mode))
            m_seen.Note(m_io, GetFileName());
        return KqReleaseSlotFileLock(m_io, *this, mode, kClassName);
    });
}

void CBFFile::Read(KqInputStreamInterface &) { KqRefuseStreaming("Read()", kClassName); }

void CBFFile::Write(KqOutputStreamInterface &) { KqRefuseStreaming("Write()", kClassName); }

KqFileType &CBFFile::GetFileType() { return CBFFileType::GetInstance(); }
