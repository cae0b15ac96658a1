// The writer of the shipped protected database.
#include "database/tools/ProtectedDbWriter.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqWriteBeside.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns the rows of a CSV table into a descriptor, two fixed-column data files and their two
// structure files. Each row is read into a map from column name to text, its sex and site are
// replaced by small codes, and its counts are padded into one mortality and one incidence record.
// The code lists gathered on the way then become the value labels of the descriptor. All output is
// built in memory and handed over in one call at the end, so an error in the table is raised
// before any file is written.
constexpr const char *kClassName = "ProtectedDbWriter";
constexpr const char *kEol = "\r\n";

// How a site of the table is named to the user.
struct SiteName
{
    const char *site;
    const char *label;
};
// A site that is not listed here keeps its name from the table as its label.
constexpr SiteName kSiteNames[] = {
    {"all_cancers_excl_nmsc", "All cancers excluding non-melanoma skin cancer"},
    {"lung", "Lung"},
    {"breast", "Breast"},
};

// Structure describes the columns from these entries, but the records are padded with lengths
// written out in Write. A changed length or order has to be changed in both places, or the
// structure files no longer match the data.
struct Field
{
    const char *name;
    char type;
    int length;
    bool indexed;
};

// The two data files: code fields, the age group's start, then the counts.
constexpr Field kMortalityFields[] = {
    {"Sex", 'S', 1, true},
    {"Site", 'S', 1, true},
    {"Age", 'N', 3, false},
    {"Cancer Mortality Count", 'I', 9, false},
    {"All Causes Mortality Count", 'I', 9, false},
    {"Mortality Population", 'I', 10, false},
};
// The first three fields equal those of the mortality file, because Write puts the same code and
// age text in front of both records.
constexpr Field kIncidenceFields[] = {
    {"Sex", 'S', 1, true},
    {"Site", 'S', 1, true},
    {"Age", 'N', 3, false},
    {"Cancer Incidence Count", 'I', 9, false},
    {"Incidence Population", 'I', 10, false},
};

using Row = std::map<std::string, std::string>;

// Splits one line at the commas outside quotes; a doubled quote inside quotes stands for one
// quote. The line a,"b,""c""" gives the cells a and b,"c". The quote state starts afresh on each
// call, so a quoted cell cannot run over a line break. Carriage returns are dropped wherever they
// stand.
std::vector<std::string> SplitCsvLine(const std::string &line)
{
    // Starting with one cell means that an empty line gives one empty cell, and that a trailing
    // comma gives an empty last cell.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                cells.back() += line[++i];
            else
                quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else if (c != '\r') {
            cells.back() += c;
        }
    }
    return cells;
}

