// The database list of each kind, the current database, and the export and
// import of database files.
#include "database/DbMgr.h"

#include "database/AppFiles.h"
#include "database/DbQuestions.h"
#include "database/DescriptorLock.h"
#include "database/ImportList.h"
#include "database/TLMDatabase.h"
#include "database/TLMSADatabase.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniLine.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqStringTokenizer.h"
#include "kq/core/KqWriteBeside.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char *kClassName = "DbMgr";
constexpr const char *kEndOfDatabase = "END_DATABASE"; // written with its NUL, no length
constexpr int16_t kExportVersion = 53;
constexpr const char *kVariableJoin = "$^%'<|";
constexpr const char *kLabelJoin = "{}|+_@?";

// Removes a database that failed half-way through its making: its files
// when they can go, its sections in any case.
void RemoveHalfMade(TLMDatabase *database)
{
    try {
        database->DeleteDatabase(true);
    } catch (KqException &) {
        try {
            database->DeleteDatabase(false);
        } catch (KqException &) {
            // The making's own error is the one to report.
        }
    }
}

// The files a deletion lets go. They are listed beside the descriptor
// before it is written without them, so that the next open of the folder
// removes what a copy that dies in between leaves.
class FilesToGo
{
public:
    FilesToGo(KqIniFile &descriptor, KqVector<KqString> files)
        : m_descriptor(descriptor), m_files(std::move(files))
    {
        if (m_files.empty())
            return;
        ImportList::CleanUp(m_descriptor);
        m_list = std::make_unique<ImportList>(m_descriptor.GetName());
        try {
            for (const KqString &file : m_files)
                m_list->Add(file);
        } catch (KqException &) {
            // Nothing has gone yet: the list goes rather than wait for the
            // next open.
            Keep();
            throw;
        }
    }

    bool Listed() const { return m_list != nullptr; }

    // The descriptor was not written: it still names the files, so they stay.
    void Keep() noexcept
    {
        try {
            if (m_list != nullptr)
                m_list->Finish();
        } catch (KqException &) {
        }
    }

    // The descriptor no longer names them: they go, but a file another
    // database still names is kept. Answers why each file that could not
    // go stayed; those stay on the list for the next open of the folder.
    std::vector<std::string> Remove()
    {
        std::vector<std::string> left;
        for (const KqString &file : m_files) {
            try {
                if (KqIOInterface::Exists(file) && !ImportList::Named(m_descriptor, file))
                    KqIOInterface::Delete(file);
            } catch (KqException &error) {
                left.push_back(error.GetMessage());
            }
        }
        if (m_list != nullptr && left.empty()) {
            try {
                m_list->Finish();
            } catch (KqException &) {
                // The next open finds nothing left to remove.
            }
        }
        return left;
    }

private:
    KqIniFile &m_descriptor;
    KqVector<KqString> m_files;
    std::unique_ptr<ImportList> m_list;
};

} // namespace

KqString DbMgr::LockPath(int16_t type)
{
    DatabaseTypeStruct &kind = Type(type);
    return kind.descriptor != nullptr ? KqString(kind.descriptor->GetName()) : DescriptorPath(type);
}

void DbMgr::RequireDescriptor(int16_t type)
{
    if (Type(type).descriptor != nullptr)
        return;
    KqString message;
    message.printf("No folder of %s databases is in use", GetDatabaseTypeName(type));
    const std::string &why = m_refusedFolder[type];
    if (why.empty())
        message << ".";
    else
        message << ": the one chosen was refused.\r\n" << why.c_str();
    KqGenerateException("%s", kClassName, message.GetCString());
}

bool DbMgr::ReloadIfChanged(int16_t type)
{
    return KqWithCallpath("ReloadIfChanged(short)", kClassName, [&] {
        DatabaseTypeStruct &kind = Type(type);
        if (kind.descriptor == nullptr || !kind.descriptor->ChangedOnDisk())
            return false;
        Reload(type);
        return true;
    });
}

KqString DbMgr::CurrentNameIn(int16_t type)
{
    KqPointerVector<TLMDatabase> &list = List(type);
    if (type != m_currentDbType || m_currentDbNumber < 1 ||
        static_cast<size_t>(m_currentDbNumber) > list.size())
        return KqString();
    return list[m_currentDbNumber - 1]->GetDbName();
}

