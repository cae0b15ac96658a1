/*
 * Keeps table records in leaf blocks in key order and finds them through a B+ tree built over the
 * leaf store. Opening sets up the store, then attaches, creates or rebuilds the tree, and notes
 * the open flags last; closing drops the tree before the store and clears the flags, which double
 * as the sign that a file is open. Bulk loading and packing both insert odd-numbered records
 * before even ones. Packing writes new files beside the old, closes, swaps them in by renaming,
 * reopens, and then frees the blobs that no record names.
 */
#include "kq/clustered/PADFileClustered.h"

#include "kq/clustered/KqBTreeIndex.h"
#include "kq/clustered/PADClusteredProvider.h"
#include "kq/clustered/PADRecord.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqNotImplementedError.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/core/KqSubProgress.h"
#include "kq/file/KqBlobDescriptor.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFieldType.h"
#include "kq/file/KqFileCanceledException.h"
#include "kq/index/KqRecordKey.h"
#include "kq/index/KqTransactionOld.h"

#include <memory>
#include <algorithm>
#include <vector>

namespace {
constexpr const char *kClassName = "PADFileClustered";
constexpr int kIniFlags = KQIO_READ_SHARED;
constexpr int kNewFileFlags = KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE;
// Counts the records of one pass, not record numbers. As each pass steps by two, progress is
// polled once per 1000 record numbers.
constexpr int32_t kPollEvery = 500;

std::function<void(int)> &PackStepHook()
{
    // Being static, the hook is shared by every file object in the process and stays set until
    // another call replaces it.
    static std::function<void(int)> hook;
    return hook;
}

// Does nothing while no hook is set. An exception from the hook passes through to PackData, whose
// handler then cleans up as for a real failure.
void PackStep(int step)
{
    if (PackStepHook())
        PackStepHook()(step);
}
} // namespace

void PADFileClustered::SetPackStepHook(std::function<void(int)> hook)
{
    PackStepHook() = std::move(hook);
}

PADFileClustered::PADFileClustered(const char *name, int openFlags)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        // Without a name the object stays closed: the open flags keep their initial 0, and no file
        // is touched.
        if (name == nullptr || *name == '\0')
            return;
        KqString structure = CompanionName(name, kStructureExtension);
        if (!KqIOInterface::Exists(structure))
            KqThrowFileException(".KQS file \"%s\" not found", "KqFile", structure,
                                 structure.GetCString());
        KqIniFile ini(structure, true, false, kIniFlags);
        Open(name, openFlags, nullptr, nullptr, &ini);
    });
}

PADFileClustered::~PADFileClustered()
{
    // The base destructor cannot reach this file's index and leaf store.
    try {
        // Nonzero flags mean the file was opened and not yet closed, so an explicit Close
        // beforehand makes this a no-op.
        if (m_openFlags != 0)
            Close();
    } catch (...) {
        // Records that could not be written may still name blobs the
        // records let go: none is freed.
        try {
            if (GetBlobFile() != nullptr)
                GetBlobFile()->CloseKeepingAbandoned();
        } catch (...) {
        }
    }
    // The index was built over the store and must go first. Left to the compiler, members die in
    // reverse order of declaration, which would destroy the store before the index.
    m_index.reset();
    m_store.reset();
}

// Turns a count into field numbers, since the key is made of the leading fields: 3 gives 0, 1, 2.
// A count of 0 is refused, as the records could not be ordered without a key.
KqVector<uint16_t> PADFileClustered::KeyFields(uint16_t primaryKeyFields)
{
    if (primaryKeyFields == 0)
        KqThrowException("PAD Files currently require primary indexes", kClassName);
    KqVector<uint16_t> keyFields;
    for (uint16_t i = 0; i < primaryKeyFields; ++i)
        keyFields.push_back(i);
    return keyFields;
}

