#include "kq/file/KqFile.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFieldNotFoundException.h"
#include "kq/file/KqFileCheckPoint.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqFileType.h"
#include "kq/file/KqPlainFCheckPoint.h"
#include "kq/index/KqDatabaseTransactionOld.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqIndex.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/index/KqTransactionOld.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>
#include <strings.h>

namespace {
constexpr const char *kClassName = "KqFile";

[[noreturn]] void NotImplemented(const char *what)
{
    KqThrowNotImplementedError("%s is not implemented", kClassName, what);
}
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
    for (KqIndex *index : m_indexes)
        delete index;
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
        m_indexes.resize(m_fields.size(), nullptr);
        if ((openFlags & KQIO_TRUNCATE) != 0)
            DeleteIndexes();
        if ((openFlags & KQIO_WRITE) != 0) {
            m_transactionLog = std::make_unique<KqFileTransactionLog>(*this);
        }
    });
}

void KqFile::OpenFinish()
{
    KqWithCallpath("OpenFinish()", kClassName, [&] {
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

// ---- Transactions ----------------------------------------------------------------

KqTransactionOld *KqFile::BeginTransaction(bool)
{
    return KqWithCallpath("BeginTransaction()", kClassName,
                          []() -> KqTransactionOld * { NotImplemented("BeginTransaction"); });
}

void KqFile::RegisterTransaction(KqTransactionOld *transaction)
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

void KqFile::EndTransaction(KqTransactionOld *transaction)
{
    KqWithCallpath("EndTransaction()", kClassName, [&] {
        if (transaction == nullptr || transaction != m_transaction)
            KqThrowException("No transaction in process.", kClassName);
        // A transaction over several files belongs to whoever began it.
        if (dynamic_cast<KqDatabaseTransactionOld *>(transaction) == nullptr)
            delete transaction;
        m_transaction = nullptr;
        if (m_transactionHoldsLock) {
            m_transactionHoldsLock = false;
            Unlock(KQLOCK_WRITE);
        }
        m_listeners.FLTransactionEnded(*this);
    });
}

KqTransactionNew *KqFile::StartTransaction(char, const char *)
{
    return KqWithCallpath("StartTransaction()", kClassName, [&]() -> KqTransactionNew * {
        if (m_transactionLog == nullptr)
            KqThrowException("New transactions require the ability to create a log file",
                             kClassName);
        NotImplemented("StartTransaction");
    });
}

// ---- Indexes -----------------------------------------------------------------------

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

void KqFile::ClearIndexes(bool remove)
{
    KqWithCallpath("ClearIndexes()", kClassName, [&] {
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            KqIndex *&slot = m_indexes[static_cast<int32_t>(i)];
            if (slot == nullptr)
                continue;
            if (slot->GetIsDirty() && !remove) {
                KqString name;
                GetIndexFileName(static_cast<uint16_t>(i), name);
                try {
                    NotImplemented("Writing an index file");
                } catch (...) {
                    // A half-written index is worse than none: it is rebuilt.
                    try {
                        if (KqIOInterface::Exists(name))
                            KqIOInterface::Delete(name);
                    } catch (...) {
                    }
                }
            }
            delete slot;
            slot = nullptr;
        }
        if (remove)
            DeleteIndexes();
    });
}

void KqFile::DeleteIndexes()
{
    KqWithCallpath("DeleteIndexes()", kClassName, [&] {
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            KqIndex *&slot = m_indexes[static_cast<int32_t>(i)];
            delete slot;
            slot = nullptr;
            KqString name;
            GetIndexFileName(static_cast<uint16_t>(i), name);
            if (KqIOInterface::Exists(name))
                KqIOInterface::Delete(name);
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

void KqFile::BuildEmptyIndexes(const char *)
{
    KqWithCallpath("BuildEmptyIndexes()", kClassName, [] { NotImplemented("BuildEmptyIndexes"); });
}

void KqFile::AddIndex(uint16_t, bool, int32_t, int32_t, bool *, int16_t, KqProgressInterface &)
{
    KqWithCallpath("AddIndex()", kClassName, [] { NotImplemented("AddIndex"); });
}

void KqFile::AddIndex(uint16_t fieldNumber, int32_t a, int32_t b, bool *error, int16_t version,
                      KqProgressInterface &progress)
{
    AddIndex(fieldNumber, false, a, b, error, version, progress);
}

KqIndex *KqFile::GetIndex(uint16_t, bool)
{
    return KqWithCallpath("GetIndex()", kClassName,
                          []() -> KqIndex * { NotImplemented("GetIndex"); });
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

// ---- Record changes, copying and sorting ---------------------------------------

int32_t KqFile::GetRecordNumberByKey(KqFileRecord &)
{
    return KqWithCallpath("GetRecordNumberByKey()", kClassName,
                          []() -> int32_t { NotImplemented("GetRecordNumberByKey"); });
}

int32_t KqFile::DataInsert(int32_t, KqFileRecord &record)
{
    return KqWithCallpath("DataInsert()", kClassName, [&] { return DataAppend(record); });
}

void KqFile::DataReplace(KqFileRecord &, KqFileRecord &, KqFileRecord *, int32_t &, int32_t &)
{
    KqWithCallpath("DataReplace()", kClassName, [] { NotImplemented("DataReplace"); });
}

int32_t KqFile::DataAdd(KqFileRecord &)
{
    return KqWithCallpath("DataAdd()", kClassName, []() -> int32_t { NotImplemented("DataAdd"); });
}

int32_t KqFile::DataRemove(KqFileRecord &, KqFileRecord *)
{
    return KqWithCallpath("DataRemove()", kClassName,
                          []() -> int32_t { NotImplemented("DataRemove"); });
}

int32_t KqFile::DataUpdate(KqFileRecord &, KqFileRecord *)
{
    return KqWithCallpath("DataUpdate()", kClassName,
                          []() -> int32_t { NotImplemented("DataUpdate"); });
}

void KqFile::FileMaintenanceAdd(int32_t, KqFileRecord &)
{
    KqWithCallpath("FileMaintenanceAdd()", kClassName,
                   [] { NotImplemented("FileMaintenanceAdd"); });
}

void KqFile::FileMaintenanceDelete(int32_t)
{
    KqWithCallpath("FileMaintenanceDelete()", kClassName,
                   [] { NotImplemented("FileMaintenanceDelete"); });
}

void KqFile::FileMaintenanceModify(int32_t, KqFileRecord &, KqFileRecord &)
{
    KqWithCallpath("FileMaintenanceModify()", kClassName,
                   [] { NotImplemented("FileMaintenanceModify"); });
}

void KqFile::FileMaintenanceReplace(int32_t, int32_t, KqFileRecord &, KqFileRecord &)
{
    KqWithCallpath("FileMaintenanceReplace()", kClassName,
                   [] { NotImplemented("FileMaintenanceReplace"); });
}

int32_t KqFile::GotoRecordByPrimaryKeys(KqFileRecord &, KqFileRecord *)
{
    return KqWithCallpath("GotoRecordByPrimaryKeys()", kClassName,
                          []() -> int32_t { NotImplemented("GotoRecordByPrimaryKeys"); });
}

void KqFile::CreateFrom(const char *, KqFile &, KqProgressInterface &, KqPointerVector<KqField> *)
{
    KqWithCallpath("CreateFrom()", kClassName, [] { NotImplemented("CreateFrom"); });
}

void KqFile::CreateAndOpenFrom(const char *, KqFile &, KqPointerVector<KqField> *)
{
    KqWithCallpath("CreateAndOpenFrom()", kClassName, [] { NotImplemented("CreateAndOpenFrom"); });
}

void KqFile::Copy(const char *, const char *, int32_t, bool, bool)
{
    KqWithCallpath("Copy()", kClassName, [] { NotImplemented("Copy"); });
}

void KqFile::Create(const char *, KqPointerVector<KqField> &, uint16_t, bool)
{
    KqWithCallpath("Create()", kClassName, [] { NotImplemented("Create"); });
}

void KqFile::DeleteFile(const char *, int32_t, bool, bool)
{
    KqWithCallpath("DeleteFile()", kClassName, [] { NotImplemented("DeleteFile"); });
}

void KqFile::Empty()
{
    KqWithCallpath("Empty()", kClassName, [] { NotImplemented("Empty"); });
}

void KqFile::Rename(const char *, const char *, const char *)
{
    KqWithCallpath("Rename()", kClassName, [] { NotImplemented("Rename"); });
}

void KqFile::Sort(KqVector<uint16_t> &, KqProgressInterface &, const char *, uint32_t, uint32_t,
                  bool)
{
    KqWithCallpath("Sort()", kClassName, [] { NotImplemented("Sort"); });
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
