#include "dbui/TabulorMerge.h"

#include "database/RawRowCheck.h"
#include "dbui/TImportTB.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr const char *kClassName = "TfrmImportTabulor";
constexpr const char *kCancelled = "Import cancelled.";
constexpr const char *kInvalidAge = "Invalid Value(s)";
constexpr const char *kKinds[] = {"Incidence", "Cancer Mortality", "All Causes Mortality"};
constexpr const char *kLinesInOrder =
    "The lines of each cohort must follow one another, one for each age group in the order of "
    "the age variable's labels.  Double-check your data.";
constexpr const char *kSameCohorts =
    "The data files must hold the same cohorts in the same order (the All Causes Mortality data "
    "file of a multiple-site import once for each site).  Double-check your data.";

[[noreturn]] void Fail(const std::string &message)
{
    KqThrowException("%s", kClassName, message.c_str());
}

// Refuses the values of a row, as far as they are read, that the load of the
// database would refuse, in the load's words: what the import writes always
// opens.
void CheckRow(const RawDataStruct &row, bool rates, bool mortality, bool incidence)
{
    const RawRowFault fault = FindRawRowFault(row, rates, mortality, incidence);
    if (fault.Reason != nullptr)
        Fail(std::string(fault.Reason) + "  Double-check your data.");
}

// One export's data file, read a line ahead so that its end is known as
// soon as its last line was taken. Lines may be of any length; empty lines
// are passed over.
class ExportFile
{
public:
    ExportFile(TImportTB &dictionary, const char *kind, size_t firstVariable)
        : m_gzipped(dictionary.GetGzipped()), m_delimiter(dictionary.GetFieldDelimiter()),
          m_kind(kind), m_firstVariable(firstVariable)
    {
        KqString path;
        dictionary.GetOutFileName(path);
        m_path = path.GetCString();
        try {
            Open();
        } catch (...) {
            // A damaged first line: the file is not kept open.
            Close();
            throw;
        }
    }
    ~ExportFile() { Close(); }
    ExportFile(const ExportFile &) = delete;
    ExportFile &operator=(const ExportFile &) = delete;

    bool ReadLine(std::string &line)
    {
        if (!m_hasNext)
            return false;
        line.swap(m_next);
        m_lineNumber = m_nextLineNumber;
        m_hasNext = Fetch(m_next);
        return true;
    }
    bool AtEnd() const { return !m_hasNext; }
    // Back to the first line.
    void Rewind()
    {
        if (m_gzipped) {
            Close();
            Open();
        } else {
            m_plain.Seek64Absolute(0);
            m_linesRead = 0;
            m_hasNext = Fetch(m_next);
        }
        m_lineNumber = 0;
    }
    void Close()
    {
        if (m_gz != nullptr) {
            gzclose(m_gz);
            m_gz = nullptr;
        }
        if (m_plain.GetIsOpen())
            m_plain.Close();
    }
    const std::string &Path() const { return m_path; }
    const char *Kind() const { return m_kind; }
    char Delimiter() const { return m_delimiter; }
    // "the Cancer Mortality data file /path", as messages name the file.
    std::string Named() const { return std::string("the ") + m_kind + " data file " + m_path; }
    // The cohort variable of the first code of a line: the all-causes export
    // of a multiple-site import has no site, the others' first variable.
    size_t FirstVariable() const { return m_firstVariable; }
    // The cohort whose lines the file is giving, its codes as the record
    // holds them: the merge sets it at the first line of each cohort.
    const std::string &Cohort() const { return m_cohort; }
    void SetCohort(const std::string &codes) { m_cohort = codes; }
    // The line last taken, counted as an editor counts it, empty lines
    // included.
    long LineNumber() const { return m_lineNumber; }

private:
    void Open()
    {
        if (m_gzipped) {
            m_gz = gzopen(m_path.c_str(), "rb");
            if (m_gz == nullptr)
                Fail("Cannot open the file " + m_path + ".");
            gzbuffer(m_gz, 1 << 16);
        } else {
            m_plain.Open(m_path.c_str(), KQIO_READ);
            m_plain.SetBufferSize(1 << 16);
        }
        m_linesRead = 0;
        m_hasNext = Fetch(m_next);
    }

