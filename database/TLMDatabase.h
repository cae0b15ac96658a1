// One database of the catalogue. It is not a file of its own: it is the
// section [Database<n>] of its kind's descriptor file, one value-label
// section per cohort variable ([Format=D<n>_<variable>]: one line
// code=label per value), and one or two fixed-column text data files in the
// kind's directory. The object only points into the descriptor, which the
// manager owns; every setter writes the descriptor back at once.
#pragma once

#include "database/DatabaseTypeStruct.h"
#include "database/DbKind.h"
#include "engine/RawDataSource.h"
#include "engine/RawDataStruct.h"
#include "kq/core/KqException.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The messages the raw data raises, which the verification turns into
// texts for the user: a data file that is missing, rows without age 0, and
// an age given twice (its value follows the token).
constexpr const char *kRawDataFileMissing = "#LM_DBFILE_404#";
constexpr const char *kRawDataNoAgeZero = "#LM_DB_NOAGEZERO#";
constexpr const char *kRawDataAgeTwice = "#LM_DB_AGE_DEFINED_TWICE#";

// A line of a data file whose value of a cohort variable is no code at all:
// no statement selects it, so the rows of one combination at a time never
// meet it.
class UnknownCohortValue : public virtual KqException
{
public:
    explicit UnknownCohortValue(const std::string &message);
    UnknownCohortValue(const UnknownCohortValue &other) = default;
    ~UnknownCohortValue() override;
};

class KqIO;
class KqIniFile;
class KqIniSection;
class KqInputStreamInterface;
class OpenDataFiles;
struct CombinationRecords;
class TXDFile;

// 0 "protected", 1 "user-defined", 2 "sensitivity analysis " (with its
// trailing blank), any other "unknown": the word messages name a kind with.
const char *GetDatabaseTypeName(int16_t type);

// Whether a key of a database or cohort section names one of its data files
// (letter case ignored).
bool IsDataFileKey(const char *key);

class TLMDatabase : public RawDataSource
{
public:
    // Kinds of data file named in a database or cohort section.
    static constexpr int16_t kIncidenceFile = 0;
    static constexpr int16_t kMortalityFile = 1;
    // An incidence file that a change of layout set aside: the database
    // no longer reads it, but it holds values that exist nowhere else, so
    // it stays until the layout takes incidence again or the database is
    // deleted with its files.
    static constexpr int16_t kKeptIncidenceFile = 2;
    // The most cohort variables a descriptor may declare.
    static constexpr int16_t kMaxCohortVariables = 64;
    // The database number that export records use for the database's own.
    static constexpr int16_t kExportNumber = -99;

    // The database numbered index + 1 of the kind; its section is made when
    // missing.
    TLMDatabase(const DatabaseTypeStruct &type, int16_t index);
    // Reads the rest of an export record into a new database numbered
    // number (the import).
    TLMDatabase(const DatabaseTypeStruct &type, const char *path, KqIO &file, const char *name,
                int16_t number);
    TLMDatabase(const TLMDatabase &other);
    TLMDatabase &operator=(const TLMDatabase &) = delete;

