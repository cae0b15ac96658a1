#include "kq/clustered/PADFileBase.h"

#include "kq/clustered/KqPrimaryIndex.h"
#include "kq/clustered/PADRecord.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqBlobFieldMap.h"
#include "kq/file/KqBlobFile.h"

#include <algorithm>
#include <vector>

namespace {
constexpr const char *kClassName = "PADFileBase";
constexpr int kIniFlags = KQIO_READ_SHARED;
} // namespace

KqPIndexLock::KqPIndexLock(KqPrimaryIndex &index) : m_index(&index) { index.BeginUpdates(); }

KqPIndexLock::~KqPIndexLock()
{
    try {
        Release();
    } catch (...) {
    }
}

void KqPIndexLock::Release()
{
    KqPrimaryIndex *index = m_index;
    m_index = nullptr;
    if (index != nullptr)
        index->CommitUpdates();
}

PADFileBase::PADFileBase() = default;

PADFileBase::~PADFileBase() { m_indexLock.reset(); }

void PADFileBase::ReleaseIndexLock()
{
    std::unique_ptr<KqPIndexLock> lock = std::move(m_indexLock);
    if (lock != nullptr)
        lock->Release();
}

// ---- Records ------------------------------------------------------------------------------

PADRecord &PADFileBase::AsPad(KqFileRecord &record)
{
    auto *pad = dynamic_cast<PADRecord *>(&record);
    if (pad == nullptr)
        KqThrowException("Passed-in file record is not a PAD record", kClassName);
    // A record of another layout would carry its neighbour's bytes.
    if (static_cast<int32_t>(pad->GetRecordLength()) != GetRecordLength())
        KqThrowFileException("Record of %d bytes does not have the %d-byte layout of \"%s\"",
                             kClassName, GetFileName(), static_cast<int>(pad->GetRecordLength()),
                             static_cast<int>(GetRecordLength()), GetFileName());
    return *pad;
}

void PADFileBase::CheckWritable()
{
    if (!GetIsWritable())
        KqThrowFileException("File \"%s\" is open for reading only", kClassName, GetFileName(),
                             GetFileName());
}

KqFileRecord &PADFileBase::OldImage(KqFileRecord *oldImage)
{
    return AsPad(oldImage != nullptr ? *oldImage : *GetScratchRecord());
}

KqFileRecord *PADFileBase::GetNewRecord()
{
    return KqWithCallpath("GetNewRecord()", kClassName, [&] {
        auto record = std::make_unique<PADRecord>(GetFields(), GetBlobFile());
        // Records of older files carry extra bytes after the bitmap.
        record->AddUselessBytes(GetRecordLength() -
                                static_cast<int32_t>(record->GetRecordLength()));
        return record.release();
    });
}

bool PADFileBase::RecordsNameMemos()
{
    return KqWithCallpath("RecordsNameMemos()", kClassName, [&] {
        const int32_t count = GetNumRecords();
        if (count == 0)
            return false;
        KqBlobFieldMap map;
        map.RebindMap(GetFields());
        PADRecord record(GetFields(), nullptr);
        record.AddUselessBytes(GetRecordLength() - static_cast<int32_t>(record.GetRecordLength()));
        KqPrimaryIndex &index = GetPrimaryIndex();
        for (int32_t n = 1; n <= count; ++n) {
            index.GetRecord(n, record);
            map.SetBlobIDs(record);
            for (int32_t number : map.GetBlobNumbers()) {
                if (number >= 1)
                    return true;
            }
        }
        return false;
    });
}

void PADFileBase::GotoRecord(int32_t recordNumber, KqFileRecord *target)
{
    KqWithCallpath("GotoRecord()", kClassName, [&] {
        KqFileRecord &into = AsPad(target != nullptr ? *target : *GetCurrentRecord());
        GetPrimaryIndex().GetRecord(recordNumber, into);
        m_currentRecordNumber = recordNumber;
    });
}