void PADFileClustered::DerivedCreateEmpty(uint16_t primaryKeyFields, const char *name,
                                          KqPointerVector<KqField> &fields)
{
    KqWithCallpath("DerivedCreateEmpty()", kClassName, [&] {
        KqVector<uint16_t> keyFields = KeyFields(primaryKeyFields);
        if (primaryKeyFields > fields.size())
            KqThrowException("The primary key has %d fields, but the file only %d", kClassName,
                             static_cast<int>(primaryKeyFields), static_cast<int>(fields.size()));
        // Serves only to describe the layout, so it needs no blob store.
        PADRecord record(fields, nullptr);
        // A layout the leaves or the tree cannot hold is refused before a
        // file is made.
        int32_t length = static_cast<int32_t>(record.GetRecordLength());
        // A leaf must have room for at least two records besides 8 bytes. With leaves of 8192
        // bytes, a length of 4092 gives 8184 / 8184 = 1 and passes, while 4093 gives 8184 / 8186 =
        // 0 and is refused.
        if ((kLeafLength - 8) / (2 * length) < 1)
            KqThrowException("Records of %d bytes do not fit leaves of %d bytes", kClassName,
                             static_cast<int>(length), static_cast<int>(kLeafLength));
        // The key is extracted from the empty record just to measure its comparable form, which is
        // the length the index limit applies to.
        std::unique_ptr<KqRecordKey> key(KqRecordKey::Extract(record, keyFields));
        if (key->GetComparableKeyLength() > PADClusteredProvider::kMaxKeyLength)
            KqThrowException("Keys of %d bytes are longer than the %d bytes an index holds",
                             kClassName, static_cast<int>(key->GetComparableKeyLength()),
                             static_cast<int>(PADClusteredProvider::kMaxKeyLength));
        // Both objects live only to the end of this block. The index is declared second, so it is
        // destroyed while the store it works on still exists.
        PADClusteredProvider store(name, kNewFileFlags, keyFields, record, kLeafLength);
        KqBTreeIndex index(0, store, CompanionName(name, kIndexExtension), KqGlobalNullProgress);
    });
}

// Builds the store and then the index over it, and returns the record length the store reports. On
// failure whatever was built is dropped again, so the object is left closed and not half open.
int32_t PADFileClustered::DerivedOpen(uint16_t primaryKeyFields, const char *name, int openFlags)
{
    return KqWithCallpath("DerivedOpen()", kClassName, [&] {
        try {
            KqVector<uint16_t> keyFields = KeyFields(primaryKeyFields);
            if (primaryKeyFields > GetNumFields())
                KqThrowFileException("Structure of \"%s\" names a key of %d fields", kClassName,
                                     name, name, static_cast<int>(primaryKeyFields));
            PADRecord record(GetFields(), GetBlobFile());
            m_store = std::make_unique<PADClusteredProvider>(name, openFlags, keyFields, record,
                                                             kLeafLength);
            KqString indexName = CompanionName(name, kIndexExtension);
            // Three cases: a file being created gets a new, empty index; an existing index file is
            // attached; a missing one is rebuilt from the leaves. The create flag is tested first,
            // so an index file already under that name is not attached then.
            if (openFlags & KQIO_CREATE) {
                m_index =
                    std::make_unique<KqBTreeIndex>(0, *m_store, indexName, KqGlobalNullProgress);
            } else if (KqIOInterface::Exists(indexName)) {
                m_index = std::make_unique<KqBTreeIndex>(*m_store, indexName);
            } else {
                try {
                    // The store must be able to supply what a rebuild needs before an index file
                    // is started. Its own error is replaced by one that names the missing index.
                    m_store->MakeReady();
                } catch (KqException &) {
                    KqThrowException("The index file, \"%s\", does not exist and not enough "
                                     "information exists in the data file to regenerate it",
                                     kClassName, indexName.GetCString());
                }
                m_index =
                    std::make_unique<KqBTreeIndex>(1, *m_store, indexName, KqGlobalNullProgress);
            }
            // Set only once store and index both exist, because other methods take nonzero flags
            // to mean that both can be used.
            m_openFlags = openFlags;
            return m_store->GetRecordLength();
        } catch (...) {
            // A second failure while cleaning up is swallowed, so that the caller sees the error
            // that stopped the opening.
            try {
                DerivedClose();
            } catch (...) {
            }
            throw;
        }
    });
}

void PADFileClustered::DerivedClose()
{
    KqWithCallpath("DerivedClose()", kClassName, [&] {
        // Index before store, for the same reason as in the destructor. Resetting empty pointers
        // is harmless, so this also serves a half-finished DerivedOpen.
        m_index.reset();
        m_store.reset();
        m_openFlags = 0;
    });
}

KqPrimaryIndex &PADFileClustered::GetPrimaryIndex()
{
    if (m_index == nullptr)
        KqThrowException("The file is not open", kClassName);
    return *m_index;
}

int32_t PADFileClustered::GetNumRecords()
{
    return KqWithCallpath("GetNumRecords()", kClassName, [&] {
        // A closed file counts as empty instead of raising an error, unlike GetPrimaryIndex.
        return m_index != nullptr ? m_index->CalculateNumberOfRecords() : 0;
    });
}

