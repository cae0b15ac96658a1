// The data export: every computed cohort combination's life table,
// age-conditional probabilities or intermediate results as delimited text,
// with a dictionary that describes the file and, on request, a SAS program
// that reads it. The export window collects the names and layout choices;
// this class writes the three files.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "kq/core/KqWriteBeside.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DbMgr;
class TLMDatabase;
class TResultMatrix;

// The kinds of table an export writes. The data file's records and the
// dictionary hold the number, so the values stay.
enum DataExportType : int16_t {
    kExportLifeTable = 0,
    kExportAgeConditional = 1,
    kExportIntermediateResults = 2
};

// "Life Table", "Age Conditional", "Intermediate Results" by export type;
// empty for a number outside the types.
const char *GetExportTypeName(DataExportType type);
// "Developing", "Dying", "Prevalence" by risk type.
const char *GetExportRiskName(int16_t risk);

// The layout of the data file.
struct ExportSettings
{
    std::string fieldDelimiter = "\t";
    std::string lineDelimiter = "\r\n";
    std::string missingValue = " ";
    // 0 codes, 1 labels always in double quotes, 2 labels quoted only when
    // they hold the field delimiter and quoting is on.
    int16_t byVarFormat = 0;
    bool flagsIncluded = true;
    bool removeThousands = false;
    bool outputVarNames = false;
    bool encloseInQuotes = false;
};

class DataExport
{
public:
    // The matrices are those of the calculation, one per combination in
    // calculation order; they are read, not owned.
    DataExport(DbMgr *dbMgr, TLMDatabase *database, std::vector<const TResultMatrix *> matrices,
               int16_t outputFormat, DataExportType exportType);

    ExportSettings settings;
    // The output ages of the options (a last 1000000 marks an open last
    // interval), whether the last interval is open, and the flag ratio.
    KqVector<double> outputAges;
    bool lastIntervalOpen = true;
    double ciFlag = 1.0;
    KqString dataFileName;
    KqString dictionaryFileName;
    KqString sasFileName;

    // How many combinations the current selection has; the writers stop at
    // the last matrix when there are fewer.
    int32_t GetNumberCombinations();

    // Each writes its whole file beside the target and renames it at the
    // end, so that a failure keeps the file that was there.
    void ExportReports();
    void CreateDictionaryFile();
    void CreateSASFile();
    // The dictionary, the SAS program when asked and the data file as one
    // set: all three are written whole before any replaces its old file, so
    // that a failure leaves the old set, never new texts beside old data.
    void ExportAll(bool withSAS);

    // The texts themselves. Data lines go to the sink in pieces of at
    // least a few kilobytes, each ending with a whole line.
    using Sink = std::function<void(const std::string &lines)>;
    void WriteData(const Sink &sink);
    std::string GetDictionaryText();
    std::string GetSASText();

private:
    void WriteDataFile(KqIO &file);
    KqFileToWrite DataFile();
    KqFileToWrite DictionaryFile();
    KqFileToWrite SASFile();
    void ExportLifeTable(int16_t risk, std::string &out, const Sink &sink);
    void ExportAgeCond(int16_t risk, std::string &out, const Sink &sink);
    void ExportIntermediateResults(int16_t risk, std::string &out, const Sink &sink);
    // Runs body(matrix, leading fields) for every combination that has a
    // matrix, the leading fields ending with their field delimiter.
    template <class Body> void ForEachCombination(int16_t risk, Body body);
    std::string Header(const std::vector<const char *> &before,
                       const std::vector<const char *> &after);
    std::string RecordHead(int16_t risk, const KqVector<int16_t> &values, int32_t combination);
    std::string Label(const std::string &text) const;
    std::string WholeNumber(double value, bool rounded) const;
    std::string GetFormatedValue(double value, int16_t part, bool flagged) const;
    bool Flag(const TResultMatrix &matrix, int32_t start, int32_t offset, int16_t risk) const;
    // An age with the decimals the output ages need.
    static std::string AgeText(double age, int16_t decimals);
    std::string IntervalLabel(int32_t row, bool greaterOrEqual) const;
    int16_t AgeDecimals() const;
    bool FirstMatrixHasLimits() const;
    bool IsSensitivityAnalysis();

    DbMgr *m_dbMgr;
    TLMDatabase *m_database;
    std::vector<const TResultMatrix *> m_matrices;
    int16_t m_outputFormat;
    DataExportType m_exportType;
};