int32_t PADFileBase::GotoRecordByPrimaryKeys(KqFileRecord &key, KqFileRecord *target)
{
    return KqWithCallpath("GotoRecordByPrimaryKeys()", kClassName, [&] {
        KqFileRecord &into = AsPad(target != nullptr ? *target : *GetCurrentRecord());
        m_currentRecordNumber = GetPrimaryIndex().GetRecord(AsPad(key), into);
        return m_currentRecordNumber;
    });
}

// Takes back the references a record's blobs were given for a change that
// failed; the blobs keep their areas until the table is written.
static void DropBlobReferences(KqBlobFile *blobs, KqFileRecord &record)
{
    if (blobs == nullptr)
        return;
    try {
        record.DecrementBlobReferences();
    } catch (...) {
    }
}

// Writes and counts a record's blobs, and the store's table that holds
// them, before the record goes in: the leaves may reach the disk before the
// change ends, and no record on disk may name a blob the table lacks.
static void CountBlobsFirst(KqBlobFile *blobs, KqFileRecord &record)
{
    if (blobs == nullptr)
        return;
    record.CheckMemosBelongTo(blobs);
    record.IncrementBlobReferences();
    try {
        blobs->WriteDescriptors(false);
    } catch (...) {
        DropBlobReferences(blobs, record);
        throw;
    }
}

int32_t PADFileBase::InsertWithBlobs(KqFileRecord &record)
{
    KqPrimaryIndex &index = GetPrimaryIndex();
    CountBlobsFirst(GetBlobFile(), record);
    try {
        return index.Insert(record, 0);
    } catch (...) {
        DropBlobReferences(GetBlobFile(), record);
        throw;
    }
}

int32_t PADFileBase::DataAdd(KqFileRecord &record)
{
    return KqWithCallpath("DataAdd()", kClassName, [&] {
        CheckWritable();
        RecordsWriting();
        return InsertWithBlobs(AsPad(record));
    });
}

int32_t PADFileBase::DataAppend(KqFileRecord &record)
{
    return KqWithCallpath("DataAppend()", kClassName, [&] {
        CheckWritable();
        RecordsWriting();
        return InsertWithBlobs(AsPad(record));
    });
}

int32_t PADFileBase::DataInsert(int32_t, KqFileRecord &record)
{
    // The key, not the position asked for, places the record.
    return KqWithCallpath("DataInsert()", kClassName, [&] {
        CheckWritable();
        RecordsWriting();
        return InsertWithBlobs(AsPad(record));
    });
}

void PADFileBase::DataDelete(int32_t position, KqFileRecord *oldImage)
{
    KqWithCallpath("DataDelete()", kClassName, [&] {
        CheckWritable();
        RecordsWriting();
        KqFileRecord &old = OldImage(oldImage);
        KqPrimaryIndex &index = GetPrimaryIndex();
        index.Delete(position, &old);
        if (GetBlobFile() != nullptr) {
            try {
                old.DecrementBlobReferences();
            } catch (...) {
                try {
                    index.Insert(old, position);
                } catch (...) {
                }
                throw;
            }
        }
    });
}

int32_t PADFileBase::DataRemove(KqFileRecord &key, KqFileRecord *oldImage)
{
    return KqWithCallpath("DataRemove()", kClassName, [&] {
        CheckWritable();
        RecordsWriting();
        KqFileRecord &old = AsPad(oldImage != nullptr ? *oldImage : *GetCurrentRecord());
        KqPrimaryIndex &index = GetPrimaryIndex();
        int32_t result = index.Delete(AsPad(key), &old);
        if (GetBlobFile() != nullptr) {
            try {
                old.DecrementBlobReferences();
            } catch (...) {
                try {
                    index.Insert(old, 0);
                } catch (...) {
                }
                throw;
            }
        }
        return result;
    });
}

// Refuses an image read from the file whose memos the store does not hold:
// their references could not be let go.
static void CheckMemosHeld(KqBlobFile *blobs, KqFileRecord &record)
{
    if (blobs == nullptr)
        return;
    std::vector<int32_t> numbers;
    record.AddMemoNumbersTo(numbers);
    for (int32_t number : numbers)
        blobs->CheckHeld(number);
}