void PADFileClustered::Flush()
{
    KqWithCallpath("Flush()", kClassName, [&] {
        // The leaves must be written before the blob store is told so below. In the other order, a
        // memo's area could be reused while a line on disk still named it.
        if (m_store != nullptr)
            m_store->Flush();
        // Every line that let a memo go is on disk now: the next table may
        // give those memos up and their areas serve new ones, so that a
        // writer that flushes, or ends transactions, does not grow the
        // store by every memo it replaces.
        if (GetBlobFile() != nullptr)
            GetBlobFile()->RecordsWritten();
    });
}

void PADFileClustered::RebuildPrimaryIndex(KqProgressInterface &progress)
{
    // Going through GetPrimaryIndex gives the check for a closed file. The cast holds because
    // m_index, which it returns, is a KqBTreeIndex.
    KqWithCallpath("RebuildPrimaryIndex()", kClassName,
                   [&] { static_cast<KqBTreeIndex &>(GetPrimaryIndex()).Rebuild(progress); });
}

// Estimates the share of the data file that full leaves would need, reckoning 2 * degree records
// to a leaf plus one leaf more. With degree 20, 400 records need 400 / 40 + 1 = 11 leaves, or
// 90112 bytes; in a file of 180224 bytes that gives 0.5.
double PADFileClustered::GetFractionUsed()
{
    return KqWithCallpath("GetFractionUsed()", kClassName, [&] {
        if (m_openFlags == 0 || m_store == nullptr)
            KqThrowException("Cannot retrieve fraction used without a file", kClassName);
        int32_t records = GetNumRecords();
        double size = KqIOInterface::GetFileSize(GetFileName());
        return (records / (2 * m_store->GetLeafDegree()) + 1) *
               static_cast<double>(m_store->GetLeafLength()) / size;
    });
}

void PADFileClustered::Read(KqInputStreamInterface &)
{
    KqWithCallpath("Read()", kClassName, [] {
        KqThrowNotImplementedError("PADFileClustered is not streamable", kClassName);
    });
}

void PADFileClustered::Write(KqOutputStreamInterface &)
{
    KqWithCallpath("Write()", kClassName, [] {
        KqThrowNotImplementedError("PADFileClustered is not streamable", kClassName);
    });
}

KqFileType &PADFileClustered::GetFileType() { return PADFileClusteredType::GetInstance(); }

bool PADFileClustered::ReadsTheNamedDataFile()
{
    // A closed file answers true, since it has no store that could be reading a different file.
    return m_store == nullptr || m_store->IsStillNamed();
}

// ---- Copying from another file ---------------------------------------------------------

void PADFileClustered::CreateFrom(const char *newName, KqFile &source,
                                  KqProgressInterface &progress, KqPointerVector<KqField> *fields)
{
    KqWithCallpath("CreateFrom()", "KqFile", [&] {
        // Read as the base's CreateFrom reads it, under its read lock.
        ReadLocked(source, [&] {
            CreateAndOpenFrom(newName, source, fields);
            int32_t count = source.GetNumRecords();
            progress.SetMinimum(1);
            progress.SetMaximum(count);
            progress.SetPosition(1);
            KqSetProgressCaption(progress, 64, "Copying %d records...", count);
            KqSetProgressDetail(progress, 64, "%s --> %s", source.GetTableName(), newName);
            // Indexing stays off during the load. It is turned on again only after the transaction
            // has ended, and VerifyIndexExists comes last, when the records are all in.
            SetIndexingState(false);
            KqTransactionOld *transaction = BeginTransaction(true);
            KqFileRecord *target = GetCurrentRecord();
            try {
                // Odd records first, then even ones, so that the tree fills by
                // splitting across the whole key range.
                for (int32_t pass = 0; pass < 2; ++pass) {
                    // With 5 records the order is 1, 3, 5, then 2, 4. An empty source skips both
                    // passes.
                    for (int32_t i = 1 + pass; i <= count; i += 2) {
                        source.GotoRecord(i, nullptr);
                        target->LoadFieldsFrom(*source.GetCurrentRecord());
                        AppendRecord(transaction, target);
                        // Also true for record 1, as 1 / 2 is 0, so a cancel is noticed right
                        // after the first append and next at record 1001.
                        if ((i / 2) % kPollEvery == 0) {
                            if (!progress.GetContinue())
                                ThrowKqFileCanceledException(
                                    "Copying from \"%s\" to \"%s\" canceled by user", "KqFile",
                                    source.GetTableName(), newName);
                            // The position is the number of records copied over both passes. Of
                            // 2000 records, number 1001 in the first pass gives 501, and number
                            // 1000 in the second gives 500 + 1000 = 1500.
                            progress.SetPosition(pass == 0 ? (i + 1) / 2 : i / 2 + (count + 1) / 2);
                        }
                    }
                }
            } catch (...) {
                // What was copied so far stays.
                try {
                    EndTransaction(transaction);
                    SetIndexingState(true);
                } catch (...) {
                }
                // Passes on the first error or the cancellation; a failure while ending the
                // transaction above does not replace it.
                throw;
            }
            EndTransaction(transaction);
            SetIndexingState(true);
            VerifyIndexExists(true, progress, kIndexVersion);
        });
    });
}

