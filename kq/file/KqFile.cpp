#include "kq/file/KqFile.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqSubProgress.h"
#include "kq/core/KqTailJournal.h"
#include "kq/core/KqWriteBeside.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFamilyWork.h"
#include "kq/file/KqFieldNotFoundException.h"
#include "kq/file/KqFileCanceledException.h"
#include "kq/file/KqFileCheckPoint.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqFileType.h"
#include "kq/file/KqFilter.h"
#include "kq/file/KqPlainFCheckPoint.h"
#include "kq/index/KqDatabaseTransactionOld.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqBlobIndex.h"
#include "kq/index/KqIndex.h"
#include "kq/index/KqIndexOutOfDate.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/index/KqTransactionOld.h"
#include "kq/index/KqSort.h"
#include "kq/index/KqSortCKey.h"
#include "kq/index/KqSortFileWrapper.h"
#include "kq/index/KqRollbackFailure.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqModifyAction.h"
#include "platform/os/Os.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsWriteBeside.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>
#include <memory>
#include <random>
#include <sstream>
#include <strings.h>
#include <thread>

namespace {
constexpr const char *kClassName = "KqFile";
// The temporary run files of a file sort.
constexpr uint32_t kSortFiles = 8;
} // namespace

KqFile::KqFile()
{
    KqWithCallpath("Constructor()", kClassName, [&] { Init(); });
}

void KqFile::Init()
{
    m_cachedPosition = 0;
    m_selectedCount = 0;
    m_writeLocks = 0;
    m_sharedLocks = 0;
    m_inputLayoutNumber = 0;
    m_relateFieldCount = 0;
    m_primaryKeyFields = 0;
    m_indexingEnabled = true;
    m_maintenanceEnabled = true;
    m_newRecordsSelected = true;
    m_transactionHoldsLock = false;
    m_transaction = nullptr;
}

KqFile::~KqFile()
{
    // A transaction still running ends here, before the close: the file's
    // own kind is gone by now and has written its records as it closed, so
    // nothing of it may be called.
    if (m_transaction != nullptr) {
        try {
            FinishTransaction(nullptr);
        } catch (...) {
        }
        m_transaction = nullptr;
    }
    m_formatGone = true;
    bool destroyed = false;
    try {
        m_listeners.FLDestroy(*this);
        destroyed = true;
    } catch (...) {
    }
    if (destroyed) {
        try {
            Close();
        } catch (...) {
        }
    }
    // In this order: the records refer to the blob file.
    m_transactionLog.reset();
    m_indexes.clear();
    m_currentRecord.reset();
    m_scratchRecord.reset();
    m_blobFile.reset();
}

// ---- Opening and closing ----------------------------------------------------

void KqFile::OpenSetup(const char *name, int openFlags, const char *alternateStructure,
                       KqIniFile *ini)
{
    KqWithCallpath("OpenSetup()", kClassName, [&] {
        ClearIndexes(false);
        // The format's Open stored the password just before; the structure's
        // password test compares with it.
        KqString password(m_password);
        Close();
        m_password = password;
        m_fileName.Set(name);
        m_fileName.ConvertToAbsolutePath();
        // Work on the family cut short by a kill (a copy over it putting its
        // files in place, a rename, a deletion) is finished or undone, and
        // what it wrote beside them goes, before any of them is read. Its
        // mark is looked for by name: the open does not grow with the folder.
        const bool marked =
            KqFamilyWork::FinishLeftWork(GetFileName(), [this](const std::string &left) {
                FinishFamilyWork(GetFileName(), left);
            });
        if (marked && !KqIOInterface::Exists(GetFileName()))
            KqThrowFileException("A copy, rename or deletion of the file was under way or cut "
                                 "short; it is finished or undone now, and the file is not there",
                                 kClassName, GetFileName());
        while (GetNumCategories() > 0)
            RemoveCategory(0);
        m_currentRecord.reset();
        m_scratchRecord.reset();
        if (ini != nullptr || alternateStructure == nullptr || alternateStructure[0] == '\0') {
            ReadStructure(ini);
        } else {
            if (!KqIOInterface::Exists(alternateStructure))
                KqThrowFileException("Alternate .KQS file \"%s\" not found", kClassName,
                                     GetFileName(), alternateStructure);
            ReadStructureFrom(alternateStructure);
        }
        m_indexes.clear();
        m_indexes.resize(m_fields.size());
        m_indexesMayAnswer = true;
        m_indexFilesDistrusted = false;
        if ((openFlags & KQIO_TRUNCATE) != 0)
            DeleteIndexes();
        if ((openFlags & KQIO_WRITE) != 0) {
            // A data file that cannot be written (a read-only file system, no
            // permission) is named as such, before its log is made beside it.
            if (KqIOInterface::Exists(GetFileName()) &&
                !KqIOInterface::CanOpen(GetFileName(), KQIO_READ | KQIO_WRITE))
                KqThrowFileOpenFailed(GetFileName(), "opening");
            m_transactionLog = std::make_unique<KqFileTransactionLog>(*this);
            m_transactionLog->RecoverUnfinishedCommit();
        } else if (KqFileTransactionLog::ShowsAbandonedCommit(GetFileName())) {
            // A reader counts the records as the open finds them: never
            // those of a commit that did not end. Where the undo cannot be
            // made here, the first lock tries again and says why.
            try {
                KqFileTransactionLog(*this).RecoverUnfinishedCommit();
            } catch (KqException &) {
            }
        }
    });
}

void KqFile::OpenFinish()
{
    KqWithCallpath("OpenFinish()", kClassName, [&] {
        // The records can be read now: a writer's store that holds bytes
        // but no table is refused here if a record names a memo, before
        // anything is written to it.
        if (m_blobFile != nullptr)
            m_blobFile->CheckTableBesideRecords();
        for (KqField *field : m_fields) {
            if (field->GetFile() == nullptr)
                field->SetFile(this);
        }
        m_currentRecord.reset(GetNewRecord());
        m_scratchRecord.reset(GetNewRecord());
        ResetRecordSets(GetNumRecords());
        if (m_systemSet.GetNumRecords() > 0)
            GotoFirstRecord(nullptr);
        m_listeners.FLOpen(*this);
    });
}

void KqFile::RecordsChangedElsewhere(int32_t numRecords)
{
    KqWithCallpath("RecordsChangedElsewhere()", kClassName, [&] {
        // Loaded indexes describe the records as they were; they are read
        // again, or built, when next needed.
        for (size_t i = 0; i < m_indexes.size(); ++i)
            m_indexes[static_cast<int32_t>(i)].reset();
        int32_t had = m_systemSet.GetNumRecords();
        if (numRecords < had) {
            ResetRecordSets(numRecords);
            return;
        }
        for (int32_t n = had + 1; n <= numRecords; ++n) {
            m_systemSet.AddToSet(n, m_newRecordsSelected);
            m_allRecordsSet.AddToSet(n, true);
        }
        m_selectedCount = static_cast<uint32_t>(m_systemSet.GetCount());
        m_cachedPosition = 0;
    });
}

bool KqFile::TakeFirstLock(const std::function<bool()> &take, const std::function<void()> &release)
{
    return KqWithCallpath("TakeFirstLock()", kClassName, [&] {
        // Each undo removes what it finds; another writer that dies
        // meanwhile leaves more, but not without end.
        constexpr int kAttempts = 20;
        for (int attempt = 0;; ++attempt) {
            m_folderLooked = false;
            m_familyUnchanged = false;
            if (!take())
                return false;
            if (m_familyUnchanged)
                return true;
            // Under the lock no writer is between making and removing its
            // journal or copy: one there was left by a writer gone. Whether
            // its lock is free says nothing more, since another process
            // looking at it, or about to undo it, holds that lock too.
            const bool abandoned = KqTailJournal::IsAbandoned(GetFileName()) ||
                                   KqFileTransactionLog::ShowsCommitLeftUnderLock(GetFileName());
            if (!abandoned) {
                // The folder as it was before the looks: a name made or
                // removed there since moves it. A stamp that a change made
                // now could share is not kept. It covers a write lock only
                // where this lock made a write's looks and found no mark:
                // a mark's words come to say the family goes with no name
                // made or moved.
                m_wholeFolder = m_folderLooked && !os::FolderStampMayRecur(m_folderNow)
                                    ? m_folderNow
                                    : os::FolderStamp();
                m_wholeForWrites =
                    m_wholeFolder.device != 0 && m_looksForWrites &&
                    !KqIOInterface::Exists(KqFamilyWork::NameFor(GetFileName()).GetCString());
                return true;
            }
            m_wholeFolder = os::FolderStamp();
            release();
            if (attempt + 1 == kAttempts)
                KqThrowFileException("The work a writer that died left on the file cannot be "
                                     "undone",
                                     kClassName, GetFileName());
            // Another process may be the one undoing it, waiting for the
            // lock just let go: it is given the time to take it.
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
            UndoAbandonedWork();
        }
    });
}

bool KqFile::FamilyUnchangedSinceWhole(int mode)
{
    const std::string path = GetFileName();
    const size_t slash = path.find_last_of('/');
    m_folderNow = os::PathFolderStamp(slash == std::string::npos ? std::string(".")
                                                                 : path.substr(0, slash + 1));
    m_folderLooked = true;
    // A read's looks leave the name and the family's mark unlooked at: a
    // stamp they kept lets no write lock skip those.
    m_looksForWrites = (mode & KQLOCK_WRITE) != 0;
    m_familyUnchanged = m_wholeFolder.device != 0 && m_folderNow == m_wholeFolder &&
                        (m_wholeForWrites || !m_looksForWrites);
    return m_familyUnchanged;
}

void KqFile::UndoAbandonedWork()
{
    // Records being moved are put back first, then a commit that was being
    // made is undone from its copy, as an open does.
    KqTailJournal::Recover(GetFileName(), false);
    if (KqFileTransactionLog::ShowsAbandonedCommit(GetFileName())) {
        if (m_transactionLog != nullptr)
            m_transactionLog->RecoverUnfinishedCommit();
        else
            KqFileTransactionLog(*this).RecoverUnfinishedCommit();
        // The store may have been put back from its copy.
        if (m_blobFile != nullptr)
            m_blobFile->Reload();
    }
    // What this object loaded of the records is read again.
    RecordsChangedElsewhere(GetNumRecords());
}

void KqFile::TakeFamilyLockFirst(const KqString &data, const std::function<void()> &take,
                                 const std::function<void()> &release)
{
    if (!KqIOInterface::Exists(data)) {
        take();
        return;
    }
    auto first = [&](KqFile &file) {
        file.TakeFirstLock(
            [&] {
                take();
                return true;
            },
            release);
    };
    if (GetFileName()[0] != '\0' && os::SameFile(GetFileName(), data.GetCString())) {
        first(*this);
        return;
    }
    // The undo reads nothing of the file but its name: an object of the
    // format that opens nothing serves, whatever the structure or password.
    std::unique_ptr<KqFile> named(GetFileType().Instantiate());
    named->SetFileName(data.GetCString());
    first(*named);
}

void KqFile::ReadLocked(KqFile &source, const std::function<void()> &read)
{
    source.Lock(KQLOCK_READ);
    try {
        read();
    } catch (...) {
        try {
            source.Unlock(KQLOCK_READ);
        } catch (...) {
        }
        throw;
    }
    source.Unlock(KQLOCK_READ);
}

void KqFile::ResetRecordSets(int32_t numRecords)
{
    m_systemSet.Reset(numRecords, true);
    m_allRecordsSet.Reset(numRecords, true);
    m_selectedCount = static_cast<uint32_t>(numRecords);
    m_cachedPosition = 0;
}