void DbMgr::Reload(int16_t type) { Reload(type, CurrentNameIn(type)); }

void DbMgr::Reload(int16_t type, const KqString &current, const KqString &orElse)
{
    KqWithCallpath("Reload(short)", kClassName, [&] {
        DatabaseTypeStruct &kind = Type(type);
        KqPointerVector<TLMDatabase> &list = List(type);
        const bool wasCurrent = !current.GetIsEmpty();
        for (TLMDatabase *&database : list) {
            m_retiredDatabases.emplace_back(database);
            database = nullptr;
        }
        list.Erase();
        m_retiredDescriptors.emplace_back(kind.descriptor);
        kind.descriptor = nullptr;
        EnableGlobalDes(type);
        if (type == m_currentDbType) {
            int16_t found = -1;
            for (const KqString *name : {&current, &orElse}) {
                for (size_t i = 0; wasCurrent && found < 0 && i < list.size(); ++i) {
                    if (!name->GetIsEmpty() && list[i]->GetDbName() == *name)
                        found = static_cast<int16_t>(i + 1);
                }
            }
            if (found > 0) {
                m_currentDbNumber = found;
            } else {
                m_currentDbNumber = -1;
                m_currentDbType = kDbNoKind;
                m_selection.clear();
            }
        }
    });
}

int16_t DbMgr::Refind(int16_t type, int16_t number)
{
    KqPointerVector<TLMDatabase> &list = List(type);
    if (number < 1 || static_cast<size_t>(number) > list.size())
        KqThrowVectorIndexError(number - 1, 0, list.size());
    KqString name = list[number - 1]->GetDbName();
    if (!ReloadIfChanged(type))
        return number;
    for (size_t i = 0; i < List(type).size(); ++i) {
        if (List(type)[i]->GetDbName() == name)
            return static_cast<int16_t>(i + 1);
    }
    KqGenerateException("The %s database \"%s\" was deleted by another copy of Perlix.", kClassName,
                        GetDatabaseTypeName(type), name.GetCString());
}

void DbMgr::InOneSave(int16_t type, const std::function<void()> &change,
                      const std::vector<KqFileToWrite> &with)
{
    KqIniFile *descriptor = Type(type).descriptor;
    // The current database is found again by the name the file holds, which
    // a refused rename leaves as it was.
    const KqString current = CurrentNameIn(type);
    bool changed = false;
    try {
        {
            DeferredSaves deferred(descriptor);
            try {
                change();
            } catch (...) {
                changed = deferred.AnyHeldBack();
                throw;
            }
            changed = deferred.AnyHeldBack();
        }
        if (changed && descriptor != nullptr)
            descriptor->Write(true, 0x301, with);
        else if (!with.empty())
            KqWriteAllBeside(with);
    } catch (KqException &) {
        // A change refused before it began leaves the list as it is.
        try {
            // A file that took the change before the failure holds the new
            // name.
            if (changed)
                Reload(type, current, CurrentNameIn(type));
        } catch (KqException &) {
            // The change's own error is the one to report.
        }
        throw;
    }
}

int16_t DbMgr::GetNumDatabases(int16_t type)
{
    return KqWithCallpath("GetNumDatabases(short)", kClassName,
                          [&] { return static_cast<int16_t>(List(type).size()); });
}

TLMDatabase *DbMgr::CreateDb(KqString name, int16_t type)
{
    return KqWithCallpath("CreateDb(KqString, short)", kClassName, [&]() -> TLMDatabase * {
        RequireDescriptor(type);
        DescriptorLock lock(LockPath(type));
        ReloadIfChanged(type);
        KqPointerVector<TLMDatabase> &list = List(type);
        size_t oldCount = list.size();
        DatabaseTypeStruct &kind = Type(type);
        int16_t number = static_cast<int16_t>(oldCount + 1);
        try {
            {
                // The descriptor is written once, with the whole database.
                DeferredSaves deferred(kind.descriptor);
                list.push_back(nullptr);
                if (type == kDbSensitivityAnalysis)
                    list.back() = new TLMSADatabase(kind, static_cast<int16_t>(oldCount));
                else
                    list.back() = new TLMDatabase(kind, static_cast<int16_t>(oldCount));
                if (type == kDbSensitivityAnalysis)
                    GetSADatabase(number)->CreateCohort("New Cohort");
                list.back()->SetDbName(name);
            }
            kind.descriptor->Write(true, 0x301);
            return list.back();
        } catch (KqException &error) {
            // Nothing of the half-made database may stay behind: its files
            // go, and the list is read again from the descriptor, which
            // never held it.
            try {
                if (list.size() > oldCount && list.back() != nullptr) {
                    DeferredSaves deferred(kind.descriptor);
                    RemoveHalfMade(list.back());
                }
            } catch (KqException &) {
                // The creation's error is the one to report.
            }
            if (list.size() > oldCount)
                list.Erase(list.begin() + static_cast<std::ptrdiff_t>(oldCount), list.end());
            try {
                Reload(type);
            } catch (KqException &) {
            }
            KqString prefix;
            prefix.printf("Error creating database \"%s\":\r\n", name.GetCString());
            error.AddToMessage(prefix, true);
            throw;
        }
    });
}

