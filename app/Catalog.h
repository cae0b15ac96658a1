#pragma once
// What the shell asks of the database catalogue: the data directories of
// the three kinds of database, how many databases each holds, the current
// database and the facts of it that fit the output ages to it. The
// catalogue implements it over its database manager; tests put a stand-in
// in its place.
#include "database/DbKind.h"
#include "platform/vcl/AnsiString.h"

#include <cstdint>
#include <optional>
#include <vector>

// The facts of a database that the output ages are fitted to.
struct DatabaseFacts
{
    bool OpenEnded = true;
    bool UsesRates = false;
    bool OnlyFiveYearIntervals = false;
    // The last age output ages may reach: the smallest start of the last
    // input age group over the cohorts when that group is open, else its
    // end (-1 when the database gives none).
    double LastAge = 0;
};

class Catalog
{
public:
    virtual ~Catalog() = default;

    // Kinds: 0 protected, 1 user-defined, 2 sensitivity analysis.
    virtual AnsiString GetDbDir(int16_t Kind) = 0;
    virtual AnsiString GetDefaultDbDir(int16_t Kind) = 0;
    // Raises KqException with the reason when the directory is refused.
    virtual void SetDbDir(int16_t Kind, const AnsiString &Dir) = 0;
    // False, or a KqException with the reason, when it is not usable.
    virtual bool TestDbDir(int16_t Kind, const AnsiString &Dir) = 0;
    virtual int16_t GetNumDatabases(int16_t Kind) = 0;
    // Reads the lists again where another copy of the program has changed
    // their descriptors since; a list shown to the user is made current
    // first. A stand-in with nothing on disk has nothing to read.
    virtual void ReloadIfChanged() {}
    virtual void MergePreviousVersions() = 0;
    virtual bool FirstRun() = 0;
    virtual void SetFirstRun(bool Value) = 0;

    // A DbKind and a number; kDbNoKind and -1 when no database is current.
    virtual int16_t GetCurrentDbType() = 0;
    virtual int16_t GetCurrentDbNumber() = 0;
    bool HasCurrentDatabase()
    {
        return GetCurrentDbType() >= kDbProtected && GetCurrentDbNumber() >= 0;
    }
    // Of the current database.
    virtual bool CurrentIsOpenEnded() = 0;
    virtual bool CurrentUsesRates() = 0;
    virtual bool CurrentOnlyFiveYearIntervals() = 0;
    // 1000000 for an open end, -1 when the database gives none.
    virtual double CurrentLastAgeEnd() = 0;
    // The smallest start of the last input age group over its cohorts.
    virtual double CurrentLastAgeStart() = 0;
    // Whether the current database holds any age group yet: a new
    // sensitivity-analysis workspace holds none until a cohort is saved.
    virtual bool CurrentHasData() { return true; }
    // The facts of the current database; none while no database is current
    // or it holds no age group yet.
    std::optional<DatabaseFacts> CurrentFacts()
    {
        if (!HasCurrentDatabase() || !CurrentHasData())
            return std::nullopt;
        DatabaseFacts Facts;
        Facts.OpenEnded = CurrentIsOpenEnded();
        Facts.UsesRates = CurrentUsesRates();
        Facts.OnlyFiveYearIntervals = CurrentOnlyFiveYearIntervals();
        Facts.LastAge = Facts.OpenEnded ? CurrentLastAgeStart() : CurrentLastAgeEnd();
        return Facts;
    }

    // Names, for the small dialogs.
    virtual bool GetDbNameIsInUse(const AnsiString &Name, bool ExcludeCurrent) = 0;
    virtual bool GetSACohortNameInUse(const AnsiString &Name, int16_t DbNumber) = 0;
    virtual AnsiString GetDbName(int16_t Kind, int16_t Number) = 0;
    // The database's data files with their companions; raises when they
    // cannot be listed.
    virtual std::vector<AnsiString> GetDbFiles(int16_t Kind, int16_t Number) = 0;
    // Writes one export file of the databases at those 0-based combined
    // indexes (protected, then user-defined, then sensitivity analysis).
    virtual void ExportDB(const AnsiString &Path, const std::vector<int16_t> &Indexes) = 0;
};

// The catalogue of the run, set at start-up.
extern Catalog *dbCatalog;