void KqFile::Close()
{
    KqWithCallpath("Close()", kClassName, [&] {
        if (m_transaction != nullptr)
            EndTransaction(m_transaction);
        m_listeners.FLClose(*this);
        ClearIndexes(false);
        m_indexes.clear();
        m_fields.Erase();
        m_userFlagTypes.Erase();
        m_categories.clear();
        m_relateFields.clear();
        m_selectedCount = 0;
        m_cachedPosition = 0;
        m_relateFieldCount = 0;
        m_inputLayoutNumber = 0;
        m_writeLocks = 0;
        m_sharedLocks = 0;
        m_wholeFolder = os::FolderStamp();
        m_fileName.Set("");
        m_inputLayout.Clear();
        m_title.Clear();
        m_information.Clear();
        m_password.Clear();
        m_blobFile.reset();
        m_currentRecord.reset();
        m_scratchRecord.reset();
        m_transactionLog.reset();
    });
}

void KqFile::OpenBlobFile(const char *blobFileName, int openFlags)
{
    KqWithCallpath("OpenBlobFile()", kClassName, [&] {
        m_blobFile.reset();
        m_blobFile = std::make_unique<KqBlobFile>(blobFileName, openFlags);
        m_blobFile->HoldFreesUntilWritten();
        // Once the format's part is gone its records cannot be read: the
        // store then writes nothing to a store with no table.
        m_blobFile->AskRecordsNameMemos([this] { return m_formatGone || RecordsNameMemos(); });
    });
}

int32_t KqFile::DelayExternalUpdates()
{
    return KqWithCallpath("DelayExternalUpdates()", kClassName, [&] {
        if (m_blobFile != nullptr)
            m_blobFile->SetDelayedFree();
        return 0;
    });
}

int32_t KqFile::PerformExternalUpdates()
{
    return KqWithCallpath("PerformExternalUpdates()", kClassName, [&] {
        if (m_blobFile != nullptr)
            m_blobFile->ClearDelayedFree();
        return 0;
    });
}

// ---- Names, fields and categories ---------------------------------------------

const char *KqFile::GetTableName() { return m_fileName.GetFileName(); }

const char *KqFile::GetFileTypeExtension() { return GetFileType().GetExtension(); }

const char *KqFile::GetFileTypeDescription() { return GetFileType().GetDescription(); }

void KqFile::SetFileName(const char *name)
{
    m_fileName.Set(name != nullptr ? name : "");
    if (name != nullptr && name[0] != '\0')
        m_fileName.ConvertToAbsolutePath();
}

bool KqFile::operator==(KqFile &other) { return KqString(GetFileName()) == other.GetFileName(); }

void KqFile::SetPassword(const char *oldPassword, const char *newPassword)
{
    KqWithCallpath("SetPassword()", kClassName, [&] {
        if (m_password != (oldPassword != nullptr ? oldPassword : ""))
            KqThrowException("Invalid password modification attempted.", kClassName);
        m_password = newPassword != nullptr ? newPassword : "";
    });
}

KqField &KqFile::FieldGetInfo(int32_t fieldNumber)
{
    return KqWithCallpath("FieldGetInfo()", kClassName,
                          [&]() -> KqField & { return *m_fields[fieldNumber]; });
}

KqField &KqFile::FieldGetInfo(const char *name)
{
    return KqWithCallpath("FieldGetInfo()", kClassName,
                          [&]() -> KqField & { return *m_fields[GetFieldNumber(name)]; });
}

uint16_t KqFile::GetFieldNumber(const char *name)
{
    return KqWithCallpath("GetFieldNumber()", kClassName, [&] {
        if (name == nullptr)
            KqThrowException("Invalid parameter (null) in GetFieldNumber", kClassName);
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (strcasecmp(m_fields[static_cast<int32_t>(i)]->GetName(), name) == 0)
                return static_cast<uint16_t>(i);
        }
        throw KqFieldNotFoundException(name);
    });
}

KqField *KqFile::GetNewField()
{
    return KqWithCallpath("GetNewField()", kClassName, [] { return new KqField(); });
}

void KqFile::AddCategory(const char *name)
{
    KqWithCallpath("AddCategory()", kClassName, [&] { m_categories.push_back(KqString(name)); });
}

const char *KqFile::GetCategory(int16_t category)
{
    return KqWithCallpath("GetCategory()", kClassName,
                          [&] { return m_categories[category].GetCString(); });
}

void KqFile::RemoveCategory(int16_t category)
{
    KqWithCallpath("RemoveCategory()", kClassName, [&] {
        (void)m_categories[category]; // the range test
        m_categories.erase(m_categories.begin() + category);
        // With the last category gone the fields keep their numbers.
        if (m_categories.empty())
            return;
        for (KqField *field : m_fields) {
            if (field->GetCategory() > category)
                field->SetCategory(static_cast<int16_t>(field->GetCategory() - 1));
            else if (field->GetCategory() == category)
                field->SetCategory(0);
        }
    });
}

// ---- Listeners, locks and the record walk ------------------------------------------

void KqFile::AddActionListener(KqFileListener &listener)
{
    KqWithCallpath("AddActionListener()", kClassName, [&] { m_listeners.Add(listener); });
}

void KqFile::RemoveActionListener(KqFileListener &listener)
{
    KqWithCallpath("RemoveActionListener()", kClassName, [&] { m_listeners.Remove(listener); });
}

void KqFile::ActivateListeners(bool notify)
{
    KqWithCallpath("ActivateListeners()", kClassName, [&] {
        if (!m_listeners.GetIsInactive())
            return;
        m_listeners.SetIsInactive(false);
        if (notify)
            m_listeners.FLActivate(*this);
    });
}

void KqFile::DeactivateListeners(bool notify)
{
    KqWithCallpath("DeactivateListeners()", kClassName, [&] {
        if (m_listeners.GetIsInactive())
            return;
        if (notify)
            m_listeners.FLDeactivate(*this);
        m_listeners.SetIsInactive(true);
    });
}

void KqFile::CheckSystemSet()
{
    KqWithCallpath("CheckSystemSet()", kClassName, [&] {
        m_selectedCount = static_cast<uint32_t>(m_systemSet.GetCount());
        m_cachedPosition = 0;
        m_listeners.FLCheckSystemSet(*this);
    });
}

int32_t KqFile::GotoFirstRecord(KqFileRecord *target)
{
    return KqWithCallpath("GotoFirstRecord()", kClassName, [&] {
        m_cachedPosition = 0;
        int32_t first = m_systemSet.GetNextInSet(0);
        if (first != 0) {
            GotoRecord(first, target);
            m_cachedPosition = 1;
            m_selectedCount = static_cast<uint32_t>(m_systemSet.GetCount());
        }
        return first;
    });
}

int32_t KqFile::NextRecord(KqFileRecord *target)
{
    return KqWithCallpath("NextRecord()", kClassName, [&] {
        GetSelectedRecordNumber();
        int32_t next = m_systemSet.GetNextInSet(GetCurrentRecordNumber());
        if (next == 0) {
            m_cachedPosition = 0;
            return 0;
        }
        GotoRecord(next, target);
        // From a record outside the selection the position is not known; it
        // is counted again when asked for rather than left one too low.
        if (m_cachedPosition != 0)
            ++m_cachedPosition;
        return next;
    });
}

int32_t KqFile::GetSelectedRecordNumber()
{
    return KqWithCallpath("GetSelectedRecordNumber()", kClassName, [&] {
        if (m_cachedPosition != 0)
            return m_cachedPosition;
        m_selectedCount = static_cast<uint32_t>(m_systemSet.GetCount());
        int32_t current = GetCurrentRecordNumber();
        if (current == 0)
            return m_cachedPosition;
        if (current < 1 || current > m_systemSet.GetNumRecords())
            KqThrowException("Set record value of %ld not valid for set with %ld records.",
                             kClassName, static_cast<long>(current),
                             static_cast<long>(m_systemSet.GetNumRecords()));
        m_cachedPosition = m_systemSet.GetOrdinalPosition(current, 0, 0);
        return m_cachedPosition;
    });
}

void KqFile::Refresh()
{
    KqWithCallpath("Refresh()", kClassName, [&] {
        int32_t numRecords = GetNumRecords();
        if (numRecords != m_systemSet.GetNumRecords())
            ResetRecordSets(numRecords);
        uint32_t count = static_cast<uint32_t>(m_systemSet.GetCount());
        if (count != m_selectedCount) {
            m_selectedCount = count;
            m_cachedPosition = 0;
        }
        if (numRecords > 0)
            GotoFirstRecord(nullptr);
        m_listeners.FLRefresh(*this);
    });
}

void KqFile::Lock(int mode)
{
    KqWithCallpath("Lock()", kClassName, [&] {
        // Another process may have written index files while no lock was
        // held.
        m_indexesMayAnswer = true;
        if ((mode & KQLOCK_WRITE) != 0)
            ++m_writeLocks;
        else
            ++m_sharedLocks;
        m_listeners.FLLock(*this, mode);
    });
}

bool KqFile::Unlock(int mode)
{
    return KqWithCallpath("Unlock()", kClassName, [&] {
        if ((mode & KQLOCK_WRITE) != 0) {
            if (m_writeLocks <= 0)
                return true;
            --m_writeLocks;
            if (m_writeLocks == 0) {
                // Changes made under the lock may have been kept from the
                // listeners: they start again from a refresh.
                m_listeners.SetIsInactive(false);
                m_listeners.FLRefresh(*this);
            }
            m_listeners.FLUnlock(*this, mode);
            return m_writeLocks == 0;
        }
        if (m_sharedLocks <= 0)
            return true;
        --m_sharedLocks;
        m_listeners.FLUnlock(*this, mode);
        return m_sharedLocks == 0;
    });
}

// ---- Checkpoints ---------------------------------------------------------------

KqFileCheckPoint *KqFile::GetNewCheckPoint()
{
    return KqWithCallpath("GetNewCheckPoint()", kClassName, [&] {
        m_cachedPosition = 0;
        return static_cast<KqFileCheckPoint *>(new KqPlainFCheckPoint(*this, m_systemSet));
    });
}

void KqFile::RestoreCheckPoint(KqFileCheckPoint &checkPoint)
{
    KqWithCallpath("RestoreCheckPoint()", kClassName, [&] {
        if (checkPoint.GetIsModified())
            KqThrowException("Cannot restore file state from an expired checkpoint.", kClassName);
        checkPoint.CopyRecordSetTo(m_systemSet);
        int32_t numRecords = GetNumRecords();
        if (numRecords != m_systemSet.GetNumRecords()) {
            int32_t remembered = m_systemSet.GetNumRecords();
            m_systemSet.Reset(numRecords, false);
            KqThrowException("Checkpoint had %ld records in set, but file contains %ld records",
                             kClassName, static_cast<long>(remembered),
                             static_cast<long>(numRecords));
        }
    });
}

// ---- Indexes -----------------------------------------------------------------------

KqString KqFile::CompanionName(const char *name, const char *extension)
{
    KqFileName path(name);
    path.SetExtension(extension);
    return KqString(path.GetFullPath());
}

const char *KqFile::GetIndexFileName(uint16_t fieldNumber, KqString &name)
{
    return KqWithCallpath("GetIndexFileName()", kClassName, [&] {
        KqFileName path(m_fileName);
        char extension[16];
        std::snprintf(extension, sizeof extension, ".%03u", fieldNumber % 1000u);
        path.SetExtension(extension);
        name = path.GetFullPath();
        return name.GetCString();
    });
}

namespace {
// Writes an index to its file, whole or not at all: the index goes to a
// file beside the old one (write locked from its making until it has taken
// its place, so that one left by a writer that died is known) and takes its
// place once whole. A failure half-way leaves no index file, so that the
// index is built again on next use.
void WriteIndexFile(KqIndex &index, const char *fileName, const char *prefix, int16_t version)
{
    try {
        // Not flushed: an index lost with the device is built again.
        KqWriteBesideHeld(fileName, prefix, false,
                          [&](KqOutputStreamInterface &out) { index.Write(out, version); });
    } catch (KqException &) {
        try {
            if (KqIOInterface::Exists(fileName))
                KqIOInterface::Delete(fileName);
        } catch (KqException &) {
        }
        throw;
    }
}
} // namespace