// Replaces old by record in the index: the delete is done, record goes in,
// and the blob counts move from old to record; each failure puts old back.
template <class Remove>
static int32_t ReplaceRecord(KqPrimaryIndex &index, KqBlobFile *blobs, KqFileRecord &record,
                             KqFileRecord &old, Remove &&remove)
{
    // The new image's blobs are written and counted before it goes in, the
    // old image's let go only once it is out, and known to be held before
    // the new one goes in.
    CountBlobsFirst(blobs, record);
    try {
        remove();
    } catch (...) {
        DropBlobReferences(blobs, record);
        throw;
    }
    try {
        CheckMemosHeld(blobs, old);
    } catch (...) {
        try {
            index.Insert(old, 0);
        } catch (...) {
        }
        DropBlobReferences(blobs, record);
        throw;
    }
    int32_t position;
    try {
        position = index.Insert(record, 0);
    } catch (...) {
        try {
            index.Insert(old, 0);
        } catch (...) {
        }
        DropBlobReferences(blobs, record);
        throw;
    }
    if (blobs != nullptr)
        old.DecrementBlobReferences();
    return position;
}

int32_t PADFileBase::DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage)
{
    return KqWithCallpath("DataModify()", kClassName, [&] {
        CheckWritable();
        RecordsWriting();
        PADRecord &image = AsPad(record);
        KqFileRecord &old = OldImage(oldImage);
        KqPrimaryIndex &index = GetPrimaryIndex();
        return ReplaceRecord(index, GetBlobFile(), image, old,
                             [&] { index.Delete(position, &old); });
    });
}

int32_t PADFileBase::DataUpdate(KqFileRecord &record, KqFileRecord *oldImage)
{
    return KqWithCallpath("DataUpdate()", kClassName, [&] {
        CheckWritable();
        RecordsWriting();
        PADRecord &image = AsPad(record);
        KqFileRecord &old = OldImage(oldImage);
        KqPrimaryIndex &index = GetPrimaryIndex();
        return ReplaceRecord(index, GetBlobFile(), image, old, [&] { index.Delete(image, &old); });
    });
}

// ---- Transactions and locks ------------------------------------------------------------------

KqTransactionOld *PADFileBase::BeginTransaction(bool lock)
{
    return KqWithCallpath("BeginTransaction()", kClassName, [&] {
        KqTransactionOld *transaction = KqFile::BeginTransaction(lock);
        ReleaseIndexLock();
        m_indexLock = std::make_unique<KqPIndexLock>(GetPrimaryIndex());
        return transaction;
    });
}

void PADFileBase::RegisterTransaction(KqTransaction *transaction)
{
    KqWithCallpath("RegisterTransaction()", kClassName, [&] {
        KqFile::RegisterTransaction(transaction);
        ReleaseIndexLock();
        m_indexLock = std::make_unique<KqPIndexLock>(GetPrimaryIndex());
    });
}

void PADFileBase::EndTransaction(KqTransaction *transaction)
{
    KqWithCallpath("EndTransaction()", kClassName, [&] {
        KqFile::EndTransaction(transaction);
        ReleaseIndexLock();
        Flush();
    });
}

void PADFileBase::Lock(int) {}
bool PADFileBase::TryLock(int) { return true; }
bool PADFileBase::Unlock(int) { return true; }

// ---- Opening, creating and copying -----------------------------------------------------------

void PADFileBase::Open(const char *name, int openFlags, const char *password,
                       const char *alternateStructure, KqIniFile *ini)
{
    KqWithCallpath("Open()", kClassName, [&] {
        StorePassword(password);
        OpenSetup(name, openFlags, alternateStructure, ini);
        try {
            KqPointerVector<KqField> &fields = GetFields();
            if (std::any_of(fields.begin(), fields.end(),
                            [](KqField *field) { return field->GetType() == 'B'; }))
                OpenBlobFile(GetFileName(), openFlags);
            SetRecordLength(DerivedOpen(GetPrimaryKeyFields(), GetFileName(), openFlags));
            m_currentRecordNumber = 0;
            OpenFinish();
        } catch (...) {
            try {
                Close();
            } catch (...) {
            }
            throw;
        }
    });
}