TLMDatabase *DbMgr::DefineDb(KqString name, int16_t type, const KqVector<KqString> &files,
                             const std::function<void(TLMDatabase *)> &make)
{
    return KqWithCallpath("DefineDb(KqString, short)", kClassName, [&]() -> TLMDatabase * {
        RequireDescriptor(type);
        DescriptorLock lock(LockPath(type));
        ReloadIfChanged(type);
        KqPointerVector<TLMDatabase> &list = List(type);
        DatabaseTypeStruct &kind = Type(type);
        const size_t oldCount = list.size();
        // The list's own file of what is being made: what a process that
        // dies leaves goes at the next open of the folder, or here, before
        // the list is begun anew.
        ImportList::CleanUp(*kind.descriptor);
        ImportList made(kind.descriptor->GetName());
        // The caller's own failures reach the user in its words.
        bool making = false;
        try {
            for (const KqString &file : files)
                made.Add(file);
            {
                DeferredSaves deferred(kind.descriptor);
                list.push_back(nullptr);
                list.back() = new TLMDatabase(kind, static_cast<int16_t>(oldCount));
                list.back()->SetDbName(name);
                making = true;
                make(list.back());
                making = false;
            }
            kind.descriptor->Write(true, 0x301);
        } catch (KqException &error) {
            // The descriptor never held the new database: the list is read
            // again from it, and the files go.
            if (list.size() > oldCount)
                list.Erase(list.begin() + static_cast<std::ptrdiff_t>(oldCount), list.end());
            try {
                Reload(type);
            } catch (KqException &) {
            }
            for (const KqString &file : files) {
                try {
                    if (KqIOInterface::Exists(file))
                        KqIOInterface::Delete(file);
                } catch (KqException &) {
                    // Left on the list for the next open.
                }
            }
            try {
                made.Finish();
            } catch (KqException &) {
            }
            if (!making) {
                KqString prefix;
                prefix.printf("Error creating database \"%s\":\r\n", name.GetCString());
                error.AddToMessage(prefix, true);
            }
            throw;
        }
        try {
            made.Finish();
        } catch (KqException &) {
            // The descriptor names the files: the next open keeps them.
        }
        return list.back();
    });
}

TLMDatabase *DbMgr::DefineDb(KqString name, int16_t type, const char *stem,
                             const std::function<void(TLMDatabase *, const KqString &)> &make)
{
    return KqWithCallpath("DefineDb(KqString, short, char *)", kClassName, [&] {
        RequireDescriptor(type);
        // Taken here already, so that the name stays free until the
        // definition below (which takes the lock again) has made its files.
        DescriptorLock lock(LockPath(type));
        KqString data = GetUniqueFilename(GetDbDir(type).GetCString(), stem, "");
        KqString structure(data);
        data << ".txd";
        structure << ".kqs";
        KqVector<KqString> files;
        files.push_back(data);
        files.push_back(structure);
        return DefineDb(name, type, files, [&](TLMDatabase *database) { make(database, data); });
    });
}

void DbMgr::ChangeDb(int16_t type, const std::function<void()> &change,
                     const std::vector<KqFileToWrite> &with)
{
    KqWithCallpath("ChangeDb(short)", kClassName, [&] {
        RequireDescriptor(type);
        DescriptorLock lock(LockPath(type));
        InOneSave(type, change, with);
    });
}

