#pragma once
// One Tabulor export dictionary (a ".dic" ini file): the data file it names,
// its variables (the value-format variables first, the age variable last
// among them, then the statistics), the statistics present and the export
// options. Dictionaries whose data a program cannot read back (labels in
// place of codes, thousands separators, flags, variable names) are refused.
#include "kq/core/KqString.h"

#include <cstdint>
#include <memory>

class KqIniFile;
class KqIniSection;

class TImportTB
{
public:
    // The statistic bits.
    static constexpr int32_t kCrudeRate = 1;
    static constexpr int32_t kAgeAdjustedRate = 2;
    static constexpr int32_t kCrudeRateTrend = 4;
    static constexpr int32_t kAgeAdjustedRateTrend = 8;
    static constexpr int32_t kCount = 256;
    static constexpr int32_t kPopulation = 512;

    TImportTB();
    // Reads and checks the dictionary; raises a KqException when it is not
    // acceptable.
    explicit TImportTB(const char *path);
    virtual ~TImportTB();
    // A copy with its own dictionary object (the same file read again);
    // every other field is copied as it stands.
    TImportTB(const TImportTB &) = default;
    TImportTB &operator=(const TImportTB &) = delete;
    virtual std::unique_ptr<TImportTB> Clone() const;

    // Equal when read from the same file with the same results and holding
    // the same choices since.
    bool operator==(const TImportTB &) const = default;

    // The value-format section of a variable, or null when it has none.
    KqIniSection *GetFormatSection(const char *variableName);
    KqIniSection *GetFormatSection(int16_t number);
    // The trimmed name of variable number (from 1); empty when missing.
    void GetVarName(KqString &name, int16_t number);
    void GetOutFileName(KqString &path) const { path = m_outputFile; }
    void SetOutFileName(const char *path) { m_outputFile = path; }
    // The dictionary's own path.
    const KqString &GetPath() const { return m_dictionary.Path(); }

    bool GetHasStatistic(int32_t bit) const { return (m_statistics & bit) != 0; }
    bool GetHasRates() const;
    int32_t GetStatistics() const { return m_statistics; }

    bool GetGzipped() const { return m_gzipped; }
    char GetFieldDelimiter() const { return m_fieldDelimiter; }
    bool GetNoCohortVariables() const { return m_noCohortVariables; }
    int16_t GetFormatVarCount() const { return m_formatVarCount; }
    int16_t GetStatCount() const { return m_statCount; }

private:
    // The dictionary file read as an ini file, and its path. A copy reads
    // the file again, so that each dictionary owns its sections.
    class Dictionary
    {
    public:
        Dictionary();
        explicit Dictionary(const char *path);
        Dictionary(const Dictionary &other);
        Dictionary &operator=(const Dictionary &) = delete;
        Dictionary &operator=(Dictionary &&) = default;
        ~Dictionary();

        const KqString &Path() const { return m_path; }
        // Null before a file is read.
        KqIniFile *Ini() const { return m_ini.get(); }
        bool operator==(const Dictionary &other) const;

    private:
        KqString m_path;
        std::unique_ptr<KqIniFile> m_ini;
    };

    void Read(const char *path);
    void SetVarStatNums();
    void SetStatistic(const KqString &name);
    void SetExportOptions(const char *path);

    bool m_flagsIncluded = false;
    bool m_varNamesIncluded = false;
    bool m_gzipped = false;
    bool m_numericFormat = false;
    bool m_thousandsRemoved = false;
    bool m_quotedFields = false;
    char m_fieldDelimiter = 0;
    char m_missingCharacter = 0;
    KqString m_variableFormat;
    Dictionary m_dictionary;
    KqString m_matrixFile;
    KqString m_outputFile;
    bool m_noCohortVariables = false;
    int16_t m_formatVarCount = 0;
    int16_t m_statCount = 0;
    int32_t m_statistics = 0;
};
