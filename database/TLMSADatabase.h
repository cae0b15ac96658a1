// A sensitivity-analysis database: its cohorts are not value combinations
// but sections of their own, [D<n>_SA<m>], each with a name and one data
// file of rates (sa<NNN>.txd) that holds incidence and mortality alike.
#pragma once

#include "database/TLMDatabase.h"

class KqIniFile;

class TLMSADatabase : public TLMDatabase
{
public:
    TLMSADatabase(const DatabaseTypeStruct &type, int16_t index);
    TLMSADatabase(const DatabaseTypeStruct &type, const char *path, KqIO &file, const char *name,
                  int16_t number);

    KqIniSection *GetCohortSection(int16_t cohort) override;
    void WriteDataToFile(KqIO &file) override;
    ~TLMSADatabase() override;
    bool GetDbIncludesIncidence() override;
    double GetLastAgeEnd(int16_t cohort) override;
    double GetLastAgeStart() override;
    KqString GetNoteKey() override;
    int16_t GetVariableFormatCount(int16_t variable) override;
    KqString GetVariableName(int16_t variable) override;
    void UpdateDatabaseIndex(int16_t newNumber) override;

    // Adds a cohort at the end with a new empty data file and its structure.
    void CreateCohort(const char *name);
    void DeleteCohort(int16_t cohort, bool deleteFiles);
    KqString GetCohortName(int16_t cohort);
    // Exact, case-sensitive comparison.
    bool GetCohortNameInUse(const char *name);
    bool GetColumnDefined(int16_t cohort);
    void SetColumnDefined(bool defined, int16_t cohort);
    void SetCohortName(const char *name, int16_t cohort);
    int16_t GetNumCohortsFromDes();
    // The structure of a cohort data file, written into the open ini file.
    static void WriteKQS(KqIniFile &ini);
};