void DbMgr::DeleteDb(bool deleteFiles, int16_t type, int16_t number)
{
    KqWithCallpath("DeleteDb(bool, short, short)", kClassName, [&] {
        try {
            if (number == -1)
                number = m_currentDbNumber;
            if (type < 0)
                type = m_currentDbType;
            if (number < 1)
                KqGenerateException("The database index must be greater than zero.", kClassName);
            if (type < 0)
                KqGenerateException("The database type must be non-negative.", kClassName);
            RequireDescriptor(type);
            DescriptorLock lock(LockPath(type));
            number = Refind(type, number);
            KqPointerVector<TLMDatabase> &list = List(type);
            KqIniFile *descriptor = Type(type).descriptor;
            // The list below loses the database before the file does.
            const KqString current = CurrentNameIn(type);
            const KqString gone = list[number - 1]->GetDbName();
            std::unique_ptr<FilesToGo> files;
            try {
                // The database leaves and the later ones take their new
                // numbers in one save of the descriptor; its files go after.
                DeferredSaves deferred(descriptor);
                files = std::make_unique<FilesToGo>(*descriptor,
                                                    deleteFiles ? list[number - 1]->GetDbFiles(-1)
                                                                : KqVector<KqString>());
                list[number - 1]->DeleteDatabase(false);
                list.Erase(list.begin() + (number - 1), list.begin() + number);
                for (size_t i = static_cast<size_t>(number - 1); i < list.size(); ++i)
                    list.at(i)->UpdateDatabaseIndex(static_cast<int16_t>(i + 1));
                descriptor->Write(true, 0x301);
            } catch (KqException &) {
                try {
                    Reload(type, current);
                } catch (KqException &) {
                }
                if (files != nullptr)
                    files->Keep();
                throw;
            }
            const std::vector<std::string> left = files->Remove();
            // The current database keeps pointing at the same database.
            if (type == m_currentDbType) {
                if (number == m_currentDbNumber) {
                    m_currentDbNumber = -1;
                    m_currentDbType = kDbNoKind;
                    m_selection.clear();
                } else if (number < m_currentDbNumber) {
                    --m_currentDbNumber;
                }
            }
            RefreshGlobalDes(type);
            if (!left.empty()) {
                // The database is gone from the list: what stays is a file
                // that nothing names, which the next open removes.
                KqString text;
                text.printf("The database \"%s\" was deleted, but %s could not be removed:",
                            gone.GetCString(),
                            left.size() == 1 ? "one of its files" : "some of its files");
                for (const std::string &why : left)
                    text << "\r\n" << why.c_str();
                text << "\r\n"
                     << (left.size() == 1 ? "It is" : "They are")
                     << " removed the next time the folder is opened.";
                Alert(text, "Delete Database");
            }
        } catch (KqException &error) {
            error.AddToMessage("Error deleting database:\r\n", true);
            throw;
        }
    });
}

TLMDatabase *DbMgr::GetDatabase(int16_t type, int16_t number)
{
    return KqWithCallpath("GetDatabase(short, short)", kClassName, [&] {
        if (type < 0)
            type = m_currentDbType;
        if (number < 0)
            number = m_currentDbNumber;
        if (number < 1)
            KqGenerateException("The database index must be greater than zero.", kClassName);
        if (type < 0)
            KqGenerateException("The database type must be non-negative.", kClassName);
        return List(type)[number - 1];
    });
}

TLMSADatabase *DbMgr::GetSADatabase(int16_t number)
{
    return KqWithCallpath("GetSADatabase(short)", kClassName, [&] {
        if (number < 1)
            number = m_currentDbNumber;
        if (number < 1)
            KqGenerateException("The database index must be greater than zero.", kClassName);
        return static_cast<TLMSADatabase *>(List(kDbSensitivityAnalysis)[number - 1]);
    });
}

KqString DbMgr::GetDbName(int16_t type, int16_t number)
{
    return KqWithCallpath("GetDbName(short, short)", kClassName,
                          [&] { return GetDatabase(type, number)->GetDbName(); });
}

bool DbMgr::GetDbNameIsInUse(const char *name, bool excludeCurrent)
{
    return KqWithCallpath("GetDbNameIsInUse(char *, bool)", kClassName, [&] {
        for (int16_t type = kDbProtected; type < kDbKindCount; ++type) {
            for (int16_t number = 1; number <= GetNumDatabases(type); ++number) {
                if (excludeCurrent && type == m_currentDbType && number == m_currentDbNumber)
                    continue;
                if (GetDatabase(type, number)->GetDbName() == name)
                    return true;
            }
        }
        return false;
    });
}