    bool Fetch(std::string &line)
    {
        for (;;) {
            if (!FetchAny(line))
                return false;
            ++m_linesRead;
            if (!line.empty()) {
                m_nextLineNumber = m_linesRead;
                return true;
            }
        }
    }

    bool FetchAny(std::string &line)
    {
        line.clear();
        if (m_gzipped) {
            char buffer[8192];
            bool any = false;
            for (;;) {
                if (gzgets(m_gz, buffer, sizeof buffer) == nullptr) {
                    int error = Z_OK;
                    const char *text = gzerror(m_gz, &error);
                    if (error != Z_OK && error != Z_BUF_ERROR)
                        Fail("Cannot read the file " + m_path + ": " + text + ".");
                    // A truncated stream ends the data as if it were whole
                    // only when zlib says so; otherwise the last line stands.
                    break;
                }
                any = true;
                line += buffer;
                if (!line.empty() && line.back() == '\n')
                    break;
            }
            if (!any)
                return false;
        } else {
            KqString text;
            if (m_plain.ReadLine(text) == 0)
                return false;
            line.assign(text.GetCString());
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return true;
    }

    std::string m_path;
    bool m_gzipped;
    char m_delimiter;
    const char *m_kind;
    size_t m_firstVariable;
    std::string m_cohort;
    gzFile m_gz = nullptr;
    KqIO m_plain;
    std::string m_next;
    bool m_hasNext = false;
    long m_lineNumber = 0;
    // Lines read from the file, and the number of the line read ahead.
    long m_linesRead = 0;
    long m_nextLineNumber = 0;
};

// Right-aligns a whole number in at least width characters, as printf's
// "%*ld" does.
std::string RightAligned(long value, size_t width)
{
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    const auto size = static_cast<size_t>(end - digits);
    std::string text(size < width ? width - size : 0, ' ');
    text.append(digits, size);
    return text;
}

// The tokens of one line of an export, taken one by one from the line as
// the library's tokenizer splits it: blanks skipped at the start of each
// token, the token running to the next delimiter or the end of the line
// (a delimiter at the end leaves one empty token), each token then cut of
// the blanks and control characters around it.
class Fields
{
public:
    Fields(ExportFile &file, const std::string &line)
        : m_file(file), m_line(line), m_delimiter(file.Delimiter())
    {
    }

    std::string Next()
    {
        if (!m_more)
            Fail("Line " + std::to_string(m_file.LineNumber()) + " of the " + m_file.Kind() +
                 " data file " + m_file.Path() + " has too few fields:\r\n" + m_line);
        const char *text = m_line.c_str();
        const size_t length = std::strlen(text);
        size_t at = m_position;
        while (at < length && text[at] == ' ')
            ++at;
        const char *found =
            static_cast<const char *>(std::memchr(text + at, m_delimiter, length - at));
        const size_t end = found != nullptr ? static_cast<size_t>(found - text) : length;
        m_more = found != nullptr;
        m_position = end + 1;
        size_t first = at, last = end;
        while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
            --last;
        while (first < last && static_cast<unsigned char>(text[first]) <= 32)
            ++first;
        return std::string(text + first, last - first);
    }

    // A whole number; anything else is refused.
    long Integer(const char *what)
    {
        const std::string token = Next();
        errno = 0;
        char *end = nullptr;
        const long value = std::strtol(token.c_str(), &end, 10);
        if (token.empty() || *end != '\0' || errno != 0 || value > INT32_MAX || value < INT32_MIN)
            Fail(std::string("Some of the data is invalid (") + what + " \"" + token +
                 "\" is not a whole number).  Double-check your data.");
        return value;
    }