void PADFileBase::Close()
{
    KqWithCallpath("Close()", kClassName, [&] {
        // The blob store's table is written first, where a refusal reaches
        // the caller: the base lets the store go in its destructor, which
        // cannot report. The file then stays open, and closing it again
        // tries again. (A transaction writes the table when it ends.) The
        // blobs the records let go are freed only once the records are
        // written.
        if (GetBlobFile() != nullptr && !GetIsInTransaction()) {
            GetBlobFile()->WriteDescriptors(false);
            Flush();
            GetBlobFile()->Close();
        }
        // The transaction, if any, ends while the index is still there.
        KqFile::Close();
        m_indexLock.reset();
        DerivedClose();
        m_currentRecordNumber = 0;
    });
}

void PADFileBase::PackFields(KqPointerVector<KqField> &fields)
{
    KqWithCallpath("PackFields()", kClassName, [&] {
        int32_t offset = 0;
        for (KqField *field : fields) {
            int32_t width = PADRecord::FieldWidth(field->GetType(), field->GetLength());
            if (width == 0)
                KqThrowException("Unknown field type '%c'", kClassName, field->GetType());
            if (offset + width > kMaxRecordLength)
                KqThrowException("The record would be longer than %d bytes", kClassName,
                                 kMaxRecordLength);
            if (field->GetType() != 'A' && field->GetType() != 'Y')
                field->SetLength(static_cast<int16_t>(width));
            field->SetByteOffset(static_cast<int16_t>(offset));
            offset += width;
        }
    });
}

void PADFileBase::Create(const char *name, KqPointerVector<KqField> &fields,
                         uint16_t primaryKeyFields, bool buildIndexes)
{
    KqWithCallpath("Create()", kClassName, [&] {
        KqString structure = CompanionName(name, kStructureExtension);
        KqString data = CompanionName(name, GetFileTypeExtension());
        KqString index = CompanionName(name, kIndexExtension);
        // Every name is tested before anything is written: Create never
        // replaces a file that is there.
        if (KqIOInterface::Exists(structure))
            KqThrowFileException("Header file \"%s\" already exists", kClassName, structure,
                                 structure.GetCString());
        for (const KqString *taken : {&data, &index})
            if (KqIOInterface::Exists(*taken))
                KqThrowFileException("Data file \"%s\" already exists", kClassName, *taken,
                                     taken->GetCString());
        KqString keptName(GetFileName());
        KqString keptTitle(GetTitle());
        uint16_t keptKey = GetPrimaryKeyFields();
        auto restore = [&] {
            SetFileName(keptName);
            SetTitle(keptTitle);
            SetPrimaryKeyFields(keptKey);
        };
        try {
            SetFileName(data);
            SetPrimaryKeyFields(primaryKeyFields);
            KqFileName title(data);
            SetTitle(title.GetFileName());
            if (buildIndexes)
                BuildEmptyIndexes(data);
            {
                KqIniFile ini(structure, true, true, kIniFlags);
                WriteStructureKeys(ini, &fields);
                ini.Write(true, kIniFlags);
            }
            DerivedCreateEmpty(primaryKeyFields, data, fields);
        } catch (...) {
            restore();
            for (const KqString *written : {&structure, &data, &index}) {
                try {
                    KqIOInterface::Delete(*written);
                } catch (...) {
                }
            }
            throw;
        }
        restore();
    });
}

void PADFileBase::Copy(const char *target, const char *source, int32_t, bool structure, bool data)
{
    // The records' blob numbers mean nothing without their store, and the
    // primary index nothing without its records: all go together.
    KqWithCallpath("Copy()", kClassName,
                   [&] { CopyFamily(target, source, structure, data, false, kIndexExtension); });
}