KqString KqFile::IndexFilePrefix()
{
    KqFileName name(GetFileName());
    KqString prefix(name.GetCompleteFileName());
    prefix << "~index";
    return prefix;
}

void KqFile::ClearIndexes(bool remove)
{
    KqWithCallpath("ClearIndexes()", kClassName, [&] {
        // Index files are written with the family's mark held, so that the
        // next open clears what a writer that died half-way left, and under
        // the data file's lock: an index is written only while the records
        // it describes are the file's. Another process may have changed
        // them since this object last held the lock (its indexes are then
        // written after that change, and would pass for current); the
        // lock's first taking finds that change and drops the loaded
        // indexes, which the next user builds from the data.
        bool writes = false;
        for (size_t i = 0; !remove && i < m_indexes.size(); ++i) {
            const std::unique_ptr<KqIndex> &slot = m_indexes[static_cast<int32_t>(i)];
            writes = writes || (slot != nullptr && slot->GetIsDirty());
        }
        writes = writes && GetFileName()[0] != '\0';
        if (!writes) {
            ClearIndexesNow(remove);
            return;
        }
        try {
            WithFamilyMarked([&] {
                const bool held = GetWriteLockCount() > 0 || GetSharedLockCount() > 0;
                if (!held)
                    Lock(KQLOCK_READ);
                try {
                    ClearIndexesNow(false);
                } catch (...) {
                    if (!held)
                        Unlock(KQLOCK_READ);
                    throw;
                }
                if (!held)
                    Unlock(KQLOCK_READ);
            });
        } catch (KqException &) {
            // Not written under the mark and the lock, an index could pass
            // for current beside other records: it is built again instead.
            ForgetIndexes();
        }
    });
}

void KqFile::ClearIndexesNow(bool remove)
{
    KqWithCallpath("ClearIndexes()", kClassName, [&] {
        // Past the format's destructor its records cannot be counted: it
        // forgot such indexes there.
        if (!remove && !m_formatGone) {
            ForgetIndexesOfOtherData();
            ForgetIndexesOfOtherRecords();
        }
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            std::unique_ptr<KqIndex> &slot = m_indexes[static_cast<int32_t>(i)];
            if (slot == nullptr)
                continue;
            if (slot->GetIsDirty() && !remove) {
                KqString name;
                GetIndexFileName(static_cast<uint16_t>(i), name);
                try {
                    WriteIndexFile(*slot, name, IndexFilePrefix(), kIndexVersion);
                    m_indexesMayAnswer = true;
                } catch (KqException &) {
                    // The file is gone; the index is built again when used.
                }
            }
            slot.reset();
        }
        if (remove)
            DeleteIndexes();
    });
}

void KqFile::ForgetIndexesOfOtherData()
{
    bool unwritten = false;
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        const std::unique_ptr<KqIndex> &slot = m_indexes[static_cast<int32_t>(i)];
        unwritten = unwritten || (slot != nullptr && slot->GetIsDirty());
    }
    if (unwritten && !ReadsTheNamedDataFile())
        ForgetIndexes();
}

void KqFile::ForgetIndexesOfOtherRecords()
{
    int32_t records = -1;
    try {
        records = GetNumRecords();
    } catch (KqException &) {
    }
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        std::unique_ptr<KqIndex> &slot = m_indexes[static_cast<int32_t>(i)];
        if (slot == nullptr || slot->GetNumRecords() == records)
            continue;
        slot.reset();
        try {
            RemoveIndex(static_cast<uint16_t>(i));
        } catch (KqException &) {
            m_indexFilesDistrusted = true;
        }
    }
}

void KqFile::ForgetIndexes()
{
    for (size_t i = 0; i < m_indexes.size(); ++i)
        m_indexes[static_cast<int32_t>(i)].reset();
}

void KqFile::DeleteIndexes()
{
    KqWithCallpath("DeleteIndexes()", kClassName, [&] {
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            m_indexes[static_cast<int32_t>(i)].reset();
            KqString name;
            GetIndexFileName(static_cast<uint16_t>(i), name);
            if (KqIOInterface::Exists(name))
                KqIOInterface::Delete(name);
        }
    });
}

void KqFile::DeleteIndexesFor(const char *dataFileName, int32_t count)
{
    KqWithCallpath("DeleteIndexesFor()", kClassName, [&] {
        for (int32_t i = 0; i < count; ++i) {
            KqFileName path(dataFileName);
            char extension[16];
            std::snprintf(extension, sizeof extension, ".%03d", i % 1000);
            path.SetExtension(extension);
            if (KqIOInterface::Exists(path.GetFullPath()))
                KqIOInterface::Delete(path.GetFullPath());
        }
    });
}

bool KqFile::GetIndexFileExists(uint16_t fieldNumber)
{
    return KqWithCallpath("GetIndexFileExists()", kClassName, [&] {
        KqString name;
        return KqIOInterface::Exists(GetIndexFileName(fieldNumber, name));
    });
}

int64_t KqFile::LastRecordsChange()
{
    KqFileName structure(m_fileName);
    structure.SetExtension(".kqs");
    return std::max(os::PathModificationTime(GetFileName()),
                    os::PathModificationTime(structure.GetFullPath()));
}

int64_t KqFile::IndexFileTime(uint16_t fieldNumber)
{
    KqString name;
    return os::PathModificationTime(GetIndexFileName(fieldNumber, name));
}

bool KqFile::GetIndexFileIsCurrent(uint16_t fieldNumber)
{
    return KqWithCallpath("GetIndexFileIsCurrent()", kClassName, [&] {
        int64_t built = IndexFileTime(fieldNumber);
        if (built < 0 || m_indexFilesDistrusted)
            return false;
        // An index file written no later than the data or the structure
        // was changed was built for other records: a writer that changed a
        // record and died before it wrote its indexes leaves one behind.
        return built > LastRecordsChange();
    });
}

uint16_t KqFile::IndexedFieldOf(uint16_t fieldNumber)
{
    KqField &field = FieldGetInfo(fieldNumber);
    if (!field.GetIsMapped())
        return fieldNumber;
    return GetFieldNumber(field.GetMappedFieldName());
}

std::unique_ptr<KqIndex> KqFile::GetNewIndex(char type, int16_t length, int32_t numRecords)
{
    return KqWithCallpath("GetNewIndex()", kClassName, [&]() -> std::unique_ptr<KqIndex> {
        if (type != 'B')
            return std::make_unique<KqIndex>(type, length, numRecords);
        KqFileName blobName(GetFileName());
        blobName.SetExtension(".kqb");
        if (!KqIOInterface::Exists(blobName.GetFullPath()))
            KqThrowException("Cannot create index on blob field without a blob file", kClassName);
        // The index reads the memos by the store's name, which leads to
        // another family's store once another family is put in this one's
        // place: what it found would be other memos.
        if (!ReadsTheNamedDataFile())
            KqThrowException("Cannot index the memos of \"%s\": another file took its name, or "
                             "it was removed, since it was opened",
                             kClassName, GetFileName());
        // The index reads the store through a file of its own: what this
        // file holds of it in memory goes to disk first, after the records,
        // so that the blobs they let go may be freed.
        if (m_blobFile != nullptr) {
            Flush();
            m_blobFile->WriteDescriptors();
        }
        auto store = std::make_unique<KqBlobFile>(GetFileName(), KQIO_READ);
        // It only reads: a memo its store lacks is refused as the file's
        // own store refuses it, and it writes nothing.
        store->AskRecordsNameMemos([] { return true; });
        auto index = std::make_unique<KqBlobIndex>(store.get(), numRecords);
        store.release();
        return index;
    });
}

void KqFile::BuildEmptyIndexes(const char *fileName)
{
    KqWithCallpath("BuildEmptyIndexes()", kClassName, [&] {
        KqString dataName(fileName != nullptr ? fileName : GetFileName());
        for (size_t i = 0; i < m_fields.size(); ++i) {
            KqField &field = *m_fields[static_cast<int32_t>(i)];
            if (field.GetIndexCount() == 0 || field.GetIsMapped())
                continue;
            KqFileName path(dataName);
            char extension[16];
            std::snprintf(extension, sizeof extension, ".%03d", static_cast<int>(i));
            path.SetExtension(extension);
            std::unique_ptr<KqIndex> index = GetNewIndex(field.GetType(), field.GetLength(), 0);
            // Written beside and put in place whole: one cut short under its
            // name would be newer than the records emptied before it, and
            // pass for their index.
            KqString prefix(KqFileName(dataName).GetCompleteFileName());
            prefix << "~index";
            WriteIndexFile(*index, path.GetFullPath(), prefix, kIndexVersion);
        }
        m_indexesMayAnswer = true;
    });
}

void KqFile::AddIndex(uint16_t fieldNumber, bool empty, int32_t, int32_t, bool *error,
                      int16_t version, KqProgressInterface &progress)
{
    AddIndexFrom(fieldNumber, empty, error, version, progress, nullptr, false);
}

void KqFile::AddIndexFrom(uint16_t fieldNumber, bool empty, bool *error, int16_t version,
                          KqProgressInterface &progress, std::unique_ptr<KqIndex> built,
                          bool looked)
{
    KqWithCallpath("AddIndex()", kClassName, [&] {
        if (error != nullptr)
            *error = false;
        // An index built for the caller follows its own look, which found
        // no current file.
        if (built == nullptr && !looked && GetIndexFileIsCurrent(fieldNumber))
            KqThrowException("Index already exists", kClassName);
        // An index file older than the data is built anew over the old one.
        KqField &field = FieldGetInfo(fieldNumber);
        if (field.GetIsMapped())
            KqThrowException("Cannot create an index on a mapped field", kClassName);
        int32_t current = GetCurrentRecordNumber();
        int32_t numRecords = GetNumRecords();
        std::unique_ptr<KqIndex> index;
        if (field.GetType() == 'B') {
            index = GetNewIndex('B', field.GetLength(), numRecords);
            BuildBlobIndex(*index, fieldNumber, progress);
        } else if (empty) {
            index = GetNewIndex(field.GetType(), field.GetLength(), 0);
        } else if (version < 420) {
            index = built != nullptr ? std::move(built)
                                     : std::make_unique<KqIndex>(*this, fieldNumber, progress);
        } else {
            int32_t minimum = progress.GetMinimum();
            int32_t split = (progress.GetMaximum() - minimum) * 3 / 4;
            {
                KqSubProgress build(progress, minimum, split);
                index = built != nullptr ? std::move(built)
                                         : std::make_unique<KqIndex>(*this, fieldNumber, build);
            }
            progress.SetPosition(progress.GetSubMaximum());
            if (field.GetUseInverseIndex()) {
                {
                    KqSubProgress inverse(progress, split, progress.GetMaximum());
                    index->BuildInverseIndex(inverse);
                }
                progress.SetPosition(progress.GetSubMaximum());
            }
        }
        if (current > 0 && current <= GetNumRecords())
            GotoRecord(current, nullptr);
        index->SetIsDirty(true);
        m_indexes[fieldNumber] = std::move(index);
        m_indexesMayAnswer = true;
    });
}

void KqFile::BuildBlobIndex(KqIndex &index, uint16_t fieldNumber, KqProgressInterface &progress)
{
    KqField &field = FieldGetInfo(fieldNumber);
    int32_t numRecords = GetNumRecords();
    KqSetProgressCaption(progress, 64, "Indexing %d blobs...", numRecords);
    KqSetProgressDetail(progress, 64, "Field \"%s\" of \"%s\"", field.GetName(), GetTableName());
    progress.SetMinimum(1);
    progress.SetMaximum(numRecords);
    progress.SetPosition(1);
    std::unique_ptr<KqFileRecord> record(GetNewRecord());
    for (int32_t i = 1; i <= numRecords; ++i) {
        GotoRecord(i, record.get());
        int32_t blobNumber = record->GetBLOBIndex(fieldNumber);
        if (blobNumber != 0)
            index.SetRecord(i, &blobNumber);
        if (i % 128 == 0) {
            progress.SetPosition(i);
            if (!progress.GetContinue())
                throw KqException(
                    "Build of blob index on field \"%s\" of file \"%s\" was cancelled by user.",
                    kClassName, 1, field.GetName(), GetTableName());
        }
    }
}