// ---- Packing ------------------------------------------------------------------------------

void PADFileClustered::CopyIntoIndex(KqFile &source, KqFileRecord &sourceRecord,
                                     KqBTreeIndex &index, PADRecord &record,
                                     KqProgressInterface &progress)
{
    KqWithCallpath("CopyIntoIndex()", kClassName, [&] {
        ReadLocked(source, [&] {
            int32_t count = source.GetNumRecords();
            progress.SetMinimum(1);
            progress.SetMaximum(count);
            // A record of this file's own layout is copied as it stands, so
            // that its blob numbers stay those the blob store counts.
            bool sameLayout = sourceRecord.GetRecordLength() == record.GetRecordLength() &&
                              dynamic_cast<PADRecord *>(&sourceRecord) != nullptr;
            // One buffer, sized for a single record, is reused for each raw copy.
            std::vector<char> bytes(record.GetRecordLength());
            for (int32_t pass = 0; pass < 2; ++pass) {
                for (int32_t i = 1 + pass; i <= count; i += 2) {
                    source.GotoRecord(i, &sourceRecord);
                    if (sameLayout) {
                        sourceRecord.GetRecordData(bytes.data());
                        record.SetRecordData(bytes.data());
                    } else {
                        record.LoadFieldsFrom(sourceRecord);
                    }
                    // Inserts directly into the given index, not through the file's own record
                    // methods, so blob reference counts change only where the next step does it.
                    index.Insert(record, 0);
                    // Raw copies stand in for the old records once the packed file replaces them,
                    // so counting them again would leave blobs with references nobody gives up.
                    // Records loaded field by field are counted here.
                    if (!sameLayout && GetBlobFile() != nullptr)
                        record.IncrementBlobReferences();
                    if ((i / 2) % kPollEvery == 0) {
                        if (!progress.GetContinue())
                            ThrowKqFileCanceledException("File packing cancelled by user.",
                                                         kClassName);
                        progress.SetPosition(pass == 0 ? (i + 1) / 2 : i / 2 + (count + 1) / 2);
                    }
                }
            }
        });
    });
}

void PADFileClustered::SetTemporaryNames(KqString &indexName, KqString &dataName)
{
    KqWithCallpath("SetTemporaryNames()", kClassName, [&] {
        // The packed files are written beside the data file, so that they
        // are renamed into place on the same file system.
        KqFileName location(GetFileName());
        KqString temporary;
        KqIOInterface::GetTempFileName(temporary, location.GetLocation(), nullptr);
        // The temporary name serves only as a common stem for the two names below, so nothing is
        // kept under the bare name itself.
        KqIOInterface::Delete(temporary);
        dataName = CompanionName(temporary, kExtension);
        indexName = CompanionName(temporary, kIndexExtension);
    });
}

// Marks each blob number that a record names, then frees the descriptors in use that stayed
// unmarked. With 4 descriptors and records naming 1 and 3, numbers 2 and 4 are freed if they are
// in use. It relies on reading all records, so it must run on an open, complete file.
void PADFileClustered::SweepBlobs(KqProgressInterface &progress)
{
    KqBlobFile *blobs = GetBlobFile();
    if (blobs == nullptr || blobs->GetNumDescriptors() == 0)
        return;
    int32_t descriptors = blobs->GetNumDescriptors();
    // Blob numbers start at 1, so the extra slot lets a number index the vector directly; slot 0
    // stays unused.
    std::vector<bool> used(static_cast<size_t>(descriptors) + 1, false);
    std::unique_ptr<KqFileRecord> record(GetNewRecord());
    int32_t count = GetNumRecords();
    for (int32_t i = 1; i <= count; ++i) {
        GotoRecord(i, record.get());
        for (uint16_t f = 0; f < GetNumFields(); ++f) {
            if (FieldGetInfo(f).GetType() != 'B')
                continue;
            int32_t number = record->GetBLOBIndex(f);
            // Numbers outside the store's range would index past the vector, so they mark nothing.
            if (number >= 1 && number <= descriptors)
                used[static_cast<size_t>(number)] = true;
        }
        progress.Increment(1);
    }
    // Only descriptors in use are freed: a free one is already on its list.
    // They are freed together, so that a pack that gives up many memos
    // walks the store's lists once, not once for each.
    std::vector<int32_t> unnamed;
    for (int32_t n = 1; n <= descriptors; ++n) {
        if (!used[static_cast<size_t>(n)] && blobs->GetDescriptor(n).GetIsInUse())
            unnamed.push_back(n);
    }
    if (!unnamed.empty()) {
        blobs->FreeDescriptors(unnamed);
        progress.Increment(static_cast<int32_t>(unnamed.size()));
    }
    blobs->WriteDescriptors();
}