void DbMgr::TakeLastAge(double &result, const KqVector<RawDataStruct> &rows, bool found)
{
    // The smallest of the combinations' last ages, in the odometer's order:
    // a combination whose last age is 0 starts the search again.
    if (!found)
        return;
    double largest = 0.0;
    for (const RawDataStruct &row : rows)
        largest = std::max(largest, row.age);
    result = result > 0.0 ? std::min(result, largest) : largest;
}

double DbMgr::GetLastAgeStart(TLMDatabase *database)
{
    return KqWithCallpath("GetLastAgeStart(TLMDatabase *)", kClassName, [&] {
        double result = database->GetLastAgeStart();
        if (result != 0.0 || database->GetDbType() == kDbSensitivityAnalysis)
            return result;
        if (m_foundLastAge) {
            const std::string key = LastAgeWalkKey(database);
            if (!key.empty() && key == m_foundLastAge->key) {
                const std::vector<os::FileStamp> stamps = SettledDataStamps(database);
                if (!stamps.empty() && stamps == m_foundLastAge->stamps)
                    return m_foundLastAge->lastAgeStart;
            }
        }
        KqVector<KqVector<bool>> saved = m_selection;
        auto take = [&](const KqVector<RawDataStruct> &rows, bool found) {
            TakeLastAge(result, rows, found);
        };
        try {
            ForEachCombinationRows(database, -1, take, [&](const KqVector<int16_t> &combination) {
                bool found = false;
                KqVector<RawDataStruct> rows;
                database->GetRawData(database->GetSearchString(combination), &found, &rows, -1);
                take(rows, found);
            });
        } catch (...) {
            m_selection = saved;
            throw;
        }
        m_selection = saved;
        return result;
    });
}

void DbMgr::TranslateCombinedDbIndex(int16_t combined, int16_t &number, int16_t &type)
{
    KqWithCallpath("TranslateCombinedDbIndex(short, short &, short &)", kClassName, [&] {
        int16_t p = GetNumDatabases(kDbProtected);
        int16_t u = GetNumDatabases(kDbUserDefined);
        int16_t s = GetNumDatabases(kDbSensitivityAnalysis);
        if (combined <= p) {
            type = kDbProtected;
            number = combined;
        } else if (combined <= p + u) {
            type = kDbUserDefined;
            number = static_cast<int16_t>(combined - p);
        } else if (combined > p + u + s) {
            number = -1;
        } else {
            type = kDbSensitivityAnalysis;
            number = static_cast<int16_t>(combined - p - u);
        }
    });
}

void DbMgr::Alert(const KqString &text, const KqString &caption)
{
    if (m_questions != nullptr)
        m_questions->Alert(text, caption);
}