void KqFile::AddIndex(uint16_t fieldNumber, int32_t a, int32_t b, bool *error, int16_t version,
                      KqProgressInterface &progress)
{
    AddIndex(fieldNumber, false, a, b, error, version, progress);
}

KqIndex *KqFile::GetIndex(uint16_t fieldNumber, bool adding)
{
    return KqWithCallpath("GetIndex()", kClassName, [&]() -> KqIndex * {
        uint16_t indexed = IndexedFieldOf(fieldNumber);
        if (m_indexes[indexed] != nullptr)
            return m_indexes[indexed].get();
        KqField &field = FieldGetInfo(indexed);
        auto missing = [&] {
            KqThrowException("Index for field %hd of file \"%s\" does not exist", kClassName,
                             static_cast<int16_t>(indexed), GetFileName());
        };
        if (field.GetIndexCount() == 0)
            missing();
        std::unique_ptr<KqIO> io;
        if (GetIndexFileIsCurrent(indexed)) {
            KqString name;
            const char *path = GetIndexFileName(indexed, name);
            try {
                io = std::make_unique<KqIO>(path, KQIO_READ);
            } catch (KqException &) {
                // Another copy of the program that saves the data removes
                // its index files, maybe between the look and the open: the
                // index is built from the data, as when no file was there.
                if (KqIOInterface::Exists(path))
                    throw;
            }
        }
        // The name may lead to another family's data by now (copied or
        // renamed over this one since the open) with its own index files,
        // or to none: the index of the records this object reads is then
        // built from them. Looked at once the index file is open: a family
        // is put in place data first, so an index file opened while the
        // name still led to these records is theirs.
        const bool foreign = io != nullptr && !ReadsTheNamedDataFile();
        if (foreign)
            io.reset();
        if (io != nullptr) {
            std::unique_ptr<KqIndex> index =
                GetNewIndex(field.GetType(), field.GetLength(), GetNumRecords());
            index->SetUseInverseIndex(field.GetUseInverseIndex());
            try {
                index->Read(*io, adding);
            } catch (KqIndexOutOfDate &) {
                // Written for another number of records than the data
                // holds, the file is out of date as one older than the data
                // is, and is built over from the data as that one is.
                index.reset();
            }
            if (index != nullptr) {
                m_indexes[indexed] = std::move(index);
                m_indexesMayAnswer = true;
            }
            io.reset();
        }
        if (m_indexes[indexed] == nullptr) {
            // A stale file is no start for an empty index: its records are
            // in the data, which the index is built from as when no file
            // is there.
            bool empty = adding && !foreign && !GetIndexFileExists(indexed);
            AddIndexFrom(indexed, empty, nullptr, kIndexVersion, KqGlobalNullProgress, nullptr,
                         true);
        }
        if (m_indexes[indexed] == nullptr)
            missing();
        return m_indexes[indexed].get();
    });
}

void KqFile::VerifyIndexExists(bool rebuild, KqProgressInterface &progress, int16_t version)
{
    KqWithCallpath("VerifyIndexExists()", kClassName, [&] {
        int16_t indexedCount = 0;
        for (KqField *field : m_fields)
            indexedCount = static_cast<int16_t>(indexedCount + (field->GetIndexCount() != 0));
        progress.SetMinimum(0);
        progress.SetMaximum(indexedCount * 100);
        KqSetProgressCaption(progress, 64,
                             "Ensuring the existence of secondary indexes for \"%s\"...",
                             GetTableName());
        progress.SetPosition(0);
        bool goOn = progress.GetContinue();
        // The indexes the loop below builds from the records are built from
        // one reading of them when there are several; a field the shared
        // build leaves without one is built on its own there.
        // Each field's index file, whether there and whether current, looked
        // at once: the loop deletes no other field's file. The data and
        // structure files are looked at once for them all, and each index
        // file once, since a small database's open is mostly such looks.
        std::vector<uint16_t> toBuild;
        std::vector<bool> existing(m_fields.size(), false);
        std::vector<bool> currentFiles(m_fields.size(), false);
        const int64_t changed = indexedCount > 0 ? LastRecordsChange() : 0;
        for (size_t j = 0; indexedCount > 0 && j < m_fields.size() && goOn; ++j) {
            KqField &field = *m_fields[static_cast<int32_t>(j)];
            uint16_t number = static_cast<uint16_t>(j);
            const int64_t built = IndexFileTime(number);
            existing[j] = built >= 0;
            currentFiles[j] = existing[j] && built > changed && !m_indexFilesDistrusted;
            if (field.GetIndexCount() == 0 || field.GetIsMapped() || field.GetType() == 'B')
                continue;
            if (!rebuild && (m_indexes[number] != nullptr || currentFiles[j]))
                continue;
            toBuild.push_back(number);
        }
        std::vector<std::unique_ptr<KqIndex>> built;
        if (toBuild.size() > 1) {
            int32_t currentRecord = GetCurrentRecordNumber();
            progress.SetSubMinimum(0);
            progress.SetSubMaximum(indexedCount * 100 - 1);
            KqProgressInterface &sub = progress.GetSubProgress();
            built = KqIndex::BuildSeveral(*this, toBuild, sub);
            progress.ReleaseSubProgress(sub);
            if (currentRecord > 0 && currentRecord <= GetNumRecords())
                GotoRecord(currentRecord, nullptr);
        }
        auto prebuilt = [&](uint16_t number) -> std::unique_ptr<KqIndex> {
            for (size_t b = 0; b < built.size(); ++b)
                if (toBuild[b] == number)
                    return std::move(built[b]);
            return nullptr;
        };
        KqString errors;
        int16_t done = 0;
        for (size_t j = 0; indexedCount > 0 && j < m_fields.size() && goOn; ++j) {
            KqField &field = *m_fields[static_cast<int32_t>(j)];
            uint16_t number = static_cast<uint16_t>(j);
            progress.SetPosition(done * 100);
            goOn = progress.GetContinue();
            KqSetProgressDetail(progress, 32, "%hd out of %hd", static_cast<int16_t>(done + 1),
                                indexedCount);
            bool exists = existing[j];
            bool indexed = field.GetIndexCount() != 0;
            // A stale index file is built again as a missing one is.
            bool current = currentFiles[j];
            if (rebuild) {
                // A loaded index goes too, written or not.
                if (exists) {
                    KqString name;
                    KqIOInterface::Delete(GetIndexFileName(number, name));
                }
                m_indexes[number].reset();
                exists = false;
                current = false;
            }
            if (indexed)
                ++done;
            if (indexed && !current && !field.GetIsMapped() && m_indexes[number] == nullptr) {
                progress.SetSubMinimum((done - 1) * 100);
                progress.SetSubMaximum(done * 100 - 1);
                KqProgressInterface &sub = progress.GetSubProgress();
                try {
                    std::unique_ptr<KqIndex> index = prebuilt(number);
                    if (index != nullptr)
                        AddIndexFrom(number, false, nullptr, version, sub, std::move(index), true);
                    else
                        AddIndexFrom(number, false, nullptr, version, sub, nullptr, true);
                } catch (KqException &error) {
                    errors << "Error in building index for " << field.GetName()
                           << ", error = " << error.GetMessage() << "\r\n";
                }
                progress.ReleaseSubProgress(sub);
            }
            if (exists && !indexed && !field.GetIsMapped()) {
                KqString name;
                KqIOInterface::Delete(GetIndexFileName(number, name));
            }
            if (field.GetIsMapped()) {
                bool found = false;
                for (KqField *other : m_fields)
                    found = found || strcasecmp(other->GetName(), field.GetMappedFieldName()) == 0;
                if (!found)
                    errors << "Field" << static_cast<int>(j)
                           << " is mapped to a non-existent field."
                           << "\r\n";
            }
        }
        if (!errors.GetIsEmpty())
            KqThrowException("%s", kClassName, errors.GetCString());
    });
}

void KqFile::LoadIndexes()
{
    KqWithCallpath("LoadIndexes()", kClassName, [&] {
        VerifyIndexExists(false, KqGlobalNullProgress, kIndexVersion);
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[static_cast<int32_t>(i)]->GetIndexCount() != 0)
                GetIndex(static_cast<uint16_t>(i), false);
        }
    });
}

void KqFile::SetIndexingState(bool on)
{
    KqWithCallpath("SetIndexingState()", kClassName, [&] {
        if (!on && m_indexingEnabled)
            ClearIndexes(false);
        m_indexingEnabled = on;
    });
}

void KqFile::Search(uint16_t fieldNumber, const void *value, const void *upper, KqSet &result,
                    int32_t, bool alternate)
{
    KqWithCallpath("Search(single)", kClassName, [&] {
        if (!m_indexingEnabled)
            KqThrowException("Indexing must be enabled to perform a search.", kClassName);
        GetIndex(fieldNumber, false)->Search(value, upper, result, alternate);
    });
}

void KqFile::RemoveIndex(const char *fieldName)
{
    KqWithCallpath("RemoveIndex()", kClassName, [&] { RemoveIndex(GetFieldNumber(fieldName)); });
}

void KqFile::RemoveIndex(uint16_t fieldNumber)
{
    KqWithCallpath("RemoveIndex()", kClassName, [&] {
        KqString name;
        if (KqIOInterface::Exists(GetIndexFileName(fieldNumber, name)))
            KqIOInterface::Delete(name);
    });
}

// ---- Transactions ----------------------------------------------------------------

KqTransactionOld *KqFile::BeginTransaction(bool lock)
{
    return KqWithCallpath("BeginTransaction()", kClassName, [&] {
        if (m_transaction != nullptr)
            KqThrowException(
                "Transaction already in process.  Only one transaction allowed at a time.",
                kClassName);
        if (lock) {
            if (m_sharedLocks > 0)
                KqThrowException("File is under a shared lock; no writes are allowed.", kClassName);
            Lock(KQLOCK_WRITE);
        }
        try {
            auto transaction = std::make_unique<KqTransactionOld>(*this);
            // Every index the file should have is loaded first, so that the
            // changes of the transaction keep each of them in step.
            LoadIndexes();
            m_transaction = transaction.release();
            m_transactionHoldsLock = lock;
        } catch (...) {
            if (lock)
                Unlock(KQLOCK_WRITE);
            throw;
        }
        m_listeners.FLTransactionBegun(*this);
        return static_cast<KqTransactionOld *>(m_transaction);
    });
}

void KqFile::RegisterTransaction(KqTransaction *transaction)
{
    KqWithCallpath("RegisterTransaction()", kClassName, [&] {
        if (m_transaction != nullptr)
            return;
        if (m_sharedLocks > 0)
            KqThrowException("File is under a shared lock; no writes are allowed.", kClassName);
        m_transactionHoldsLock = false;
        m_transaction = transaction;
        m_listeners.FLTransactionBegun(*this);
    });
}

void KqFile::EndTransaction(KqTransaction *transaction)
{
    KqWithCallpath("EndTransaction()", kClassName, [&] {
        if (dynamic_cast<KqTransactionNew *>(transaction) != nullptr) {
            delete transaction;
            return;
        }
        bool old = dynamic_cast<KqTransactionOld *>(transaction) != nullptr;
        bool database = dynamic_cast<KqDatabaseTransactionOld *>(transaction) != nullptr;
        if (!old && !database)
            return;
        if (transaction != m_transaction)
            KqThrowException("No transaction in process.", kClassName);
        // What the transaction changed is written before it ends and before
        // its lock goes, so that a full disk is reported here, to the one
        // who ended it, and a writer that takes the lock next finds every
        // byte. The transaction ends even so.
        std::exception_ptr failure;
        try {
            Flush();
        } catch (...) {
            failure = std::current_exception();
        }
        FinishTransaction(failure);
    });
}

