// The one object through which the application reaches its databases: the
// three kinds (protected, user-defined, sensitivity analysis) with their
// directories and descriptor files, the databases of each kind numbered
// 1..n as the descriptor's [Database1]..[Database<n>] sections, the current
// database, and the cohort values picked in it.
#pragma once

#include "database/DatabaseTypeStruct.h"
#include "database/DbKind.h"
#include "database/Version.h"
#include "engine/RawDataStruct.h"
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "kq/core/KqWriteBeside.h"
#include "platform/os/OsFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DbQuestions;
class KqIO;
class KqIniFile;
class TLMDatabase;
class TLMSADatabase;

class DbMgr
{
public:
    // The program version that descriptors are upgraded for.
    static constexpr const char *kVersion = kPerlixVersion;

    DbMgr();
    DbMgr(const DbMgr &) = delete;
    DbMgr &operator=(const DbMgr &) = delete;
    virtual ~DbMgr();

    // Who answers the manager's questions; null declines every upgrade.
    void SetQuestions(DbQuestions *questions) { m_questions = questions; }

    // The current database's kind (a DbKind); kDbNoKind when no database is
    // current.
    int16_t GetCurrentDbType() const { return m_currentDbType; }
    // Counted from 1 within its type; -1 when no database is current.
    int16_t GetCurrentDbNumber() const { return m_currentDbNumber; }
    bool GetSilentUpgrade() const { return m_silentUpgrade; }
    void SetSilentUpgrade(bool silent) { m_silentUpgrade = silent; }

    // ---- Kinds, directories and descriptor files ----
    KqString GetDefaultDbDir(int16_t type);
    // Negative: the current type.
    KqString GetDbDir(int16_t type);
    KqIniFile *GetDesFile(int16_t type);
    void EnableGlobalDes(int16_t type);
    void DisableGlobalDes(int16_t type);
    void RefreshGlobalDes(int16_t type);
    bool TestDbDir(int16_t type, KqString directory);
    void SetDbDir(int16_t type, KqString directory);
    bool DoesDesNeedUpgrading(int16_t type);
    void UpgradeDes(int16_t type);
    void MergePreviousVersions();
    // The merge in a given protected directory.
    void MergePreviousVersionsIn(KqString directory);
    // The descriptor file's name of a kind ("protected.des" ...).
    static const char *GetDescriptorName(int16_t type);

    // ---- The database list and the current database ----
    // Reads the kind's descriptor again when another copy of the program
    // has saved it since this manager read or wrote it; the current database
    // stays current when it is still there (found by its name). Database
    // objects handed out before stay valid and show what they held. True
    // when the list was read again. Every change of the list makes it
    // current first, under the descriptor's lock.
    bool ReloadIfChanged(int16_t type);
    int16_t GetNumDatabases(int16_t type);
    TLMDatabase *CreateDb(KqString name, int16_t type);
    // Creates a database whose files the caller makes, as one change of the
    // list: the files (paths in the descriptor's folder) are listed beside
    // the descriptor before `make` runs, so that the next open of the folder
    // removes them when this process dies before the end; `make` writes them
    // and sets the new database's values, and the descriptor is written
    // once, with the whole database. A failure leaves the descriptor as it
    // was and removes the files.
    TLMDatabase *DefineDb(KqString name, int16_t type, const KqVector<KqString> &files,
                          const std::function<void(TLMDatabase *)> &make);
    // The same for a database whose data file the manager names: under the
    // descriptor's lock, which every copy of the program defining in the
    // folder takes, the first stem + NNN + ".txd" whose data and structure
    // files are both free; `make` gets its path and writes both files.
    TLMDatabase *DefineDb(KqString name, int16_t type, const char *stem,
                          const std::function<void(TLMDatabase *, const KqString &)> &make);
    // Changes a database's values as one change of the list: the
    // descriptor is written once at the end, or not at all when `change`
    // fails, and the list is read again. Files of the database that change
    // with it (`with`, written after `change`) are saved in one set with
    // the descriptor: all of them change, or none.
    void ChangeDb(int16_t type, const std::function<void()> &change,
                  const std::vector<KqFileToWrite> &with = {});
    void DeleteDb(bool deleteFiles, int16_t type, int16_t number);
    // The database of that type and number (a negative value stands for
    // the current one), owned by the manager.
    virtual TLMDatabase *GetDatabase(int16_t type, int16_t number);
    TLMSADatabase *GetSADatabase(int16_t number);
    KqString GetDbName(int16_t type, int16_t number);
    bool GetDbNameIsInUse(const char *name, bool excludeCurrent);
    double GetLastAgeStart(TLMDatabase *database);
    void TranslateCombinedDbIndex(int16_t combined, int16_t &number, int16_t &type);
    void LoadDatabase(int16_t type, int16_t number, bool keepSelection);
    void CreateSACohort(int16_t number, const char *name);
    void DeleteSACohort(int16_t number, int16_t cohort, bool deleteFiles);
    bool GetSACohortNameInUse(const char *name, int16_t number);

    // ---- Export and import ----
    // indexes are 0-based positions in the combined list of all databases.
    void ExportDB(const char *path, KqVector<int32_t> indexes);
    // Reads the rest of one record (after its name and type) and its end
    // marker, and adds the database as the last of its type.
    void ImportDB(const char *path, KqIO &file, int16_t type, KqString name);