void DbMgr::LoadDatabase(int16_t type, int16_t number, bool keepSelection)
{
    KqWithCallpath("LoadDatabase(short, short, bool)", kClassName, [&] {
        try {
            bool carry = keepSelection && m_currentDbType != kDbSensitivityAnalysis &&
                         type != kDbSensitivityAnalysis && m_currentDbType >= 0 &&
                         m_currentDbNumber >= 1;
            KqVector<KqString> carried;
            if (carry) {
                TLMDatabase *current = GetDatabase(-1, -1);
                for (int16_t i = 0; i < current->GetNumCohortVariables(); ++i) {
                    KqString text = current->GetVariableName(i);
                    text << kVariableJoin;
                    bool first = true;
                    for (size_t j = 0;
                         i < static_cast<int16_t>(m_selection.size()) && j < m_selection[i].size();
                         ++j) {
                        if (!m_selection[i][static_cast<int32_t>(j)])
                            continue;
                        if (!first)
                            text << kLabelJoin;
                        text << current->GetVariableValue(i, static_cast<int16_t>(j));
                        first = false;
                    }
                    carried.push_back(text);
                }
            }

            TLMDatabase *database = GetDatabase(type, number);
            try {
                VerifyDatabase(database);
            } catch (const std::exception &failure) {
                // A file the library could not cope with (a size no memory
                // holds) is refused as any other damage is, and the user
                // is told.
                throw KqException(failure, "VerifyDatabase(TLMDatabase *)", kClassName);
            }
            // The new selection is made before the database becomes the
            // current one: a failure leaves the one before current.
            int16_t variables = database->GetNumCohortVariables();
            KqVector<KqVector<bool>> selection;
            selection.assign(static_cast<size_t>(variables), KqVector<bool>());
            for (int16_t i = 0; i < variables; ++i)
                selection[i].assign(static_cast<size_t>(database->GetVariableFormatCount(i)),
                                    false);
            m_currentDbType = type;
            m_currentDbNumber = number;
            m_selection = selection;
            ClearSelCovars();

            for (const KqString &text : carried) {
                int32_t join = text.Find(kVariableJoin);
                KqString variable = text.GetSubstring(0, join);
                KqString labels =
                    text.GetSubstring(join + static_cast<int32_t>(std::strlen(kVariableJoin)));
                std::vector<std::string> saved;
                std::string all(labels.GetCString());
                for (size_t start = 0; !all.empty();) {
                    size_t end = all.find(kLabelJoin, start);
                    saved.push_back(
                        all.substr(start, end == std::string::npos ? end : end - start));
                    if (end == std::string::npos)
                        break;
                    start = end + std::strlen(kLabelJoin);
                }
                KqIniSection *section =
                    GetKqIniSection(GetDesFile(type), GetFormatSectionName(number, variable));
                int16_t index = GetVariableIndex(variable);
                if (section == nullptr || index < 0)
                    continue;
                std::vector<bool> found(saved.size(), false);
                for (int32_t j = 0; j < section->GetNumLines(); ++j) {
                    for (size_t s = 0; s < saved.size(); ++s) {
                        if (!found[s] && saved[s] == section->GetLine(j)->GetValue()) {
                            if (static_cast<size_t>(j) < m_selection[index].size())
                                m_selection[index][j] = true;
                            found[s] = true;
                            break;
                        }
                    }
                }
                KqString missing;
                for (size_t s = 0; s < saved.size(); ++s) {
                    if (!found[s] && !saved[s].empty())
                        missing << saved[s].c_str() << "\r\n";
                }
                if (!missing.GetIsEmpty()) {
                    KqString message("The following values of the variable \"");
                    message << variable << "\" were not found\r\n"
                            << "in the new database, and have been deselected:\r\n\r\n"
                            << missing;
                    Alert(message, "Alert");
                }
            }
        } catch (KqException &error) {
            KqString prefix;
            prefix.printf("Cannot load the requested %s database:\r\n", GetDatabaseTypeName(type));
            error.AddToMessage(prefix, true);
            throw;
        }
    });
}

void DbMgr::CreateSACohort(int16_t number, const char *name)
{
    KqWithCallpath("CreateSACohort(short, char *)", kClassName, [&] {
        RequireDescriptor(kDbSensitivityAnalysis);
        DescriptorLock lock(LockPath(kDbSensitivityAnalysis));
        if (number < 1)
            number = m_currentDbNumber;
        number = Refind(kDbSensitivityAnalysis, number);
        InOneSave(kDbSensitivityAnalysis, [&] { GetSADatabase(number)->CreateCohort(name); });
    });
}

void DbMgr::DeleteSACohort(int16_t number, int16_t cohort, bool deleteFiles)
{
    KqWithCallpath("DeleteSACohort(short, short, bool)", kClassName, [&] {
        try {
            RequireDescriptor(kDbSensitivityAnalysis);
            DescriptorLock lock(LockPath(kDbSensitivityAnalysis));
            if (number < 1)
                number = m_currentDbNumber;
            number = Refind(kDbSensitivityAnalysis, number);
            // The cohort's files go once the descriptor is written without
            // it, as a database's do.
            TLMSADatabase *database = GetSADatabase(number);
            FilesToGo files(*Type(kDbSensitivityAnalysis).descriptor,
                            deleteFiles && cohort >= 0 && cohort < database->GetNumCohorts()
                                ? database->GetDbFiles(cohort)
                                : KqVector<KqString>());
            try {
                InOneSave(kDbSensitivityAnalysis, [&] {
                    GetSADatabase(number)->DeleteCohort(cohort, deleteFiles && !files.Listed());
                });
            } catch (KqException &) {
                files.Keep();
                throw;
            }
            files.Remove();
        } catch (KqException &error) {
            error.AddToMessage("Error deleting cohort:\r\n", true);
            throw;
        }
    });
}