    // The section of a cohort (0-based), or the database section for -1.
    virtual KqIniSection *GetCohortSection(int16_t cohort);
    virtual void Init();
    // The data part of an export record as texts, four per file pair:
    // incidence data, its structure, mortality data, its structure.
    virtual KqVector<KqString> ReadDataFromFile(KqIO &file, int16_t pairs);
    virtual void WriteDataToFile(KqIO &file);
    ~TLMDatabase() override;
    virtual TLMDatabase *Clone() const;
    virtual void DeleteDatabase(bool deleteFiles);
    virtual void ExportToFile(KqIO &file);
    virtual KqString GetDataYears();
    // A cohort's (or, for -1, every) data file with its companions, as far
    // as they exist.
    virtual KqVector<KqString> GetDbFiles(int16_t cohort);
    bool GetDbIncludesIncidence() override;
    virtual int16_t GetDbNumber();
    virtual KqString GetDbName();
    virtual KqIniSection *GetDbSection(int16_t ignored);
    // A DbKind.
    virtual int16_t GetDbType();
    virtual KqIniSection *GetDesVarSection(const char *variable);
    virtual void GetFilePath(int16_t kind, int16_t cohort, KqString &path, bool withDirectory);
    virtual int16_t GetFollowbackYear();
    virtual KqString GetFootnoteKey();
    virtual KqString GetFootnotes(bool ignored, int16_t cohort);
    double GetLastAgeEnd(int16_t cohort) override;
    virtual double GetLastAgeStart();
    virtual KqString GetNoteKey();
    virtual KqString GetNotes(bool indent, int16_t cohort);
    virtual int16_t GetNumCohorts();
    virtual int16_t GetNumCohortVariables();
    virtual bool GetOnlyFiveYearIntervals();
    void GetRawData(const KqString &searchString, bool *dataFound, KqVector<RawDataStruct> *rows,
                    int16_t cohort) override;
    // The same rows, kept when a population is not above 0 (the found flag
    // then is false): the verification checks them.
    virtual void GetRawRows(const KqString &searchString, bool *dataFound,
                            KqVector<RawDataStruct> *rows, int16_t cohort);
    virtual KqString GetSearchLabel(const KqVector<int16_t> &selection);
    // The variables' terms joined by AND.
    virtual KqString GetSearchString(const KqVector<int16_t> &selection);
    // The statement's term that selects one value of one variable.
    KqString GetSearchTerm(int16_t variable, int16_t value);
    // Whether a value's code can stand in a term: the statement language
    // has no escapes, so a code may hold one kind of quote but not both.
    static bool CodeFitsTerm(const KqString &code);
    // Reads a combination's rows: the found flag and rows GetRawRows gives.
    using RowsReader = std::function<void(bool *dataFound, KqVector<RawDataStruct> *rows)>;
    // Every combination of the variables' values that a cohort's files hold
    // records of, in the order the manager's odometer reaches them (the first
    // variable turning fastest), with the reader of the rows GetRawRows gives
    // its search statement. Each file is opened once and searched once per
    // value, so the work follows the records, not the number of
    // combinations. A combination without records is passed over: its
    // statement selects nothing.
    virtual void ForEachCombinationRows(
        int16_t cohort,
        const std::function<void(const KqVector<int16_t> &, const RowsReader &)> &visit);
    virtual KqString GetSubmission();
    // Where a protected database's figures come from ("Source") and where
    // and when they were published ("Published"); empty when the
    // descriptor does not say.
    virtual KqString GetSource();
    virtual KqString GetPublished();
    bool GetUsesRates() override;
    virtual int16_t GetVariableFormatCount(int16_t variable);
    virtual KqString GetVariableName(int16_t variable);
    virtual KqString GetVariableKey(int16_t variable, int16_t value);
    virtual KqString GetVariableValue(int16_t variable, int16_t value);
    virtual void ImportFromFile(const char *path, KqIO &file);
    bool IsOpenEnded(int16_t cohort) override;
    virtual void SetCohortVarSections(const KqVector<KqIniSection> &sections);
    // number counts from 1.
    virtual void SetCovarName(int16_t number, const char *name);
    virtual void SetDbName(const char *name);
    virtual void SetFilePath(int16_t kind, const char *fileName, int16_t cohort);
    virtual void SetNumCohortVariables(int16_t count, int16_t cohort);
    virtual void SetOpenEnded(bool openEnded, int16_t cohort);
    virtual void SetLastAgeEnd(double age, int16_t cohort);
    // Stores the non-empty lines as the numbered note keys 1, 2, ... with no
    // gaps, after removing every note key the section held.
    virtual void SetNotes(const KqVector<KqString> &lines, int16_t cohort);
    virtual void SetUsesRates(bool usesRates, int16_t cohort);
    virtual void UpdateDatabaseIndex(int16_t newNumber);

    bool GetDbImported();
    // Takes back what a finished import made: its sections and the files
    // it wrote, and nothing else.
    void UndoImport();
    // The descriptor file this database lives in.
    KqIniFile *GetDescriptor() const { return m_descriptor; }
    const KqString &GetDirectory() const { return m_directory; }

protected:
    // An unbound object for test doubles that stand in for a database.
    TLMDatabase();

    void CreateDbSection();
    // Writes the descriptor back and opens it again.
    void SaveDescriptor();
    // Removes a section from the descriptor by its name.
    void RemoveSection(KqIniSection *section);
    const char *ClassName() const;
    // The data part of an export record for one pair of files; an empty
    // incidence path writes "END", "END".
    static void WriteFilePair(KqIO &out, const KqString &incidence, const KqString &mortality);
    // Writes the record's lines up to "END" into a new file, remembered as
    // one the import made.
    void CopyLinesToFile(KqIO &in, const KqString &path);
    // Undoes what a failed import added to the descriptor and the directory.
    void DiscardImport();
    // A data file name in the folder whose data and structure files are
    // both free.
    KqString NewDataFileName();
    // Completes the first mortalityRows rows from the incidence file.
    void ReadIncidence(const KqString &path, const KqString &searchString, bool rates,
                       size_t mortalityRows, bool *dataFound, KqVector<RawDataStruct> *rows);
    // For each combination of values, the records of an open data file that
    // its statement selects, in file order.
    void GroupByCombination(TXDFile &file, CombinationRecords &records);
    // A record of no combination may belong to another database drawn from
    // the same file, when its value is a code; a value that a field of
    // whole numbers cannot hold as a code ("x", "1O", blank), which the
    // search reads by its leading characters or not at all, raises
    // UnknownCohortValue.
    void RefuseMalformedValues(TXDFile &file);
    // The values of one variable each record holds, from the index of its
    // field in one walk (value[r] the first, alsoHeld the others); false
    // when the variable's values must be searched for one by one.
    bool GroupByIndex(TXDFile &file, int16_t variable, std::vector<int16_t> &value,
                      std::multimap<int32_t, int16_t> &alsoHeld);

    bool m_sectionCreated = false;
    double m_lastAgeStart = 0.0;
    int16_t m_type = kDbProtected;
    int16_t m_number = 0;
    KqIniFile *m_descriptor = nullptr;
    KqIniSection *m_dbSection = nullptr;
    KqVector<KqIniSection *> m_cohortSections;
    KqVector<KqIniSection *> m_varSections;
    KqString m_directory;
    // Sections and files an import has made so far.
    KqVector<KqString> m_importSections;
    KqVector<KqString> m_importFiles;
    // The data files read for raw rows, kept open for the next read.
    std::unique_ptr<OpenDataFiles> m_openFiles;
    ImportList *m_importList = nullptr;
    // Remembers a file the import is about to make.
    void NoteImportFile(const KqString &path);
};