    // ---- Cohort values, combinations and verification ----
    void ClearSelCovars();
    // The captions of the cohort-variable list: one per variable of the
    // database (null: the current one).
    KqVector<KqString> GetCoVarCaptions(TLMDatabase *database);
    // Stores the picks of a list of value texts as the variable's bits and
    // returns the picked texts joined by ", ".
    KqString GetSelectedCovarString(const KqVector<KqString> &texts, const KqVector<bool> &picked,
                                    int16_t variable);
    int16_t GetFirstSelected(const KqVector<bool> &bits);
    bool ScanToNextSelected(const KqVector<bool> &bits, int16_t &index);
    void GetNextCombination(KqVector<int16_t> &combination, TLMDatabase *database);
    int16_t GetVariableIndex(const KqString &name);
    void VerifyCohort(const KqString &searchString, TLMDatabase *database);
    void VerifyDatabase(TLMDatabase *database);

    // The picks: one bit per value, one list per cohort variable.
    KqVector<KqVector<bool>> &GetSelection() { return m_selection; }

protected:
    bool m_silentUpgrade = false;
    int16_t m_currentDbNumber = -1;
    int16_t m_currentDbType = kDbNoKind;
    KqVector<DatabaseTypeStruct> m_types;
    KqVector<KqPointerVector<TLMDatabase>> m_databases;
    KqVector<KqVector<bool>> m_selection;
    DbQuestions *m_questions = nullptr;

private:
    // The objects of lists read again, kept for those who still hold them.
    std::vector<std::unique_ptr<TLMDatabase>> m_retiredDatabases;
    std::vector<std::unique_ptr<KqIniFile>> m_retiredDescriptors;

    // The last age start that the last verification found on its way
    // through every combination's rows, and what it was found of: the
    // files as they stood then (settled), and the walk's key. A database is
    // verified as it is loaded and its last age start is asked for next:
    // one pass over its rows gives both while nothing has changed.
    struct FoundLastAge
    {
        std::string key;
        std::vector<os::FileStamp> stamps;
        double lastAgeStart = 0.0;
    };
    std::optional<FoundLastAge> m_foundLastAge;
    // What a walk over a plain database's combinations reads, besides the
    // files' contents: the data files, the values' terms and whether the
    // data are rates; empty when the walk of the verification (cohort 0)
    // reads other files than that of the last age start (cohort -1).
    static std::string LastAgeWalkKey(TLMDatabase *database);
    // The stamps of the files that walk reads, empty when they are not all
    // there or not settled.
    static std::vector<os::FileStamp> SettledDataStamps(TLMDatabase *database);
    // Takes one combination's rows into the smallest of the combinations'
    // last ages.
    static void TakeLastAge(double &result, const KqVector<RawDataStruct> &rows, bool found);

    // Tells the user, once the kind's descriptor is read, when it holds
    // lines outside every section or databases after a missing number.
    void ReportDamage(int16_t type);
    // Reads the kind's list from its descriptor file again; the current
    // database stays current when the file lists it, by its name there
    // (current: that name, empty when the current database is of another
    // kind; orElse: the name to look for when the file has no current).
    void Reload(int16_t type);
    void Reload(int16_t type, const KqString &current, const KqString &orElse = KqString());
    // The name of the current database when it is of this kind, else empty.
    KqString CurrentNameIn(int16_t type);
    // Runs a change of the kind's databases with their saves held back and
    // writes the descriptor once at the end; a failure reads the list again
    // from the file, which the change never touched.
    void InOneSave(int16_t type, const std::function<void()> &change,
                   const std::vector<KqFileToWrite> &with = {});
    // The name the kind's descriptor lock is taken by.
    KqString LockPath(int16_t type);
    // Raises, saying why, when the kind has no descriptor open: its folder
    // was never set or was refused. Every change of a kind's list asks
    // first.
    void RequireDescriptor(int16_t type);
    // Why the last setting of each kind's folder was refused, while the
    // kind is left without a descriptor.
    std::string m_refusedFolder[kDbKindCount];
    // After the kind's lock is taken: makes the list current and gives the
    // number that the database numbered number before has now; raises when
    // another copy of the program has deleted it.
    int16_t Refind(int16_t type, int16_t number);
    KqPointerVector<TLMDatabase> &List(int16_t type);
    DatabaseTypeStruct &Type(int16_t type);
    KqString DescriptorPath(int16_t type);
    void DeleteDatabases(int16_t type);
    // Picks every value of every variable of the database.
    void SelectAll(TLMDatabase *database);
    // Visits every combination of picked values, first to last.
    void ForEachCombination(TLMDatabase *database,
                            const std::function<void(const KqVector<int16_t> &)> &visit);
    // Visits every combination of all the database's values that has
    // records, in the odometer's order, with the rows GetRawRows gives its
    // statement for the cohort: check(rows, found). The files are read once
    // for all of them. When that reading or a check fails, the combinations
    // from the one it failed at on are taken again one by one through their
    // statements, as again(combination) does, so that what is raised is what
    // that combination's own search raises.
    void
    ForEachCombinationRows(TLMDatabase *database, int16_t cohort,
                           const std::function<void(const KqVector<RawDataStruct> &, bool)> &check,
                           const std::function<void(const KqVector<int16_t> &)> &again);
    // The verification checks of one combination's rows.
    void CheckCohortRows(const KqVector<RawDataStruct> &rows, TLMDatabase *database);
    // The same for rows of a database that uses rates or counts and has
    // incidence or not, as the caller found them once for all its rows.
    void CheckCohortRows(const KqVector<RawDataStruct> &rows, bool rates, bool incidence);
    void Alert(const KqString &text, const KqString &caption);
};