// Takes the first line as the column names and keeps the rows in file order, on which the codes
// depend. An empty file gives no rows, which Write refuses. If two columns share a name, the later
// one's value is kept.
std::vector<Row> ReadTable(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        KqGenerateException("Cannot read the table \"%s\".", kClassName, path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header = SplitCsvLine(line);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r")
            continue;
        std::vector<std::string> cells = SplitCsvLine(line);
        // Makes cells[i] valid for every header column in the loop below, and catches a line with
        // a stray comma before its values shift into the wrong columns.
        if (cells.size() != header.size())
            KqGenerateException("A line of \"%s\" has %d cells where the header has %d.",
                                kClassName, path, static_cast<int>(cells.size()),
                                static_cast<int>(header.size()));
        Row row;
        for (size_t i = 0; i < header.size(); ++i)
            row[header[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

// Returns a reference into the row, valid as long as the row lives. A missing column shows up when
// its value is first asked for and not when the table is read.
const std::string &Cell(const Row &row, const char *column)
{
    auto it = row.find(column);
    if (it == row.end())
        KqGenerateException("The table has no column \"%s\".", kClassName, column);
    return it->second;
}

// A whole number of the table; an empty cell means "not available" and is
// written blank.
std::string Whole(const Row &row, const char *column)
{
    const std::string &text = Cell(row, column);
    // Accepts digits alone, so -5, 1.0 and a number with blanks around it are refused. The value
    // stays text and is never converted, so its size is limited only by the column width that
    // Padded checks.
    if (!text.empty() &&
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        KqGenerateException("The value \"%s\" of column \"%s\" is not a whole number.", kClassName,
                            text.c_str(), column);
    return text;
}

// Codes 1, 2, ... in the order in which the values first appear.
class Codes
{
public:
    // Gives the value's position in the list plus one, adding it first when it is new: male,
    // female, male gives 1, 2, 1. Reordering the rows of the table can therefore change the codes.
    int CodeOf(const std::string &value)
    {
        auto found = std::find(m_values.begin(), m_values.end(), value);
        if (found != m_values.end())
            return static_cast<int>(found - m_values.begin()) + 1;
        m_values.push_back(value);
        return static_cast<int>(m_values.size());
    }
    // In code order: the entry at index i belongs to code i + 1, which is how Write numbers the
    // value labels.
    const std::vector<std::string> &Values() const { return m_values; }

private:
    std::vector<std::string> m_values;
};

// Pads on the right, so 45 in three columns becomes 45 and one blank, and an empty text becomes
// all blanks. A longer text raises an error, as it would shift every column after it; the check
// also keeps the subtraction below from wrapping around.
std::string Padded(const std::string &text, int length)
{
    if (static_cast<int>(text.size()) > length)
        KqGenerateException("The value \"%s\" does not fit in %d columns.", kClassName,
                            text.c_str(), length);
    return text + std::string(static_cast<size_t>(length) - text.size(), ' ');
}

// Adds up the field lengths without the line ending: 33 for a mortality record and 24 for an
// incidence record.
template <size_t N> int RecordLength(const Field (&fields)[N])
{
    int length = 0;
    for (const Field &field : fields)
        length += field.length;
    return length;
}

template <size_t N> std::string Structure(const Field (&fields)[N], const char *title)
{
    std::ostringstream out;
    out << "[FileInfo]" << kEol << "NumberOfFields=" << N << kEol
        << "RecordLength=" << RecordLength(fields) << kEol << "StartingCol=0" << kEol << "Use CR=Y"
        << kEol << "Use LF=Y" << kEol << "Title=" << title << kEol << kEol;
    // Offsets count from 0, matching StartingCol=0 above. The mortality fields start at 0, 1, 2,
    // 5, 14 and 23, each offset being the sum of the lengths before it.
    int offset = 0;
    for (size_t i = 0; i < N; ++i) {
        const Field &field = fields[i];
        out << "[Field" << i + 1 << "]" << kEol << "FieldName=" << field.name << kEol
            << "Type=" << field.type << kEol << "Length=" << field.length << kEol
            << "ByteOffset=" << offset << kEol;
        if (field.type == 'N')
            out << "Precision=0" << kEol;
        out << "Index=" << (field.indexed ? 1 : 0) << kEol << kEol;
        offset += field.length;
    }
    return out.str();
}

// One file of the set, its bytes already made.
KqFileToWrite FileOf(const std::string &path, std::string bytes)
{
    // The function object owns the bytes through the move, because they are written only after
    // this call has returned.
    return {path.c_str(),
            [bytes = std::move(bytes)](KqIO &out) {
                out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
            },
            KqString()};
}

// Adds the icd10 text in brackets when there is one: lung with C34 becomes Lung (C34), and with an
// empty cell just Lung.
std::string SiteLabel(const std::string &site, const std::string &icd10)
{
    std::string label = site;
    for (const SiteName &name : kSiteNames) {
        if (site == name.site)
            label = name.label;
    }
    return icd10.empty() ? label : label + " (" + icd10 + ")";
}

// Changes only a first letter from a to z; an empty text or another first character comes back as
// it was.
std::string Capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

} // namespace

void ProtectedDbWriter::Write(const char *csvPath, const char *directory)
{
    KqWithStdCallpath("Write(const char *, const char *)", kClassName, [&] {
        std::vector<Row> rows = ReadTable(csvPath);
        if (rows.empty())
            KqGenerateException("The table \"%s\" holds no rows.", kClassName, csvPath);
        Codes sexes, sites;
        std::vector<std::string> siteLabels;
        std::string mortality, incidence;
        for (const Row &row : rows) {
            int sex = sexes.CodeOf(Cell(row, "sex"));
            // The list grows only when CodeOf meets a new site, so comparing its size before and
            // after adds one label per site and keeps siteLabels in code order. The icd10 text
            // comes from the site's first row.
            size_t known = sites.Values().size();
            int site = sites.CodeOf(Cell(row, "site"));
            if (sites.Values().size() > known)
                siteLabels.push_back(SiteLabel(Cell(row, "site"), Cell(row, "icd10")));
            // Sex and site have one column each, so a tenth distinct value, with code 10, makes
            // Padded raise an error.
            std::string codes = Padded(std::to_string(sex), 1) + Padded(std::to_string(site), 1) +
                                Padded(Whole(row, "age_group_start"), 3);
            mortality += codes + Padded(Whole(row, "cancer_deaths"), 9) +
                         Padded(Whole(row, "allcause_deaths"), 9) +
                         Padded(Whole(row, "mortality_population"), 10) + kEol;
            incidence += codes + Padded(Whole(row, "incidence_count"), 9) +
                         Padded(Whole(row, "incidence_population"), 10) + kEol;
        }
        // The name and the years of the database come from the first row alone; later rows are not
        // compared with it, so the table has to hold a single population and period.
        const Row &first = rows.front();
        std::string name = Cell(first, "population") + " " + Cell(first, "period");
        std::ostringstream des;
        // Sex and Site must be spelled as in the field names above and the format sections below,
        // and the two .txd names as in the file list at the end, since these texts are all that
        // links the files.
        des << "[Database1]" << kEol << "Name=" << name << kEol
            << "DataYears=" << Cell(first, "period") << kEol << "NumberOfCovars=2" << kEol
            << "CohortVariable1=Sex" << kEol << "CohortVariable2=Site" << kEol << "UsesRates=false"
            << kEol << "IncidenceFile=incidence.txd" << kEol << "MortalityFile=mortality.txd"
            << kEol << "LastAgeOpen=true" << kEol
            << "Source=Public Health Scotland (Scottish Cancer Registry) for cancer incidence and "
               "cancer deaths; National Records of Scotland for populations and all-cause deaths, "
               "the deaths as compiled by the Human Mortality Database (www.mortality.org)"
            << kEol
            << "Published=Public Health Scotland open data, \"Annual Cancer Incidence\" "
               "(national file, 1997-2021) and \"Cancer Mortality\" (national file, 1992-2017); "
               "Human Mortality Database input files for Scotland"
            << kEol << "DbNote1=Counts and person-years summed over the five years "
            << Cell(first, "period") << "; incidence counts tumours, not persons." << kEol
            << "DbFootnote1=Contains public sector information licensed under the Open "
               "Government Licence v3.0."
            << kEol
            << "DbFootnote2=Incidence: Public Health Scotland (Scottish Cancer Registry). Cancer "
               "deaths: Public Health Scotland. Populations: National Records of Scotland."
            << kEol
            << "DbFootnote3=All-cause deaths: National Records of Scotland, as compiled by the "
               "Human Mortality Database (www.mortality.org), CC BY 4.0."
            << kEol << kEol;
        des << "[Format=D1_Sex]" << kEol;
        for (size_t i = 0; i < sexes.Values().size(); ++i)
            des << i + 1 << "=" << Capitalised(sexes.Values()[i]) << kEol;
        des << kEol << "[Format=D1_Site]" << kEol;
        for (size_t i = 0; i < siteLabels.size(); ++i)
            des << i + 1 << "=" << siteLabels[i] << kEol;
        des << kEol;

        std::string base = std::string(directory);
        // An empty directory stays empty, which makes the file names relative to the current
        // directory.
        if (!base.empty() && base.back() != '/')
            base += '/';
        // The five files go in place together, so that a failure leaves the
        // old database whole rather than a new descriptor over old data.
        KqWriteAllBeside(
            {FileOf(base + "protected.des", des.str()), FileOf(base + "mortality.txd", mortality),
             FileOf(base + "mortality.kqs", Structure(kMortalityFields, "Mortality")),
             FileOf(base + "incidence.txd", incidence),
             FileOf(base + "incidence.kqs", Structure(kIncidenceFields, "Incidence"))});
    });
}