bool DbMgr::GetSACohortNameInUse(const char *name, int16_t number)
{
    return KqWithCallpath("GetSACohortNameInUse(char *, short)", kClassName,
                          [&] { return GetSADatabase(number)->GetCohortNameInUse(name); });
}

void DbMgr::ExportDB(const char *path, KqVector<int32_t> indexes)
{
    KqWithCallpath("ExportDB(char *, KqVector<int>)", kClassName, [&] {
        // Every database is looked up before a byte is written.
        std::vector<TLMDatabase *> databases;
        for (int32_t index : indexes) {
            int16_t number = -1, type = kDbNoKind;
            TranslateCombinedDbIndex(static_cast<int16_t>(index + 1), number, type);
            if (index < 0 || number < 1)
                KqGenerateException("There is no database %d to export.", kClassName, index + 1);
            TLMDatabase *database = GetDatabase(type, number);
            if (type == kDbSensitivityAnalysis && database->GetNumCohorts() == 0) {
                KqGenerateException("The sensitivity analysis database \"%s\" has no cohorts to "
                                    "export.",
                                    kClassName, database->GetDbName().GetCString());
            }
            databases.push_back(database);
        }
        // Written beside the target and put in its place at the end, so
        // that a failure leaves any earlier file whole.
        KqWriteBeside(path, [&](KqIO &file) {
            file.Write(kDatabaseFileMagic, sizeof kDatabaseFileMagic);
            file.WriteShort(kExportVersion);
            for (TLMDatabase *database : databases) {
                database->ExportToFile(file);
                file.Write(kEndOfDatabase, static_cast<uint32_t>(std::strlen(kEndOfDatabase) + 1));
            }
        });
    });
}

void DbMgr::ImportDB(const char *path, KqIO &file, int16_t type, KqString name)
{
    KqWithCallpath("ImportDB(char *, KqIO &, short, KqString)", kClassName, [&] {
        if (type < 0 || type > 2)
            KqGenerateException("Invalid database type specified.", kClassName);
        RequireDescriptor(type);
        DescriptorLock lock(LockPath(type));
        ReloadIfChanged(type);
        KqPointerVector<TLMDatabase> &list = List(type);
        DatabaseTypeStruct &kind = Type(type);
        size_t oldCount = list.size();
        // The data files are written first; the descriptor is written once,
        // with the whole database, after the record's end marker was read.
        // Until then a failure leaves the file as it was.
        std::unique_ptr<DeferredSaves> deferred = std::make_unique<DeferredSaves>(kind.descriptor);
        // The files it makes are listed first, so that the next open of the
        // folder can remove them if this process dies before the end.
        ImportList made(kind.descriptor->GetName());
        kind.importList = &made;
        struct Unlist
        {
            DatabaseTypeStruct &kind;
            ~Unlist() { kind.importList = nullptr; }
        } unlist{kind};
        try {
            list.push_back(nullptr);
            int16_t number = static_cast<int16_t>(list.size());
            if (type == kDbSensitivityAnalysis)
                list.back() = new TLMSADatabase(kind, path, file, name, number);
            else
                list.back() = new TLMDatabase(kind, path, file, name, number);
            char marker[sizeof "END_DATABASE"] = {};
            file.Read(marker, sizeof marker, true);
            if (std::memcmp(marker, kEndOfDatabase, sizeof marker) != 0)
                KqGenerateException("The supplied lmd file is not properly formatted.", kClassName);
            deferred.reset();
            kind.descriptor->Write(true, 0x301);
        } catch (...) {
            kind.importList = nullptr;
            if (deferred == nullptr)
                deferred = std::make_unique<DeferredSaves>(kind.descriptor);
            // Only what the import itself made goes: the names a record
            // brings never lead the clean-up to other files.
            if (list.size() > oldCount && list.back() != nullptr)
                list.back()->UndoImport();
            if (list.size() > oldCount)
                list.Erase(list.begin() + static_cast<std::ptrdiff_t>(oldCount), list.end());
            deferred.reset();
            try {
                Reload(type);
            } catch (KqException &) {
            }
            try {
                made.Finish();
            } catch (KqException &) {
                // Left for the next open, which finds nothing to remove.
            }
            throw;
        }
        // The descriptor names the new database: its files are its own.
        try {
            made.Finish();
        } catch (KqException &) {
        }
    });
}