void PADFileClustered::PackData() { PackData(KqGlobalNullProgress); }

void PADFileClustered::PackData(KqProgressInterface &progress)
{
    KqWithCallpath("PackData()", kClassName, [&] {
        if (m_openFlags == 0)
            KqThrowException("PackData() can only be called on an open file", kClassName);
        // The key fields, names, flags and version are gathered while the file is still open,
        // since they describe the new files or are needed to reopen after Close.
        KqVector<uint16_t> keyFields = KeyFields(GetPrimaryKeyFields());
        // The scratch record receives the copies while the current record reads the source. They
        // must be different objects, or reading and writing would share one buffer.
        auto &record = static_cast<PADRecord &>(*GetScratchRecord());
        KqString name(GetFileName());
        KqString indexName = CompanionName(name, kIndexExtension);
        // Only the read and write bits are kept. Had the file been opened with the create flag,
        // passing it on would make DerivedOpen start an empty index over the packed data.
        int flags = m_openFlags & (KQIO_READ | KQIO_WRITE);
        int32_t version = m_store->GetVersion();
        KqString packedIndex, packedData;
        SetTemporaryNames(packedIndex, packedData);
        // Tells the handler whether the file has to be opened again.
        bool closed = false;
        try {
            {
                PADClusteredProvider store(packedData, kNewFileFlags, keyFields, record,
                                           kLeafLength);
                store.KeepVersion(version);
                KqBTreeIndex index(0, store, packedIndex, KqGlobalNullProgress);
                int32_t count = GetNumRecords();
                progress.SetCaption("Packing data...");
                progress.SetDetail(GetTableName());
                // One third each for copying, for reading records in the sweep, and for the rest.
                // With 300 records the range is 0 to 900: copying ends at 300 and the sweep's
                // reading at 600.
                progress.SetRange(0, 3 * count);
                {
                    KqSubProgress copying(progress, 0, count);
                    CopyIntoIndex(*this, *GetCurrentRecord(), index, record, copying);
                }
                progress.SetPosition((progress.GetMaximum() - progress.GetMinimum()) / 3);
                // Must come before the block ends, because the packed files are complete and
                // closed only after that, and only then may they be renamed.
                index.CommitUpdates();
            }
            PackStep(1);
            Close();
            closed = true;
            PackStep(2);
            // From here on every state on disk opens: the old data without
            // an index, or the packed data without one, are rebuilt.
            KqIOInterface::Delete(indexName);
            PackStep(3);
            // The target name comes first: the packed data takes the place of the old data file.
            KqIOInterface::Rename(name, packedData);
            PackStep(4);
            KqIOInterface::Rename(indexName, packedIndex);
            PackStep(5);
            Open(name, flags, nullptr, nullptr, nullptr);
            closed = false;
            PackStep(6);
            // Needs the reopened file, as it reads the records back. By now the packed files are
            // in place, so a failure here does not lose the packing.
            SweepBlobs(progress);
            progress.SetPosition(progress.GetMaximum());
            progress.OperationDone();
        } catch (...) {
            // Files already renamed are no longer under these names, so what is in place is not
            // touched. After a failure following step 4, only the packed index is deleted, and the
            // reopening below rebuilds an index from the packed data.
            for (const KqString *left : {&packedData, &packedIndex}) {
                try {
                    KqIOInterface::Delete(*left);
                } catch (...) {
                }
            }
            if (closed) {
                try {
                    // If this fails too, the file stays closed and the caller still gets the
                    // original error.
                    Open(name, flags, nullptr, nullptr, nullptr);
                } catch (...) {
                }
            }
            progress.OperationFailed();
            throw;
        }
    });
}

// ---- File type ----------------------------------------------------------------------------

const KqFileTypeFacts PADFileClusteredType::kFacts = {
    "PAD File - Clustered", PADFileClustered::kExtension, true, false, "AYBLDINS@TUW"};

KqFile *PADFileClusteredType::Instantiate() const
{
    // The null name makes the constructor return before opening anything, so the result is a
    // closed file and the read flag has no effect.
    return new PADFileClustered(nullptr, KQIO_READ);
}