    // A rate per 100,000 as a proportion from 0 to 1.
    double Rate()
    {
        const std::string token = Next();
        char *end = nullptr;
        const double value = std::strtod(token.c_str(), &end) * 0.00001;
        if (token.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
            Fail("Some of the data is invalid (rate > 1 or rate < 0).  Double-check your data.");
        return value;
    }

    // A value code as the data file holds it: at most three characters.
    std::string Code(const std::string &variable)
    {
        const long code = Integer("the code");
        std::string text = RightAligned(code, 3);
        if (text.size() > 3)
            Fail("The code " + text + " of the variable " + variable +
                 " is longer than 3 characters.");
        return text;
    }

private:
    ExportFile &m_file;
    const std::string &m_line;
    char m_delimiter;
    // Where the next token's search starts, and whether there is one.
    size_t m_position = 0;
    bool m_more = true;
};

std::string Formatted(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Formatted(long value) { return RightAligned(value, 10); }

std::string Name(TImportTB &dictionary, int16_t number)
{
    KqString name;
    dictionary.GetVarName(name, number);
    return name.GetCString();
}

// The export's data file, sought once in its dictionary's folder when the
// path it names (often a Windows path) is not found, then asked for.
bool FindDataFile(TImportTB &dictionary, const char *kind, const TabulorBrowse &browse)
{
    KqString path;
    dictionary.GetOutFileName(path);
    if (KqIOInterface::Exists(path.GetCString()))
        return true;
    const std::string named = path.GetCString();
    const std::string base = named.substr(named.find_last_of("\\/") + 1);
    const std::string dictionaryPath = dictionary.GetPath().GetCString();
    const size_t slash = dictionaryPath.find_last_of('/');
    const std::string beside =
        (slash == std::string::npos ? std::string() : dictionaryPath.substr(0, slash + 1)) + base;
    if (!base.empty() && KqIOInterface::Exists(beside.c_str())) {
        dictionary.SetOutFileName(beside.c_str());
        return true;
    }
    while (!KqIOInterface::Exists(path.GetCString())) {
        Application->MessageBox(std::string("The file ") + path.GetCString() +
                                    "\nreferenced by the " + kind +
                                    " dictionary file does not exist.\nPlease browse to the "
                                    "correct file.",
                                "Error", MB_OK);
        if (!browse || !browse(kind, path))
            return false;
    }
    dictionary.SetOutFileName(path.GetCString());
    return true;
}

class Merge
{
public:
    Merge(const TabulorExports &exports, const char *outputPath, const TabulorBrowse &browse)
        : m_exports(exports), m_outputPath(outputPath), m_browse(browse)
    {
    }

    bool Run()
    {
        TImportTB *dictionaries[] = {m_exports.Incidence, m_exports.CancerMortality,
                                     m_exports.AllMortality};
        for (int i = 0; i < 3; ++i) {
            if (dictionaries[i] == nullptr)
                continue;
            if (dictionaries[i]->GetFieldDelimiter() == '\0')
                Fail(std::string("The ") + kKinds[i] +
                     " dictionary file does not give a field delimiter of tab, space, comma "
                     "or semi-colon.");
            if (!FindDataFile(*dictionaries[i], kKinds[i], m_browse))
                return false;
        }
        ReadAgeFormat();
        ReadVariables();
        Open();
        const bool complete = MergeRows();
        Close();
        if (!complete) {
            KqIOInterface::Delete(m_outputPath);
            return false;
        }
        if (!m_ageZero)
            Fail("The selected data files do not have data defined for the age group "
                 "beginning at age zero.\r\n\r\nThis data is required for Perlix to "
                 "calculate accurate risk estimates.  Add data for the age group beginning at "
                 "age zero, and create the database again.");
        return true;
    }

    void Close()
    {
        m_incidence.reset();
        m_cancer.reset();
        m_all.reset();
        if (m_out.GetIsOpen())
            m_out.Close();
    }

private:
    void ReadAgeFormat()
    {
        TImportTB &reference = TabulorReference(m_exports);
        KqIniSection *ages = reference.GetFormatSection(reference.GetFormatVarCount());
        m_ageLabels.clear();
        const int32_t count = ages == nullptr ? 0 : ages->GetNumLines();
        bool onlyInvalid = count > 0;
        for (int32_t i = 0; i < count; ++i) {
            const char *label = ages->GetString(std::to_string(i).c_str(), "");
            m_ageLabels.emplace_back(label);
            onlyInvalid = onlyInvalid && m_ageLabels.back() == kInvalidAge;
            // A start age of more than 3 digits is refused where it is met.
            size_t digits = 0;
            while (label[digits] >= '0' && label[digits] <= '9')
                ++digits;
            if (digits > 0 && digits <= 3)
                m_ageBits = std::max(m_ageBits, static_cast<size_t>(std::atoi(label)) + 1);
        }
        // Every row would be passed over for ever.
        if (onlyInvalid)
            Fail(std::string("The age variable has no age group other than \"") + kInvalidAge +
                 "\".");
    }

    void Open()
    {
        if (m_exports.Incidence != nullptr)
            m_incidence = std::make_unique<ExportFile>(*m_exports.Incidence, kKinds[0], 0);
        m_cancer = std::make_unique<ExportFile>(*m_exports.CancerMortality, kKinds[1], 0);
        m_all = std::make_unique<ExportFile>(*m_exports.AllMortality, kKinds[2],
                                             m_exports.MultipleSite ? 1 : 0);
        m_out.Open(m_outputPath, KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
        m_out.SetBufferSize(KqIO::kMaximumBufferSize);
    }

    // The names of the cancer mortality dictionary's variables, the age
    // variable last: the cohorts of every export are named by them.
    void ReadVariables()
    {
        TImportTB &cancerDictionary = *m_exports.CancerMortality;
        const int16_t n = cancerDictionary.GetFormatVarCount();
        m_variables.clear();
        for (int16_t j = 0; j < n; ++j)
            m_variables.push_back(Name(cancerDictionary, static_cast<int16_t>(j + 1)));
    }

    // False when the user declined to go on. Each cancer mortality line is
    // read beside the line of the same place in the other exports, whose
    // values it takes: the lines must be of one cohort, and neither export
    // may end before the cancer mortality one or go on after it, else every
    // later cohort would take another's values.
    bool MergeRows()
    {
        const bool incidence = m_incidence != nullptr;
        std::string incLine, allLine, cancerLine;
        std::string record;
        record.reserve(128);
        while (m_cancer->ReadLine(cancerLine)) {
            // The all-causes export of a multiple-site import serves each
            // site from its first line again.
            bool allAgain = false;
            if (m_exports.MultipleSite && m_all->AtEnd() && m_all->LineNumber() > 0) {
                m_allEnd = m_all->LineNumber();
                m_all->Rewind();
                allAgain = true;
            }
            if (incidence && !m_incidence->ReadLine(incLine))
                FailEnded(*m_cancer, cancerLine, *m_incidence);
            if (!m_all->ReadLine(allLine))
                FailEnded(*m_cancer, cancerLine, *m_all);
            if (!MergeRow(incLine, allLine, cancerLine, allAgain, record))
                return false;
            record += "\r\n";
            m_out.Write(record.data(), static_cast<uint32_t>(record.size()));
            for (const ExportFile *file : {m_incidence.get(), m_cancer.get(), m_all.get()})
                if (file != nullptr && file->AtEnd())
                    CheckCohortEnds(*file);
            m_cancerBefore = m_cancer->LineNumber();
        }
        for (ExportFile *file : {m_incidence.get(), m_all.get()}) {
            if (file == nullptr || file->AtEnd())
                continue;
            std::string line;
            file->ReadLine(line);
            FailEnded(*file, line, *m_cancer);
        }
        return true;
    }

    bool MergeRow(const std::string &incLine, const std::string &allLine,
                  const std::string &cancerLine, bool allAgain, std::string &record)
    {
        const bool incidence = m_incidence != nullptr;
        for (;;) {
            std::optional<Fields> inc;
            if (incidence)
                inc.emplace(*m_incidence, incLine);
            Fields cancer(*m_cancer, cancerLine);
            Fields all(*m_all, allLine);
            const LineCodes cancerCodes = ReadCodes(cancer, *m_cancer);
            LineCodes incCodes;
            if (incidence)
                incCodes = ReadCodes(*inc, *m_incidence);
            LineCodes allCodes = ReadCodes(all, *m_all);
            // An all-causes export of the site alone has no age code: its
            // lines go by the cancer mortality one's.
            if (m_all->FirstVariable() >= m_variables.size())
                allCodes.Age = cancerCodes.Age;
            record = cancerCodes.Cohort;

            const int32_t groups = static_cast<int32_t>(m_ageLabels.size());
            if (m_ageCounter >= groups)
                m_ageCounter = 0;
            // The age group this line's place in its cohort calls for.
            const int32_t place = m_ageCounter;
            const std::string label = place < groups ? m_ageLabels[place] : "";
            const bool last = place == groups - 1;
            ++m_ageCounter;
            size_t digits = 0;
            while (digits < label.size() && label[digits] >= '0' && label[digits] <= '9')
                ++digits;
            std::string start = label.substr(0, digits);
            m_label = label;
            if (start.empty()) {
                // Only the last group may be left out, and only as "Invalid
                // Value(s)": any other label without its start age would be
                // written as age 0, a second age 0 in each cohort.
                if (!last || label != kInvalidAge)
                    Fail("The age group (" + label + ") is not formatted properly.\r\n" +
                         "Make sure the first characters in the age group label are the start "
                         "age for that age group.");
                if (!m_invalidAsked) {
                    m_invalidAsked = true;
                    const int32_t answer = Application->MessageBox(
                        std::string("There is an age group labelled \"") + kInvalidAge +
                            "\" in the specified dictionaries.\r\n" +
                            "Any data in the dataset associated with these invalid values "
                            "will not be imported into Perlix.\r\n\r\nContinue the import?",
                        "Import Tabulor", MB_YESNO | MB_ICONQUESTION);
                    if (answer != IDYES)
                        Fail(kCancelled);
                }
                // The group has no rows: this row belongs to the next one.
                continue;
            }
            // A line left out or out of its place would give every later
            // line of the file the age group of its neighbour.
            const std::string cancerBefore = m_cancer->Cohort();
            if (incidence)
                CheckPlace(*m_incidence, incCodes, place);
            CheckPlace(*m_cancer, cancerCodes, place);
            CheckPlace(*m_all, allCodes, place);
            if (m_exports.MultipleSite && place == 0)
                CheckSiteStarts(cancerBefore, cancerCodes, allCodes, allAgain);
            if (incidence && incCodes.Cohort != cancerCodes.Cohort)
                FailBeside(cancerCodes, *m_incidence, incCodes);
            if (allCodes.Cohort !=
                std::string_view(cancerCodes.Cohort)
                    .substr(std::min(cancerCodes.Cohort.size(), 3 * m_all->FirstVariable())))
                FailBeside(cancerCodes, *m_all, allCodes);
            if (start.size() > 3)
                Fail("The age group (" + label + ") starts at an age of more than 3 digits.");
            const int startAge = std::atoi(start.c_str());
            if (startAge == 0)
                m_ageZero = true;
            const size_t codesEnd = record.size();
            record += ' ';
            record.append(3 - std::min<size_t>(start.size(), 3), '0');
            record += start;

            TakeAge(std::string_view(record).substr(0, codesEnd), startAge);
            if (TabulorReference(m_exports).GetNoCohortVariables())
                record += " 0";
            return Values(inc ? &*inc : nullptr, cancer, all, record);
        }
    }

    bool Values(Fields *inc, Fields &cancer, Fields &all, std::string &record)
    {
        RawDataStruct row;
        if (m_exports.UseRates) {
            // Each rate is refused outside 0..1 as it is read; the row then
            // as a whole.
            if (inc != nullptr) {
                row.incidenceRate = inc->Rate();
                record += Formatted("%10.7f", row.incidenceRate);
            }
            row.cancerMortalityRate = cancer.Rate();
            record += Formatted("%10.7f", row.cancerMortalityRate);
            row.allMortalityRate = all.Rate();
            record += Formatted("%10.7f", row.allMortalityRate);
            CheckRow(row, true, true, inc != nullptr);
            return true;
        }
        if (inc != nullptr) {
            if (m_exports.Incidence->GetHasRates())
                inc->Next();
            row.incidenceCount = static_cast<int32_t>(inc->Integer("the incidence count"));
            row.incidencePopulation =
                static_cast<int32_t>(inc->Integer("the incidence population"));
            CheckRow(row, false, false, true);
            record += Formatted(row.incidenceCount);
            record += Formatted(row.incidencePopulation);
        }
        if (m_exports.AllMortality->GetHasRates())
            all.Next();
        if (m_exports.CancerMortality->GetHasRates())
            cancer.Next();
        row.cancerMortalityCount =
            static_cast<int32_t>(cancer.Integer("the cancer mortality count"));
        row.allMortalityCount = static_cast<int32_t>(all.Integer("the all causes mortality count"));
        row.mortalityPopulation = static_cast<int32_t>(all.Integer("the mortality population"));
        CheckRow(row, false, true, false);
        record += Formatted(row.cancerMortalityCount);
        record += Formatted(row.allMortalityCount);
        record += Formatted(row.mortalityPopulation);
        const long population = row.mortalityPopulation;
        const long cancerPopulation = cancer.Integer("the cancer mortality population");
        if (cancerPopulation != population && !m_populationAgreed) {
            const int32_t answer = Application->MessageBox(
                "The population from the cancer mortality dictionary file does not match the "
                "population from the all causes mortality dictionary file:\r\n\r\nAge:\t" +
                    m_label + "\r\nCancer Mortality Dictionary Population:\t" +
                    std::to_string(cancerPopulation) +
                    "\r\nAll Causes Mortality Dictionary Population:\t" +
                    std::to_string(population) + "\r\n\r\nDo you wish to continue the import?",
                "Tabulor Import", MB_YESNO | MB_ICONQUESTION);
            if (answer != IDYES)
                return false;
            m_populationAgreed = true;
        }
        return true;
    }

    // The codes of a line's cohort variables, three characters each as the
    // record holds them, and its age code.
    struct LineCodes
    {
        std::string Cohort;
        long Age = 0;
    };

    LineCodes ReadCodes(Fields &fields, const ExportFile &file) const
    {
        LineCodes codes;
        for (size_t j = file.FirstVariable(); j < m_variables.size(); ++j) {
            const std::string code = fields.Code(m_variables[j]);
            if (j + 1 == m_variables.size())
                codes.Age = std::atol(code.c_str());
            else
                codes.Cohort += code;
        }
        return codes;
    }

    // The cohort of codes as the record holds them (three characters each),
    // by its variables' names from the first one given: "Sex 1, Site 2".
    std::string CohortText(std::string_view codes, size_t first = 0) const
    {
        std::string text;
        for (size_t j = 0; j * 3 < codes.size() && first + j < m_variables.size(); ++j) {
            std::string_view code = codes.substr(j * 3, 3);
            code.remove_prefix(std::min(code.find_first_not_of(' '), code.size()));
            text += (j > 0 ? ", " : "") + m_variables[first + j] + " " + std::string(code);
        }
        return text;
    }

    // " (cohort Sex 1, Site 2)" for the codes of a line of the file; empty
    // when the exports have no cohort variable.
    std::string OfCohort(const ExportFile &file, std::string_view codes) const
    {
        const std::string text = CohortText(codes, file.FirstVariable());
        return text.empty() ? text : " (cohort " + text + ")";
    }

    // "Line 3 of the Cancer Mortality data file /path (cohort Sex 1)": the
    // line just taken from the file.
    std::string LineOf(const ExportFile &file, std::string_view codes) const
    {
        return "Line " + std::to_string(file.LineNumber()) + " of " + file.Named() +
               OfCohort(file, codes);
    }

    // The age group of a code, as the message names it: " (05+ years)".
    std::string AgeGroup(long code) const
    {
        if (code < 0 || code >= static_cast<long>(m_ageLabels.size()))
            return std::string();
        return " (" + m_ageLabels[static_cast<size_t>(code)] + ")";
    }

    // The lines of a cohort are its age groups, one line each, in the order
    // of the age variable's codes, none left out: the line just taken from
    // file must carry the age code of its place and, past the first, the
    // cohort of the line before. The first line of a cohort makes it the
    // file's.
    void CheckPlace(ExportFile &file, const LineCodes &codes, int32_t place) const
    {
        if (place == 0 && codes.Age == 0)
            file.SetCohort(codes.Cohort);
        if (codes.Age == place && codes.Cohort == file.Cohort())
            return;
        const std::string expected = CohortText(file.Cohort(), file.FirstVariable());
        Fail(LineOf(file, codes.Cohort) + " has the age code " + std::to_string(codes.Age) +
             AgeGroup(codes.Age) + ", where the age code " + std::to_string(place) +
             AgeGroup(place) +
             (place > 0 && codes.Cohort != file.Cohort() ? " of the cohort " + expected : "") +
             " is expected.\r\n" + kLinesInOrder);
    }

    // A file that ends must end a cohort: only an "Invalid Value(s)" group
    // at the end may have no line.
    void CheckCohortEnds(const ExportFile &file) const
    {
        const auto groups = static_cast<int32_t>(m_ageLabels.size());
        if (m_ageCounter == groups ||
            (m_ageCounter == groups - 1 && m_ageLabels.back() == kInvalidAge))
            return;
        const std::string cohort = CohortText(file.Cohort(), file.FirstVariable());
        Fail("The " + std::string(file.Kind()) + " data file " + file.Path() + " ends after line " +
             std::to_string(file.LineNumber()) + ", where a line with the age code " +
             std::to_string(m_ageCounter) + AgeGroup(m_ageCounter) +
             (cohort.empty() ? "" : " of the cohort " + cohort) + " is expected.\r\n" +
             kLinesInOrder);
    }

    // The line just taken from file has no line beside it in other, which
    // has ended.
    [[noreturn]] void FailEnded(ExportFile &file, const std::string &line,
                                const ExportFile &other) const
    {
        Fields fields(file, line);
        const LineCodes codes = ReadCodes(fields, file);
        Fail(LineOf(file, codes.Cohort) + " has no line beside it: " + other.Named() +
             (other.LineNumber() == 0 ? std::string(" has no lines")
                                      : " ends after line " + std::to_string(other.LineNumber())) +
             ".\r\n" + kSameCohorts);
    }

    // The line of other, beside the cancer mortality line just taken, is of
    // another cohort.
    [[noreturn]] void FailBeside(const LineCodes &cancer, const ExportFile &other,
                                 const LineCodes &codes) const
    {
        Fail(LineOf(*m_cancer, cancer.Cohort) + " is read beside line " +
             std::to_string(other.LineNumber()) + " of " + other.Named() +
             OfCohort(other, codes.Cohort) + ".\r\n" + kSameCohorts);
    }

    // The all-causes export of a multiple-site import serves each site
    // whole: it starts again where the cancer mortality export starts a new
    // site, and only there. Before is the cohort of the cancer mortality
    // line before this one.
    void CheckSiteStarts(const std::string &before, const LineCodes &cancer, const LineCodes &all,
                         bool allAgain) const
    {
        const bool first = m_cancerBefore == 0;
        const bool newSite = first || before.compare(0, 3, cancer.Cohort, 0, 3) != 0;
        if (newSite == (first || allAgain))
            return;
        if (allAgain)
            Fail(LineOf(*m_cancer, cancer.Cohort) + " has no line beside it: " + m_all->Named() +
                 " ends after line " + std::to_string(m_allEnd) + ".\r\n" + kSameCohorts);
        Fail(LineOf(*m_all, all.Cohort) + " has no line beside it: the lines of " +
             CohortText(std::string_view(before).substr(0, 3)) + " in " + m_cancer->Named() +
             " end at line " + std::to_string(m_cancerBefore) + ".\r\n" + kSameCohorts);
    }

    // Notes the start age of the row just made for its cohort. Each line
    // carries the age code of its place, so a cohort holds an age twice
    // only when two age groups begin at one age or its lines come again
    // later in the file: the load of the database refuses both.
    void TakeAge(std::string_view cohort, int age)
    {
        if (m_lastAges == nullptr || cohort != m_lastCohort) {
            const auto [found, added] = m_cohorts.try_emplace(std::string(cohort));
            if (added)
                found->second.resize(m_ageBits);
            m_lastCohort.assign(cohort);
            m_lastAges = &found->second;
        }
        std::vector<bool> &ages = *m_lastAges;
        const auto at = static_cast<size_t>(age);
        if (at >= ages.size())
            ages.resize(at + 1);
        if (ages[at])
            Fail("Line " + std::to_string(m_cancer->LineNumber()) +
                 " of the Cancer Mortality data file " + m_cancer->Path() +
                 " holds the age group beginning at age " + std::to_string(age) + " (" + m_label +
                 ") a second time" +
                 (cohort.empty() ? std::string() : " for the cohort " + CohortText(cohort)) +
                 ".\r\n" + kLinesInOrder);
        ages[at] = true;
    }

    const TabulorExports &m_exports;
    const char *m_outputPath;
    const TabulorBrowse &m_browse;
    std::vector<std::string> m_ageLabels;
    std::vector<std::string> m_variables;
    std::unique_ptr<ExportFile> m_incidence, m_cancer, m_all;
    // The cancer mortality line of the row before, 0 before the first; the
    // last line of the all-causes export when it last started again.
    long m_cancerBefore = 0;
    long m_allEnd = 0;
    KqIO m_out;
    int32_t m_ageCounter = 0;
    std::string m_label;
    bool m_ageZero = false;
    bool m_invalidAsked = false;
    bool m_populationAgreed = false;
    // Whether each start age has a row, for every cohort met, by its codes
    // as the record holds them; the rows of one cohort follow one another,
    // so the last is kept at hand.
    std::unordered_map<std::string, std::vector<bool>> m_cohorts;
    // The ages a cohort may hold: every start age up to the largest.
    size_t m_ageBits = 1;
    std::string m_lastCohort;
    std::vector<bool> *m_lastAges = nullptr;
};

struct StructureField
{
    const char *type;
    // Blanks before the field in the line, its length.
    int32_t lead;
    int32_t length;
    std::string name;
    int32_t index;
    bool precision;
};

} // namespace

TImportTB &TabulorReference(const TabulorExports &exports)
{
    return exports.Incidence != nullptr ? *exports.Incidence : *exports.CancerMortality;
}

bool MergeTabulorExports(const TabulorExports &exports, const char *outputPath,
                         const TabulorBrowse &browse)
{
    // The trail names the import window's operation, which this does whole.
    return KqWithStdCallpath("CreateTXD()", kClassName, [&] {
        Merge merge(exports, outputPath, browse);
        try {
            return merge.Run();
        } catch (KqException &error) {
            merge.Close();
            if (KqIOInterface::Exists(outputPath))
                KqIOInterface::Delete(outputPath);
            if (std::string(error.GetMessage()) != kCancelled)
                error.AddToMessage("Error creating data file for the imported database.  "
                                   "Double-check the selected dictionary files.\r\n",
                                   true);
            throw;
        }
    });
}

void WriteTabulorStructure(const TabulorExports &exports, const char *kqsPath)
{
    // The trail names the import window's operation, which this does whole.
    KqWithCallpath("CreateKQS()", kClassName, [&] {
        TImportTB &reference = TabulorReference(exports);
        const bool incidence = exports.Incidence != nullptr;
        std::vector<StructureField> fields;
        // Offsets count from 0 as the line lies: the codes side by side, a
        // blank, the start age.
        const int16_t covariates = static_cast<int16_t>(reference.GetFormatVarCount() - 1);
        for (int16_t i = 1; i <= covariates; ++i)
            fields.push_back({"S", 0, 3, Name(reference, i), 1, false});
        fields.push_back({"S", 1, 3, "Age", 1, false});
        if (reference.GetNoCohortVariables())
            fields.push_back({"S", 0, 2, "All Variables", 1, false});
        std::vector<const char *> values;
        if (exports.UseRates) {
            if (incidence)
                values.push_back("Cancer Incidence Rate");
            values.push_back("Cancer Mortality Rate");
            values.push_back("All Causes Mortality Rate");
        } else {
            if (incidence) {
                values.push_back("Cancer Incidence Count");
                values.push_back("Incidence Population");
            }
            values.push_back("Cancer Mortality Count");
            values.push_back("All Causes Mortality Count");
            values.push_back("Mortality Population");
        }
        for (const char *value : values)
            fields.push_back({"I", 0, 10, value, 0, exports.UseRates});

        if (KqIOInterface::Exists(kqsPath))
            KqIOInterface::Delete(kqsPath);
        KqIniFile ini(kqsPath, true, true, KQIO_READ_SHARED);
        ini.Clear();
        KqIniSection *info = ini.AddSection("FileInfo");
        info->SetString("FileVersionNumber", "100");
        info->SetString("FileTitle", "TBImport");
        int32_t offset = 0;
        int32_t number = 0;
        for (const StructureField &field : fields) {
            KqIniSection *section = ini.AddSection(("Field" + std::to_string(++number)).c_str());
            offset += field.lead;
            section->SetString("Type", field.type);
            section->SetInt("ByteOffset", offset);
            section->SetInt("Length", field.length);
            if (field.precision)
                section->SetInt("Precision", 8);
            section->SetString("FieldName", field.name.c_str());
            section->SetInt("Index", field.index);
            section->SetInt("Hidden", 1);
            section->SetInt("Required", 0);
            offset += field.length;
        }
        info->SetInt("RecordLength", offset);
        info->SetInt("NumberOfFields", number);
        ini.Write(false, KQIO_READ_SHARED);
    });
}