// The end of the running transaction after its records were written (or
// failed to be, failure): the transaction object, its lock, the listeners.
void KqFile::FinishTransaction(std::exception_ptr failure)
{
    KqTransaction *transaction = m_transaction;
    // A transaction over several files belongs to whoever began it.
    if (dynamic_cast<KqTransactionOld *>(transaction) != nullptr)
        delete transaction;
    m_transaction = nullptr;
    if (m_transactionHoldsLock) {
        m_transactionHoldsLock = false;
        try {
            Unlock(KQLOCK_WRITE);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    m_listeners.FLTransactionEnded(*this);
    if (failure)
        std::rethrow_exception(failure);
}

KqTransactionNew *KqFile::StartTransaction(int32_t number, const char *text)
{
    return KqWithCallpath("StartTransaction()", kClassName, [&] {
        if (m_transactionLog == nullptr)
            KqThrowException("New transactions require the ability to create a log file",
                             kClassName);
        return new KqTransactionNew(*this, number, text);
    });
}

KqFileTransactionLog *KqFile::GetTransactionLog()
{
    return KqWithCallpath("GetTransactionLog()", kClassName, [&] {
        if (m_transactionLog == nullptr)
            KqThrowException("No transaction log available; file is either not open or read-only.",
                             kClassName);
        return m_transactionLog.get();
    });
}

void KqFile::AppendRecord(KqTransaction *transaction, KqFileRecord *record)
{
    KqWithCallpath("AppendRecord()", kClassName, [&] {
        if (transaction == nullptr)
            KqThrowException("NULL transaction pointer passed to AppendRecord()", kClassName);
        KqAppendAction action(record != nullptr ? *record : *m_currentRecord);
        transaction->AddAction(*this, action);
    });
}

void KqFile::SaveRecord(KqTransaction *transaction, int32_t recordNumber, KqFileRecord &record)
{
    KqWithCallpath("SaveRecord", kClassName, [&] {
        if (transaction == nullptr)
            KqThrowException("NULL transaction pointer passed to SaveRecord()", kClassName);
        KqModifyAction action(static_cast<uint32_t>(recordNumber), record);
        transaction->AddAction(*this, action);
    });
}

// ---- Primary keys and record changes --------------------------------------------------

namespace {
// The native form of a field's value in a buffer sized for the field: text
// and its NUL, the 17 timestamp digits and a NUL, or a number.
std::vector<unsigned char> &NativeValue(KqFileRecord &record, uint16_t fieldNumber,
                                        std::vector<unsigned char> &buffer)
{
    size_t size =
        static_cast<size_t>(std::max<int16_t>(record.GetFieldLength(fieldNumber), 0)) + 32;
    buffer.assign(size, 0);
    record.GetField(fieldNumber, buffer.data(), static_cast<uint32_t>(size));
    return buffer;
}
} // namespace

int32_t KqFile::GetRecordNumberByKey(KqFileRecord &key)
{
    return KqWithCallpath("GetRecordNumberByKey()", kClassName, [&] {
        if (m_primaryKeyFields == 0)
            KqThrowException("No primary key defined for this file", kClassName);
        KqSet result(m_systemSet.GetNumRecords(), true);
        KqSet scratch(m_systemSet.GetNumRecords(), false);
        std::vector<unsigned char> value;
        for (uint16_t i = 0; i < m_primaryKeyFields; ++i) {
            scratch.ClearAllRecords();
            Search(i, NativeValue(key, i, value).data(), nullptr, scratch, 0, false);
            result.AndSet(scratch);
        }
        return result.GetNextInSet(0);
    });
}

void KqFile::VisitRecords(int32_t first, int32_t last, KqFileRecord &record,
                          const std::function<void(int32_t)> &visit)
{
    for (int32_t r = first; r <= last; ++r) {
        GotoRecord(r, &record);
        visit(r);
    }
}

int32_t KqFile::GotoRecordByPrimaryKeys(KqFileRecord &key, KqFileRecord *target)
{
    return KqWithCallpath("GotoRecordByPrimaryKeys()", kClassName, [&] {
        int32_t n = GetRecordNumberByKey(key);
        if (n != 0)
            GotoRecord(n, target);
        return n;
    });
}

int32_t KqFile::DataInsert(int32_t, KqFileRecord &record)
{
    return KqWithCallpath("DataInsert()", kClassName, [&] { return DataAppend(record); });
}

int32_t KqFile::DataAdd(KqFileRecord &record)
{
    return KqWithCallpath("DataAdd()", kClassName, [&] {
        int32_t n = GetRecordNumberByKey(record);
        if (n != 0)
            KqThrowException(
                "Attempting to add new record, but the primary keys match those of record %d",
                kClassName, n);
        return DataAppend(record);
    });
}

int32_t KqFile::DataRemove(KqFileRecord &key, KqFileRecord *oldImage)
{
    return KqWithCallpath("DataRemove()", kClassName, [&] {
        int32_t n = GetRecordNumberByKey(key);
        if (n == 0)
            KqThrowException("Keys not found in file", kClassName);
        DataDelete(n, oldImage);
        return n;
    });
}

int32_t KqFile::DataUpdate(KqFileRecord &record, KqFileRecord *oldImage)
{
    return KqWithCallpath("DataUpdate()", kClassName, [&] {
        int32_t n = GetRecordNumberByKey(record);
        if (n == 0)
            KqThrowException("Keys not found in file", kClassName);
        return DataModify(n, record, oldImage);
    });
}

void KqFile::DataReplace(KqFileRecord &key, KqFileRecord &record, KqFileRecord *oldImage,
                         int32_t &oldNumber, int32_t &newNumber)
{
    KqWithCallpath("DataReplace()", kClassName, [&] {
        std::unique_ptr<KqFileRecord> own;
        if (oldImage == nullptr) {
            own.reset(GetNewRecord());
            oldImage = own.get();
        }
        oldNumber = DataRemove(key, oldImage);
        try {
            newNumber = DataAdd(record);
        } catch (KqException &error) {
            // The removed record goes back; when it cannot, the caller must
            // hear that the file lost it, not that nothing happened.
            try {
                DataAdd(*oldImage);
            } catch (KqException &restore) {
                ThrowKqRollbackFailure(
                    "The replaced record could not be restored (\"%s\") after \"%s\"", kClassName,
                    error.GetCallpath(), restore.GetMessage(), error.GetMessage());
            }
            throw;
        }
    });
}

KqIndex *KqFile::MaintainedIndex(uint16_t fieldNumber, int32_t change)
{
    // An index that is neither loaded nor stored is built from the data when
    // it is next used, change included; one that is stored is read, whatever
    // record count the change has left it with. A stale file (older than
    // the data) counts as not stored: a build from the data takes the
    // change in.
    if (m_indexes[fieldNumber] != nullptr)
        return m_indexes[fieldNumber].get();
    if (!GetIndexFileIsCurrent(fieldNumber))
        return nullptr;
    KqIndex *index = GetIndex(fieldNumber, true);
    // A stored index of another count than the records had before the
    // change is out of date as a stale file is: it goes, and the build
    // from the data takes the change in. (A record a clustered file moves
    // as it modifies it is taken out and put back, which looks so too and
    // costs such an index a build.)
    if (index->GetNumRecords() + change != GetNumRecords()) {
        m_indexes[fieldNumber].reset();
        try {
            RemoveIndex(fieldNumber);
        } catch (KqException &) {
            m_indexFilesDistrusted = true;
        }
        return nullptr;
    }
    return index;
}

void KqFile::IndexesOutOfStep()
{
    m_indexesMayAnswer = false;
    ForgetIndexes();
    if (GetFileName()[0] == '\0')
        return;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const KqField &field = *m_fields[static_cast<int32_t>(i)];
        if (field.GetIndexCount() == 0 || field.GetIsMapped())
            continue;
        KqString name;
        try {
            if (KqIOInterface::Exists(GetIndexFileName(static_cast<uint16_t>(i), name)))
                KqIOInterface::Delete(name);
        } catch (KqException &) {
            // The write goes on: the file is only not read again, here.
            m_indexFilesDistrusted = true;
        }
    }
}

void KqFile::DropIndex(uint16_t fieldNumber)
{
    m_indexes[fieldNumber].reset();
    RemoveIndex(fieldNumber);
}

template <class Change> void KqFile::UpdateIndexes(int32_t records, Change &&change)
{
    // Changes made while indexing is off keep no index.
    if (!m_indexingEnabled) {
        if (m_indexesMayAnswer)
            IndexesOutOfStep();
        return;
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        uint16_t n = static_cast<uint16_t>(i);
        KqField &field = *m_fields[n];
        if (field.GetIndexCount() == 0 || field.GetIsMapped())
            continue;
        // A blob index is built again from the blobs when next used: the
        // native form of a blob field is its bytes, not the blob number its
        // index wants.
        if (field.GetType() == 'B') {
            DropIndex(n);
            continue;
        }
        if (KqIndex *index = MaintainedIndex(n, records))
            change(*index, n);
    }
}

void KqFile::FileMaintenanceAdd(int32_t position, KqFileRecord &record)
{
    KqWithCallpath("FileMaintenanceAdd()", kClassName, [&] {
        std::vector<unsigned char> value;
        UpdateIndexes(1, [&](KqIndex &index, uint16_t n) {
            index.InsertRecord(position, NativeValue(record, n, value).data());
        });
        if (m_maintenanceEnabled) {
            m_cachedPosition = 0;
            m_systemSet.AddToSet(position, m_newRecordsSelected);
            m_allRecordsSet.AddToSet(position, true);
            m_listeners.FLRecordAdded(*this, position, record);
        }
    });
}

void KqFile::FileMaintenanceDelete(int32_t position)
{
    KqWithCallpath("FileMaintenanceDelete()", kClassName, [&] {
        UpdateIndexes(-1, [&](KqIndex &index, uint16_t) { index.DeleteRecord(position); });
        if (m_maintenanceEnabled) {
            m_cachedPosition = 0;
            m_systemSet.DeleteFromSet(position);
            m_allRecordsSet.DeleteFromSet(position);
            m_listeners.FLRecordRemoved(*this, position, *m_scratchRecord);
        }
        if (GetCurrentRecordNumber() == position && GetNumRecords() > 0)
            GotoRecord(std::max(position - 1, 1), nullptr);
    });
}

void KqFile::FileMaintenanceModify(int32_t position, KqFileRecord &oldRecord,
                                   KqFileRecord &newRecord)
{
    KqWithCallpath("FileMaintenanceModify()", kClassName, [&] {
        std::vector<unsigned char> value;
        UpdateIndexes(0, [&](KqIndex &index, uint16_t n) {
            index.UpdateRecord(position, NativeValue(newRecord, n, value).data());
        });
        if (m_maintenanceEnabled)
            m_listeners.FLRecordChanged(*this, position, oldRecord, position, newRecord);
    });
}

void KqFile::FileMaintenanceReplace(int32_t oldPosition, int32_t newPosition,
                                    KqFileRecord &oldRecord, KqFileRecord &record)
{
    KqWithCallpath("FileMaintenanceReplace()", kClassName, [&] {
        std::vector<unsigned char> value;
        UpdateIndexes(0, [&](KqIndex &index, uint16_t n) {
            index.DeleteRecord(oldPosition);
            index.InsertRecord(newPosition, NativeValue(record, n, value).data());
        });
        if (m_maintenanceEnabled) {
            m_cachedPosition = 0;
            auto member = [](KqSet &set, int32_t r) {
                if (r < 1 || r > set.GetNumRecords())
                    KqThrowException("Set record value of %ld not valid for set with %ld records.",
                                     kClassName, static_cast<long>(r),
                                     static_cast<long>(set.GetNumRecords()));
                return set.GetNextInSet(r - 1) == r;
            };
            bool wasSelected = member(m_systemSet, oldPosition);
            bool wasInAll = member(m_allRecordsSet, oldPosition);
            m_systemSet.DeleteFromSet(oldPosition);
            m_allRecordsSet.DeleteFromSet(oldPosition);
            m_systemSet.AddToSet(newPosition, m_newRecordsSelected);
            m_allRecordsSet.AddToSet(newPosition, true);
            m_listeners.FLRecordReplaced(*this, oldPosition, oldRecord, newPosition, record,
                                         wasSelected, wasInAll);
        }
        GotoRecord(newPosition, nullptr);
    });
}

// ---- Record changes, copying and sorting ---------------------------------------

void KqFile::WithFamilyMarked(const std::function<void()> &work)
{
    const KqString data(GetFileName());
    KqFamilyWork mark(
        data, [&data](const std::string &left) { FinishFamilyWork(data.GetCString(), left); });
    work();
    mark.Done();
}

void KqFile::Sort(KqVector<uint16_t> &keyFields, KqProgressInterface &progress,
                  const char *temporaryDirectory, uint32_t recordsInMemory, uint32_t cacheBytes,
                  bool rebuildIndexes)
{
    KqWithCallpath("Sort()", kClassName, [&] {
        WithFamilyMarked([&] {
            KqSortFileWrapper wrapper(*this, keyFields);
            KqSortCKey criterion(wrapper.GetKeyLength());
            KqSort sort(criterion, temporaryDirectory, kSortFiles, recordsInMemory, cacheBytes);
            KqSetProgressDetail(progress, 64, "File \"%s\"", GetTableName());
            sort.Sort(wrapper, wrapper, progress);
            if (rebuildIndexes) {
                // Indexing is off while the wrapper lives; the indexes are built
                // from the sorted records with it on.
                SetIndexingState(true);
                VerifyIndexExists(true, progress, kIndexVersion);
            }
        });
    });
}

void KqFile::KqDecrypt(const char *) {}

void KqFile::KqEncrypt(const char *) {}

double KqFile::GetFractionUsed() { return 1.0; }

void KqFile::PackData() {}

// ---- Structure file ------------------------------------------------------------

namespace {
constexpr const char *kStructureExtension = ".kqs";
constexpr const char *kDefaultStructureName = "default";
constexpr int kStructureOpenFlags = KQIO_READ_SHARED;
constexpr const char *kFileInfo = "FileInfo";
constexpr const char *kPasswordKey = "Password";
constexpr const char *kUserFlagCount = "UserFlagCount";
constexpr uint16_t kMaxPasswordLength = 32767;

KqString SectionName(const char *prefix, int32_t number)
{
    KqString name;
    name.printf("%s%d", prefix, number);
    return name;
}

bool HasSection(KqIniFile &ini, const char *name)
{
    return ini.GetSectionIndex(name, 0, false) >= 0;
}

// Splits a UserFlag value at ";" outside double quotes, dropping the quotes.
std::vector<KqString> SplitUserFlag(const char *value)
{
    std::vector<KqString> parts(1);
    bool quoted = false;
    for (const char *c = value; *c != '\0'; ++c) {
        if (*c == '"')
            quoted = !quoted;
        else if (*c == ';' && !quoted)
            parts.emplace_back();
        else
            parts.back().Append(*c);
    }
    return parts;
}
} // namespace

KqIniFile *KqFile::GetIniFile(const char *dataFileName)
{
    return KqWithCallpath("GetIniFile()", kClassName, [&] {
        KqFileName name(dataFileName);
        name.SetExtension(kStructureExtension);
        KqString path(name.GetFullPath());
        if (!KqIOInterface::Exists(path)) {
            name.SetFileName(kDefaultStructureName);
            path = name.GetFullPath();
            if (!KqIOInterface::Exists(path))
                KqThrowFileException("Unable to open .KQS for %s", kClassName, dataFileName,
                                     dataFileName);
        }
        return new KqIniFile(path, true, false, kStructureOpenFlags);
    });
}

KqIniFile *KqFile::CreateIniFile(const char *dataFileName)
{
    return KqWithCallpath("CreateIniFile()", kClassName, [&] {
        KqFileName name(dataFileName);
        name.SetExtension(kStructureExtension);
        auto ini = std::make_unique<KqIniFile>();
        ini->SetName(name.GetFullPath(), true, kStructureOpenFlags);
        return ini.release();
    });
}

void KqFile::ReadStructureFrom(const char *structureFileName)
{
    KqWithCallpath("ReadStructure", kClassName, [&] {
        std::unique_ptr<KqIniFile> ini(
            new KqIniFile(structureFileName, true, false, kStructureOpenFlags));
        ReadStructure(ini.get());
    });
}

void KqFile::ReadStructure(KqIniFile *ini)
{
    KqWithCallpath("ReadStructure", kClassName, [&] {
        std::unique_ptr<KqIniFile> owned;
        if (ini == nullptr) {
            owned.reset(GetIniFile(GetFileName()));
            ini = owned.get();
        }
        KqIniSection &info = *ini->GetSection(kFileInfo);
        m_title = info.GetString("Title", GetFileName());
        m_information = info.GetString("Information", "");
        m_inputLayout = info.GetString("InputLayout", "");
        m_inputLayoutNumber = static_cast<uint16_t>(info.GetInt("InputLayoutNumber", 0));
        m_primaryKeyFields = static_cast<uint16_t>(info.GetInt("PrimaryKeyFields", 0));
        m_relateFieldCount = static_cast<uint16_t>(info.GetInt("Number of Relate Fields", 0));
        for (uint16_t i = 0; i < m_relateFieldCount; ++i)
            m_relateFields.push_back(KqString(info.GetString(SectionName("Relate Field", i), "")));

        KqString scrambled(info.GetString(kPasswordKey, ""));
        if (!scrambled.GetIsEmpty()) {
            uint16_t length = static_cast<uint16_t>(
                std::min<int32_t>(scrambled.GetLength() / 2, kMaxPasswordLength));
            std::vector<unsigned char> bytes(length + 1u, 0);
            info.GetBinaryString(kPasswordKey, bytes.data(), static_cast<uint16_t>(length + 1), 0);
            KqFileRecord::Decrypt(bytes.data(), length, KqFileRecord::kPasswordKey);
            bytes[length] = '\0';
            if (m_password != reinterpret_cast<const char *>(bytes.data()))
                KqThrowFileException("Invalid password", kClassName, GetFileName());
        }
        for (int32_t n = 1;; ++n) {
            KqString category(info.GetString(SectionName("Category", n), ""));
            if (category.GetIsEmpty())
                break;
            m_categories.push_back(category);
        }
        ReadUserFlags(info, true);
        ReadFieldArray(*ini, m_fields, nullptr);
    });
}

void KqFile::ReadUserFlags(KqIniSection &section, bool clear)
{
    KqWithCallpath("ReadUserFlags()", kClassName, [&] {
        if (clear)
            m_userFlagTypes.Erase();
        int32_t count = section.GetInt(kUserFlagCount, 0);
        uint32_t position = 0;
        for (int32_t k = 1; k <= count; ++k) {
            if (position > 31)
                KqThrowFileException("Too many unknown flags", kClassName, GetFileName());
            KqString value(section.GetString(SectionName("UserFlag", k), ""));
            std::vector<KqString> parts = SplitUserFlag(value);
            if (parts.size() != 4)
                KqThrowException("Bad UserFlag string \"%s\"", kClassName, value.GetCString());
            uint32_t mask = static_cast<uint32_t>(std::strtoul(parts[2], nullptr, 10)) << position;
            uint32_t width = static_cast<uint32_t>(std::strtoul(parts[3], nullptr, 10));
            bool known = false;
            for (const KqFlagType *flag : KqFlagType::GetStandardFlagTypes())
                known = known || std::strcmp(flag->GetName(), parts[0]) == 0;
            if (known)
                continue;
            m_userFlagTypes.push_back(new KqFlagType(parts[0], parts[1], mask, false));
            position += width;
        }
    });
}

void KqFile::ReadFieldArray(KqIniFile &ini, KqPointerVector<KqField> &fields,
                            KqPointerVector<KqFlagType> *flagTypes)
{
    KqWithCallpath("ReadFieldArray()", kClassName, [&] {
        if (flagTypes == nullptr)
            flagTypes = &m_userFlagTypes;
        for (int32_t n = 1; HasSection(ini, SectionName("Field", n)); ++n) {
            KqIniSection &own = *ini.GetSection(SectionName("Field", n));
            std::unique_ptr<KqField> made(GetNewField());
            fields.push_back(made.get());
            KqField &field = *made.release();
            KqString mappedTo(own.GetString("MappedTo", ""));
            if (own.FindKey("MappedTo") < 0) {
                field.Read(static_cast<uint16_t>(n - 1), own, flagTypes);
                continue;
            }
            uint16_t targetNumber = 0;
            KqIniSection *target = FindFieldByName(ini, mappedTo, targetNumber);
            if (target == nullptr)
                KqThrowFileException("Field %d is mapped to \"%s\", which no field section names",
                                     kClassName, GetFileName(), n - 1, mappedTo.GetCString());
            field.Read(targetNumber, *target, flagTypes);
            field.ReadMappedField(static_cast<uint16_t>(n - 1), own, flagTypes);
        }
    });
}

KqIniSection *KqFile::FindFieldByName(KqIniFile &ini, const char *name, uint16_t &number)
{
    return KqWithCallpath("FindFieldByName()", kClassName, [&]() -> KqIniSection * {
        for (int32_t n = 1; HasSection(ini, SectionName("Field", n)); ++n) {
            KqIniSection *section = ini.GetSection(SectionName("Field", n));
            if (std::strcmp(section->GetString("FieldName", ""), name) == 0) {
                number = static_cast<uint16_t>(n - 1);
                return section;
            }
        }
        return nullptr;
    });
}

void KqFile::WriteStructure(KqIniFile *ini, KqPointerVector<KqField> *fields)
{
    // Without an ini file, a new structure file is made; the old one is
    // replaced only once the new one is whole. The keys add their own trail
    // line.
    std::unique_ptr<KqIniFile> owned;
    if (ini == nullptr) {
        owned.reset(KqWithCallpath("WriteStructure", kClassName,
                                   [&] { return CreateIniFile(GetFileName()); }));
        ini = owned.get();
    }
    WriteStructureKeys(*ini, fields);
    KqWithCallpath("WriteStructure", kClassName, [&] {
        if (ini->GetName() != nullptr)
            ini->Write(true, kStructureOpenFlags);
    });
}

void KqFile::WriteStructureKeys(KqIniFile &ini, KqPointerVector<KqField> *fields)
{
    KqWithCallpath("WriteStructure", kClassName, [&] {
        KqIniSection &info = *ini.GetSection(kFileInfo);
        info.SetString("FileName", m_fileName.GetCompleteFileName());
        info.SetString("Title", m_title);
        info.SetString("Information", m_information);
        info.SetString("InputLayout", m_inputLayout);
        info.SetInt("InputLayoutNumber", m_inputLayoutNumber);
        info.SetInt("PrimaryKeyFields", m_primaryKeyFields);
        if (!m_password.GetIsEmpty()) {
            uint16_t length = static_cast<uint16_t>(
                std::min<int32_t>(m_password.GetLength(), kMaxPasswordLength));
            std::vector<unsigned char> bytes(m_password.GetCString(),
                                             m_password.GetCString() + length);
            bytes.push_back(0);
            KqFileRecord::Encrypt(bytes.data(), length, KqFileRecord::kPasswordKey);
            info.SetBinaryString(kPasswordKey, bytes.data(), length);
        }
        for (int16_t i = 0; i < GetNumCategories(); ++i)
            info.SetString(SectionName("Category", i + 1), m_categories[i]);
        WriteUserFlags(info);
        WriteFieldArray(fields != nullptr ? *fields : m_fields, ini, nullptr);
    });
}

void KqFile::WriteUserFlags(KqIniSection &section)
{
    KqWithCallpath("WriteUserFlags()", kClassName, [&] {
        section.SetString(kUserFlagCount, "0");
        int32_t written = 0;
        auto write = [&](const KqFlagType &flag) {
            KqString line;
            line.printf("%s;\"%s\";%u;%u", flag.GetName(), flag.GetDescription(),
                        flag.GetMask() >> flag.GetShift(), static_cast<unsigned>(flag.GetWidth()));
            section.SetString(SectionName("UserFlag", ++written), line);
        };
        for (const KqFlagType *flag : KqFlagType::GetStandardFlagTypes()) {
            if (!flag->GetIsStandard())
                write(*flag);
        }
        for (const KqFlagType *flag : m_userFlagTypes)
            write(*flag);
        section.SetInt(kUserFlagCount, written);
    });
}

void KqFile::WriteFieldArray(KqPointerVector<KqField> &fields, KqIniFile &ini,
                             KqPointerVector<KqFlagType> *flagTypes)
{
    KqWithCallpath("WriteFieldArray()", kClassName, [&] {
        if (flagTypes == nullptr)
            flagTypes = &m_userFlagTypes;
        for (size_t i = 0; i < fields.size(); ++i) {
            KqIniSection &section =
                *ini.GetSection(SectionName("Field", static_cast<int32_t>(i) + 1));
            fields[static_cast<int32_t>(i)]->Write(section, flagTypes);
        }
    });
}

// ---- Copying, renaming, deleting and creating ------------------------------------

namespace {
// The path of a member of a data file's family: the name with another
// extension.
KqString Member(const char *name, const char *extension)
{
    KqFileName path(name);
    path.SetExtension(extension);
    return KqString(path.GetFullPath());
}

KqString IndexMember(const char *name, int32_t fieldNumber)
{
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03d", fieldNumber % 1000);
    return Member(name, extension);
}

void DeleteIfThere(const char *path)
{
    if (KqIOInterface::Exists(path))
        KqIOInterface::Delete(path);
}

constexpr const char *kBlobExtension = ".kqb";
// The index files a family without a structure file may have.
constexpr int32_t kUnknownFieldCount = 500;
} // namespace

namespace {
// A source family is read under its data file's read lock, the lock its
// writers take to change records, indexes and memos: none of them changes
// while the copy reads them. A sort that put a new data file in place while
// this waited is followed to it. Taken by Take, and let go and taken again
// while a dead writer's work on the records is undone.
class FamilyReadLock
{
public:
    explicit FamilyReadLock(const KqString &data) : m_data(data) {}
    ~FamilyReadLock()
    {
        try {
            Release();
        } catch (KqException &) {
        }
    }
    FamilyReadLock(const FamilyReadLock &) = delete;
    FamilyReadLock &operator=(const FamilyReadLock &) = delete;

    void Take()
    {
        if (!KqIOInterface::Exists(m_data))
            return;
        for (;;) {
            m_io.Open(m_data, KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
            m_io.LockUnlessHeldHere(KQLOCK_READ);
            if (m_io.IsStillNamed())
                return;
            Release();
        }
    }
    void Release()
    {
        if (m_io.GetIsOpen()) {
            m_io.UnLock(KQLOCK_READ, 0, 0);
            m_io.Close();
        }
    }

private:
    KqString m_data;
    KqIO m_io;
};

// A member of the set that is a copy of a source file's bytes: all of
// them, or as many of the first as `size` says of the open source.
KqFileToWrite CopyOf(const KqString &target, const KqString &source,
                     std::function<nativeint(KqIO &)> size = nullptr)
{
    return {target,
            [source, size](KqIO &out) {
                KqIO in(source, KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
                KqIOInterface::CopyBlockToFile(in, out, 0, 0, size ? size(in) : in.GetFileSize64(),
                                               KqGlobalNullProgress);
                in.Close();
            },
            KqString()};
}
} // namespace

int64_t KqFile::CopiedDataSize(KqIO &in) { return in.GetFileSize64(); }

void KqFile::Copy(const char *target, const char *source, int32_t, bool structure, bool data)
{
    KqWithCallpath("Copy()", kClassName,
                   [&] { CopyFamily(target, source, structure, data, true, nullptr); });
}

void KqFile::CopyFamily(const char *target, const char *source, bool structure, bool data,
                        bool nameInStructure, const char *companion)
{
    const KqString sourceData = Member(source, GetFileTypeExtension());
    const KqString targetData = Member(target, GetFileTypeExtension());
    const KqString sourceStructure = Member(source, kStructureExtension);
    if (os::SameFile(targetData.GetCString(), sourceData.GetCString()))
        KqThrowException("Cannot copy file \"%s\" onto itself (\"%s\")", kClassName,
                         sourceData.GetCString(), targetData.GetCString());
    // A caller that holds the source locked through this object already
    // keeps its writers out; a lock of its own would wait on that one.
    const bool held = (GetWriteLockCount() > 0 || GetSharedLockCount() > 0) &&
                      os::SameFile(GetFileName(), sourceData.GetCString());
    FamilyReadLock lock(sourceData);
    if (!held)
        TakeFamilyLockFirst(
            sourceData, [&lock] { lock.Take(); }, [&lock] { lock.Release(); });
    KqFamilyWork work(targetData.GetCString(), [&targetData](const std::string &left) {
        FinishFamilyWork(targetData.GetCString(), left);
    });
    WriteFamilySet(target, source, structure, data, nameInStructure, companion);
    work.Done();
}

void KqFile::WriteFamilySet(const char *target, const char *source, bool structure, bool data,
                            bool nameInStructure, const char *companion)
{
    const KqString sourceData = Member(source, GetFileTypeExtension());
    const KqString targetData = Member(target, GetFileTypeExtension());
    const KqString sourceStructure = Member(source, kStructureExtension);
    if (data) {
        // Lines a writer of the target that died was moving go back first,
        // so that no later undo puts them into the copied data.
        KqTailJournal::Recover(targetData, false);
    }
    // The data first and its structure, then the index files and the memo
    // store: an index file is current only when written after the data.
    std::vector<KqFileToWrite> set;
    if (data)
        set.push_back(
            CopyOf(targetData, sourceData, [this](KqIO &in) { return CopiedDataSize(in); }));
    KqIniFile ini;
    if (structure && !nameInStructure)
        set.push_back(CopyOf(Member(target, kStructureExtension), sourceStructure));
    if (structure && nameInStructure) {
        ini.SetName(sourceStructure, false, kStructureOpenFlags);
        ini.LoadSectionNames(true);
        if (HasSection(ini, kFileInfo)) {
            KqIniSection &info = *ini.GetSection(kFileInfo);
            if (info.FindKey("FileName") >= 0) {
                KqFileName name(targetData);
                info.SetString("FileName", name.GetCompleteFileName());
            }
        }
        set.push_back({Member(target, kStructureExtension),
                       [&ini](KqIO &out) {
                           for (int32_t i = 0; i < ini.GetNumSections(); ++i)
                               ini.GetSection(i)->Write(out);
                       },
                       KqString()});
    }
    if (data && companion != nullptr && KqIOInterface::Exists(Member(source, companion)))
        set.push_back(CopyOf(Member(target, companion), Member(source, companion)));
    std::vector<KqString> staleIndexes;
    if (data) {
        // An index file no newer than the source's records describes other
        // records: it is not copied, and the target's own goes, so that the
        // copy's index is built from its records.
        const int64_t changed = std::max(os::PathModificationTime(sourceData.GetCString()),
                                         os::PathModificationTime(sourceStructure.GetCString()));
        for (int32_t n = 0; n < static_cast<int32_t>(m_fields.size()); ++n) {
            KqString from = IndexMember(source, n);
            KqString to = IndexMember(target, n);
            if (os::PathModificationTime(from.GetCString()) > changed)
                set.push_back(CopyOf(to, from));
            else if (KqIOInterface::Exists(to))
                staleIndexes.push_back(to);
        }
        // The records' memo numbers mean nothing beside another store: a
        // source without one leaves the target an empty one.
        KqString blobs = Member(source, kBlobExtension);
        KqString targetBlobs = Member(target, kBlobExtension);
        if (KqIOInterface::Exists(blobs))
            set.push_back(CopyOf(targetBlobs, blobs));
        else if (KqIOInterface::Exists(targetBlobs))
            set.push_back({targetBlobs, [](KqIO &) {}, KqString()});
        // The target's log speaks of the target's old records: a commit to
        // them that a writer that died left unfinished is not to be undone
        // over the copy. An empty log holds no transaction; the commit's
        // copies, found then with nothing to undo, go at the next open.
        KqString log = Member(target, KqFileTransactionLog::kExtension);
        if (KqIOInterface::Exists(log))
            set.push_back({log, [](KqIO &) {}, KqString()});
    }
    if (set.empty())
        return;
    KqWriteAllBeside(set);
    // Older than the copied records, they would be built anew all the same.
    for (const KqString &stale : staleIndexes) {
        try {
            KqIOInterface::Delete(stale);
        } catch (KqException &) {
        }
    }
}

void KqFile::CopyIndexes(const char *target, const char *source)
{
    KqWithCallpath("CopyIndexes()", kClassName, [&] {
        for (int32_t n = 0; n < static_cast<int32_t>(m_fields.size()); ++n) {
            KqString from = IndexMember(source, n);
            KqString to = IndexMember(target, n);
            // An index the source lacks must not survive beside the copied
            // data: it describes other records.
            if (KqIOInterface::Exists(from))
                KqIOInterface::Copy(to, from, KqGlobalNullProgress);
            else
                DeleteIfThere(to);
        }
    });
}

void KqFile::CopyBlobFile(const char *target, const char *source)
{
    KqWithCallpath("CopyBlobFile()", kClassName, [&] {
        KqString from = Member(source, kBlobExtension);
        if (KqIOInterface::Exists(from))
            KqIOInterface::Copy(Member(target, kBlobExtension), from, KqGlobalNullProgress);
    });
}

namespace {
// What tells the data and structure files of a family from those of one
// made under the same name later: their stamps, "-" for a file not there.
std::string StampsOf(const char *dataFile, const char *extension)
{
    std::string stamps;
    for (const KqString &file :
         {Member(dataFile, extension), Member(dataFile, kStructureExtension)}) {
        const os::FileStamp stamp = os::PathStamp(file.GetCString());
        stamps += stamp.size < 0
                      ? std::string("-")
                      : std::to_string(stamp.device) + " " + std::to_string(stamp.inode) + " " +
                            std::to_string(stamp.size) + " " + std::to_string(stamp.modified);
        stamps += "\n";
    }
    return stamps;
}

// What a mark says is left once a family's files are to be removed: the
// flags, the data file's extension, the data file, then the stamps of the
// data and structure files as the removal found them and the work's own
// token (a random number and a time), so that a mark is told from any other.
std::string RemovalOf(const KqString &dataFile, const char *extension, bool structure, bool data)
{
    std::string left = std::string("remove ") + (structure ? "1" : "0") + (data ? "1" : "0") + "\n";
    left += std::string(extension) + "\n" + os::FullPath(dataFile.GetCString()) + "\n";
    left += StampsOf(dataFile, extension);
    left += std::to_string(std::random_device()()) + " " +
            std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + "\n";
    return left;
}

// Whether the files a left removal names are still the ones it found, or
// gone: a file there with another stamp, or there where it was not, belongs
// to a family made since under the name. A mark that names no stamps (an
// older one) is taken at its word.
bool StillTheFamilyFound(const std::string &left, size_t stampsStart, const std::string &name,
                         const std::string &extension)
{
    std::istringstream found(left.substr(stampsStart));
    std::istringstream now(StampsOf(name.c_str(), extension.c_str()));
    std::string was;
    std::string is;
    for (int file = 0; file < 2; ++file) {
        if (!std::getline(found, was))
            return true;
        std::getline(now, is);
        if (is != "-" && is != was)
            return false;
    }
    return true;
}
} // namespace

void KqFile::RemoveFamily(const char *dataFile, const char *extension, bool structure, bool data)
{
    KqString structureName = Member(dataFile, kStructureExtension);
    if (data) {
        int32_t count = kUnknownFieldCount;
        if (KqIOInterface::Exists(structureName)) {
            KqIniFile ini(structureName, true, true, kStructureOpenFlags);
            count = ini.GetSection(kFileInfo)->GetInt("NumberOfFields", 0);
        }
        DeleteIndexesFor(dataFile, count);
        const KqString dataName = Member(dataFile, extension);
        // The work a writer that died left on the records goes with them.
        DeleteIfThere(KqFileTransactionLog::ImageName(dataName));
        DeleteIfThere(KqFileTransactionLog::BlobImageName(dataName));
        DeleteIfThere(KqTailJournal::NameFor(dataName));
        DeleteIfThere(Member(dataFile, kBlobExtension));
        DeleteIfThere(Member(dataFile, KqFileTransactionLog::kExtension));
        DeleteIfThere(dataName);
    }
    // The structure last: while it is there, it counts the index files.
    if (structure)
        DeleteIfThere(structureName);
}

bool KqFile::FinishFamilyWork(const char *dataFile, const std::string &left)
{
    // A set of the family's files cut short is finished or undone, and the
    // work files its maker wrote beside the family go: a sort's, an index
    // build's, a journal's or a commit copy's not yet whole (their makers
    // hold them locked while they live).
    const KqString folder(KqFileName(dataFile).GetLocation());
    KqRemoveAbandonedSaves(folder);
    const std::string own = KqFileName(dataFile).GetCompleteFileName();
    KqIOInterface::RemoveAbandonedFiles(
        folder, {(own + "~sort").c_str(), (own + "~index").c_str(), KqSort::kRunPrefix,
                 KqTailJournal::WritingPrefix(dataFile).GetCString(),
                 KqFileTransactionLog::CopyingPrefix(dataFile).GetCString(),
                 KqFileTransactionLog::InverseFilePrefix(dataFile).GetCString()});
    if (left.rfind("remove ", 0) != 0)
        return false;
    const size_t flags = std::strlen("remove ");
    const size_t extensionEnd = left.find('\n', flags + 3);
    const size_t nameEnd =
        extensionEnd == std::string::npos ? std::string::npos : left.find('\n', extensionEnd + 1);
    if (left.size() < flags + 3 || nameEnd == std::string::npos)
        KqThrowFileException("A rename or deletion of the file was cut short, and what it left "
                             "to do cannot be read from \"%s\"",
                             kClassName, dataFile, KqFamilyWork::NameFor(dataFile).GetCString());
    const std::string extension = left.substr(flags + 3, extensionEnd - flags - 3);
    const std::string name = left.substr(extensionEnd + 1, nameEnd - extensionEnd - 1);
    if (name != os::FullPath(dataFile)) {
        // The new name's mark of a rename says that the old name goes: it
        // goes under the old name's own mark, the one that said so beside
        // this one. Gone, or saying other work, that mark was finished, and
        // the name holds a family made since; held, its holder finishes
        // it. Not waited for: this process holds a mark already.
        KqFamilyWork::FinishSameLeftWork(name.c_str(), left, [&name](const std::string &same) {
            FinishFamilyWork(name.c_str(), same);
        });
        return true;
    }
    if (StillTheFamilyFound(left, nameEnd + 1, name, extension))
        RemoveFamily(name.c_str(), extension.c_str(), left[flags] == '1', left[flags + 1] == '1');
    return true;
}

void KqFile::Rename(const char *newName, const char *oldName, const char *password)
{
    KqWithCallpath("Rename()", kClassName, [&] {
        if (password != nullptr && password[0] != '\0')
            KqThrowFileException("KqFile's Rename can not handle passwords", kClassName, oldName);
        MoveFamily(newName, oldName);
    });
}

void KqFile::MoveFamily(const char *newName, const char *oldName)
{
    const KqString from = Member(oldName, GetFileTypeExtension());
    const KqString to = Member(newName, GetFileTypeExtension());
    if (os::SameFile(from.GetCString(), to.GetCString()))
        return;
    // The new family is written as one set, as a copy is; the old one is
    // removed once the set is in place. Both families are marked from the
    // first step to the last, and from the set on the marks say the old
    // family goes: cut short, the next open of either name finishes the
    // rename, or finds the old family whole and the new name old or a copy.
    const bool fromFirst = std::string(from.GetCString()) < std::string(to.GetCString());
    auto finish = [](const KqString &data) {
        return [data](const std::string &left) { FinishFamilyWork(data.GetCString(), left); };
    };
    std::unique_ptr<KqFamilyWork> first =
        std::make_unique<KqFamilyWork>(fromFirst ? from : to, finish(fromFirst ? from : to));
    std::unique_ptr<KqFamilyWork> second =
        std::make_unique<KqFamilyWork>(fromFirst ? to : from, finish(fromFirst ? to : from));
    if (!KqIOInterface::Exists(from))
        KqThrowFileException("Unable to rename \"%s\": it does not exist", kClassName, from,
                             from.GetCString());
    const bool targetExisted =
        KqIOInterface::Exists(to) || KqIOInterface::Exists(Member(newName, kStructureExtension));
    // Held until the old files are gone, so that no writer changes them
    // between the copy and the removal; one that opened them before finds
    // them gone at its lock, and is refused. The records a writer that died
    // left half changed are put back first: the work files that would undo
    // it do not go to the new name. A journal it left unfinished goes too.
    FamilyReadLock lock(from);
    KqTailJournal::RemoveAbandonedWriting(from);
    TakeFamilyLockFirst(
        from, [&lock] { lock.Take(); }, [&lock] { lock.Release(); });
    WriteFamilySet(newName, oldName, true, true, true, nullptr);
    // The old name's mark saying its family goes is the point from which
    // the rename is finished, not undone.
    KqFamilyWork &fromWork = fromFirst ? *first : *second;
    KqFamilyWork &toWork = fromFirst ? *second : *first;
    const std::string left = RemovalOf(from, GetFileTypeExtension(), true, true);
    try {
        fromWork.Say(left);
    } catch (KqException &error) {
        // The rename is given up: a new name is left as it was; a family
        // the copy replaced is not there to put back.
        if (!targetExisted)
            RemoveFamily(to, GetFileTypeExtension(), true, true);
        error.AddToMessage(targetExisted ? "; the rename is given up, and both names hold the "
                                           "file's records"
                                         : "; the rename is given up",
                           false);
        throw;
    }
    try {
        try {
            toWork.Say(left);
        } catch (KqException &) {
            // The old name's mark alone finishes the rename.
        }
        RemoveFamily(from, GetFileTypeExtension(), true, true);
    } catch (KqException &error) {
        error.AddToMessage("; the rename is finished by the next open of either name", false);
        throw;
    }
    first->Done();
    second->Done();
}

void KqFile::DeleteFile(const char *name, int32_t, bool structure, bool data)
{
    KqWithCallpath("DeleteFile()", kClassName, [&] {
        const KqString dataName = Member(name, GetFileTypeExtension());
        KqFamilyWork work(dataName, [&dataName](const std::string &left) {
            FinishFamilyWork(dataName.GetCString(), left);
        });
        // No writer is between its lock and its last write as the files go;
        // one that opened them before finds them gone at its lock.
        const bool held = (GetWriteLockCount() > 0 || GetSharedLockCount() > 0) &&
                          os::SameFile(GetFileName(), dataName.GetCString());
        FamilyReadLock lock(dataName);
        if (!held)
            lock.Take();
        // Cut short, the next open of the name finishes the deletion.
        work.Say(RemovalOf(dataName, GetFileTypeExtension(), structure, data));
        try {
            RemoveFamily(dataName, GetFileTypeExtension(), structure, data);
        } catch (KqException &error) {
            error.AddToMessage("; the deletion is finished by the next open of the name", false);
            throw;
        }
        work.Done();
    });
}

void KqFile::Create(const char *name, KqPointerVector<KqField> &, uint16_t, bool)
{
    KqWithCallpath("Create()", kClassName, [&] {
        KqThrowFileException("This driver can not create a new file.", kClassName, name);
    });
}

void KqFile::Empty()
{
    KqWithCallpath("Empty()", kClassName, [&] {
        KqThrowFileException("Empty function not supported", kClassName, GetFileName());
    });
}

void KqFile::CreateAndOpenFrom(const char *newName, KqFile &source,
                               KqPointerVector<KqField> *fields)
{
    KqWithCallpath("CreateAndOpenFrom()", kClassName, [&] {
        KqPointerVector<KqField> built;
        if (fields == nullptr) {
            for (uint16_t i = 0; i < source.GetNumFields(); ++i) {
                KqField &from = source.FieldGetInfo(i);
                std::unique_ptr<KqField> field(GetNewField());
                field->SetName(from.GetName(), "",
                               from.GetIsMapped() ? from.GetMappedFieldName() : "",
                               from.GetCategory());
                field->SetAttributes(i, from.GetType(), from.GetLength(), from.GetPrecision(),
                                     from.GetCategory());
                field->SetFlags(from.GetFlags(false), false);
                field->SetFlags(from.GetFlags(true), true);
                field->SetFileFlags(from.GetFileFlags());
                field->SetIndexCount(from.GetIndexCount());
                field->SetUseInverseIndex(from.GetUseInverseIndex());
                if (!from.GetIsMapped() && from.GetFormatOption() == 1)
                    field->SetFormat(1, from.GetFormatName(), nullptr);
                else if (!from.GetIsMapped() && from.GetFormatOption() == 2 &&
                         from.GetFilter() != nullptr)
                    field->SetFormat(2, nullptr, from.GetFilter()->Clone());
                built.push_back(field.get());
                field.release();
            }
            fields = &built;
        }
        for (KqFlagType *flag : source.GetUserFlagTypes())
            m_userFlagTypes.push_back(new KqFlagType(*flag));
        PackFields(*fields);
        Create(newName, *fields, source.GetPrimaryKeyFields(), true);
        Open(newName, KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE, nullptr, nullptr,
             nullptr);
    });
}

void KqFile::CreateFrom(const char *newName, KqFile &source, KqProgressInterface &progress,
                        KqPointerVector<KqField> *fields)
{
    KqWithCallpath("CreateFrom()", kClassName, [&] {
        // Under the source's read lock, as a reader that needs the records
        // whole reads them.
        ReadLocked(source, [&] {
            CreateAndOpenFrom(newName, source, fields);
            int32_t count = source.GetNumRecords();
            progress.SetRange(1, count);
            progress.OperationStarting();
            KqSetProgressCaption(progress, 64, "Copying %d records...", count);
            KqSetProgressDetail(progress, 64, "%s --> %s", source.GetTableName(), newName);
            SetIndexingState(false);
            KqTransactionOld *transaction = BeginTransaction(true);
            try {
                for (int32_t i = 1; i <= count; ++i) {
                    source.GotoRecord(i, nullptr);
                    m_currentRecord->LoadFieldsFrom(*source.GetCurrentRecord());
                    AppendRecord(transaction, m_currentRecord.get());
                    if (i % 1000 == 0) {
                        if (!progress.GetContinue())
                            ThrowKqFileCanceledException(
                                "Copying from \"%s\" to \"%s\" canceled by user", kClassName,
                                source.GetTableName(), newName);
                        progress.SetPosition(i);
                    }
                }
            } catch (...) {
                // The records appended so far stay; their indexes are built
                // when next used.
                EndTransaction(transaction);
                SetIndexingState(true);
                DeleteIndexes();
                throw;
            }
            EndTransaction(transaction);
            // The records came in without index upkeep: the indexes are built
            // once, from all of them.
            SetIndexingState(true);
            VerifyIndexExists(true, progress, kIndexVersion);
        });
    });
}
