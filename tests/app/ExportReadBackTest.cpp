// Every layout the data export window allows, written for the shipped
// database's computed cohorts, read back as the tools users read them: by
// R's read.table (when Rscript is installed) and by a reader that follows
// the SAS program written beside the data, field by field equal to what
// the matrices hold.
#include "MainWindowFixture.h"
#include "database/OutputFormat.h"
#include "reports/DataExport.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

using namespace mainwindowtest;

namespace {

// One combination of the export window's choices. MakeExport turns it into export settings, and
// Layouts lists the combinations the tests run.
struct Layout
{
    DataExportType type;
    std::string fd;
    int16_t byVar;
    bool names;
    bool sas; // the layout the SAS program forces
    std::string Name() const
    {
        // Delimiters are spelled out because this name is also a file name in the R test. All five
        // members go into it, so no two layouts overwrite each other's files.
        const char *delimiter = fd == "\t"  ? "tab"
                                : fd == "," ? "comma"
                                : fd == ";" ? "semi"
                                            : "space";
        return "type" + std::to_string(type) + "_" + delimiter + "_by" + std::to_string(byVar) +
               (names ? "_names" : "") + (sas ? "_sas" : "_free");
    }
};

using Record = std::vector<std::string>;

// Splits a line as SAS's DSD option and R's quote handling do: fields
// between delimiters, a field in double quotes may hold the delimiter, and
// the quotes are not part of it.
Record SplitDsd(const std::string &line, char fd)
{
    // Starts with one empty field, so an empty line still gives one field and a delimiter at the
    // end gives an empty last one: 1,"a,b", becomes 1 then a,b then an empty field.
    Record fields(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == fd && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// Handles both line endings that MakeExport uses: getline removes the \n, and one \r left before
// it is dropped. A newline at the end of the text adds no empty line.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The SAS program's own rules: the delimiter of its infile statement, the
// lengths of its character fields, and for each risk test the fields its
// input statement reads. A record whose fields run out would make SAS read
// on into the next line, and a text longer than its length is cut: both
// are failures here.
class SasReader
{
public:
    // Parses the program line by line and leans on its exact wording and line breaks: each field
    // of a length or input statement on a line of its own, and the closing semicolon alone on its
    // line. A change in how the program is laid out has to be matched here.
    explicit SasReader(const std::string &program)
    {
        const size_t at = program.find("delimiter = ");
        // The value starts 12 characters on, just after "delimiter = ". It is either the hex
        // literal '09'X for a tab or a quoted character, which then sits one place further, past
        // its opening quote. The program must contain this text, as the result of the search is
        // not checked.
        fd = program.compare(at + 12, 5, "'09'X") == 0 ? '\t' : program[at + 13];
        // With this statement SAS discards the first line of the data, so Read starts at the
        // second.
        skipFirst = program.find("if _N_ = 1 then input;") != std::string::npos;
        std::string block;
        bool inLength = false, inInput = false;
        for (std::string line : Lines(program)) {
            line.erase(0, line.find_first_not_of(' '));
            if (line.rfind("length ", 0) == 0) {
                inLength = true;
                // Only the keyword is removed. What remains on the line falls through to the next
                // step and is parsed as the first field; the input statement below works the same
                // way.
                line.erase(0, 7);
            }
            if (inLength) {
                if (line == ";") {
                    inLength = false;
                    continue;
                }
                const size_t dollar = line.find(" $");
                // A line such as Risk_type $ 20 is stored as Risk_type with 20; stoul passes over
                // blanks before the number.
                lengths[line.substr(0, dollar)] = std::stoul(line.substr(dollar + 2));
                continue;
            }
            if (line.find("then do;") != std::string::npos) {
                const size_t eq = line.find("= ");
                // Takes the value compared with, between "= " and " then": a line ending in = 1
                // then do; gives 1, and one ending in = "Some text" then do; gives Some text
                // without its quotes. Read looks blocks up by this same form.
                block = line.substr(eq + 2, line.find(" then") - eq - 2);
                if (!block.empty() && block[0] == '"')
                    block = block.substr(1, block.size() - 2);
                continue;
            }
            // An input statement counts only inside a "then do" block. The one that reads the
            // first two fields comes with no block open and is passed over, since Read handles
            // those two fields itself.
            if (line.rfind("input ", 0) == 0 && !block.empty()) {
                inInput = true;
                line.erase(0, 6);
            }
            if (inInput) {
                if (line == ";") {
                    inInput = false;
                    // Closes the block, so that a later input statement cannot add fields to it.
                    block.clear();
                    continue;
                }
                // A field name followed by " $" is read as text and is subject to its length;
                // without it the field is read as a number.
                const bool character =
                    line.size() > 2 && line.compare(line.size() - 2, 2, " $") == 0;
                blocks[block].push_back({line.substr(0, line.find(' ')), character});
            }
        }
        // Tells whether the first two fields are read as text labels or as numeric codes, which
        // decides how Read finds the block for a line.
        labels = program.find("  input Page_type $") != std::string::npos;
    }

    // The records each data set gets, its fields as read (missing values
    // as "."), in file order.
    std::vector<Record> Read(const std::string &data, std::vector<std::string> &failures) const
    {
        std::vector<Record> records;
        std::vector<std::string> lines = Lines(data);
        for (size_t i = skipFirst ? 1 : 0; i < lines.size(); ++i) {
            Record fields = SplitDsd(lines[i], fd);
            if (fields.size() < 2)
                continue;
            std::string risk = fields[1];
            if (labels)
                risk = Cut(risk, "Risk_type", failures);
            else
                risk = Number(risk);
            auto found = blocks.find(risk);
            if (found == blocks.end())
                continue; // "else input": a line of field names
            const auto &wanted = found->second;
            // The 2 stands for the page type and risk type, read ahead of the block's own fields.
            // Too many fields is a failure as well as too few.
            if (fields.size() != 2 + wanted.size()) {
                failures.push_back("line " + std::to_string(i + 1) + " has " +
                                   std::to_string(fields.size()) + " fields, the program reads " +
                                   std::to_string(2 + wanted.size()));
                continue;
            }
            Record record{labels ? Cut(fields[0], "Page_type", failures) : Number(fields[0]), risk};
            for (size_t f = 0; f < wanted.size(); ++f)
                record.push_back(wanted[f].second ? Cut(fields[2 + f], wanted[f].first, failures)
                                                  : Number(fields[2 + f]));
            records.push_back(record);
        }
        return records;
    }

private:
    // Reports a text that is too long but still returns it cut, so the record goes on as SAS would
    // hold it and one run can collect several failures. A field without a length is also reported,
    // and its text is kept whole.
    std::string Cut(const std::string &text, const std::string &name,
                    std::vector<std::string> &failures) const
    {
        auto found = lengths.find(name);
        if (found == lengths.end()) {
            failures.push_back(name + " has no length");
            return text;
        }
        if (text.size() > found->second)
            failures.push_back("\"" + text + "\" is cut to " + std::to_string(found->second) +
                               " characters in " + name);
        return text.substr(0, found->second);
    }
    // A number as SAS reads it, written back shortest; "." when missing.
    static std::string Number(const std::string &text)
    {
        char *end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The whole text must be a number. A single blank leaves the end pointer on the blank and
        // so counts as missing; empty text needs its own test because there the pointer is already
        // at the terminator. Text such as 1,234 stops at the comma and is missing too, hence
        // removeThousands in the SAS layouts.
        if (text.empty() || text == "." || *end != '\0')
            return ".";
        char out[64];
        std::snprintf(out, sizeof out, "%.15g", value);
        return out;
    }

    char fd = '\t';
    bool skipFirst = false;
    bool labels = false;
    // Character field name to the longest text it can hold.
    std::map<std::string, size_t> lengths;
    // Risk type, as text, to the fields its input statement reads, in order. The flag is true for
    // a character field.
    std::map<std::string, std::vector<std::pair<std::string, bool>>> blocks;
};

// Shares the steps of the three tests. Start and then Compute must have run before MakeExport,
// which takes its matrices from the main window, and the layouts are then written from that one
// computation.
class ExportReadBackTest : public MainWindowTest
{
protected:
    DataExport MakeExport(const Layout &L)
    {
        std::vector<const TResultMatrix *> matrices;
        for (int32_t i = 0; i < Main->MatrixCount(); ++i)
            matrices.push_back(Main->Matrix(i));
        DataExport e(Main->DbManager(), Main->CurrentDb(), matrices, 5, L.type);
        e.settings.fieldDelimiter = L.fd;
        // Semicolon layouts end their lines with \n and the others with \r\n, so both endings are
        // read back without doubling the number of layouts.
        e.settings.lineDelimiter = L.fd == ";" ? "\n" : "\r\n";
        e.settings.byVarFormat = L.byVar;
        e.settings.outputVarNames = L.names;
        // A blank cannot mark a missing value where the blank is also the delimiter, so those
        // layouts use the dot, as the SAS layouts do.
        e.settings.missingValue = L.sas || L.fd == " " ? "." : " ";
        e.settings.encloseInQuotes = !L.sas;
        e.settings.removeThousands = L.sas;
        e.settings.flagsIncluded = !L.sas;
        for (double age : Options->OutputAges)
            e.outputAges.push_back(age);
        e.lastIntervalOpen = Options->LastIntervalOpen;
        e.ciFlag = Options->CIFlag;
        e.dataFileName = "export.txt";
        return e;
    }

    // Collects the export in memory. WriteData hands over its text in pieces, and they are joined
    // in the order they arrive.
    static std::string Data(DataExport &e)
    {
        std::string text;
        e.WriteData([&](const std::string &lines) { text += lines; });
        return text;
    }

    // Three types, four delimiters and three by-variable formats make 36 combinations. Each gives
    // two SAS layouts, with and without names, so 72; the free layouts, with names only, bring the
    // total to 108.
    std::vector<Layout> Layouts(bool sasOnly)
    {
        std::vector<Layout> all;
        for (DataExportType type :
             {kExportLifeTable, kExportAgeConditional, kExportIntermediateResults})
            for (const char *fd : {"\t", ",", ";", " "})
                for (int16_t byVar : {0, 1, 2}) {
                    all.push_back({type, fd, byVar, false, true});
                    all.push_back({type, fd, byVar, true, true});
                    if (!sasOnly)
                        all.push_back({type, fd, byVar, true, false});
                }
        return all;
    }

    // The value of every field the SAS reader gets for a record, from the
    // matrices: for the age-conditional export the estimate and limits in
    // percent (two decimals), for the others the first value field.
    void ExpectMatrices(const Layout &L, const std::vector<Record> &records)
    {
        // Only age-conditional records are compared with the matrices. For the other types the SAS
        // test rests on the field counts and text lengths checked by SasReader.
        if (L.type != kExportAgeConditional)
            return;
        const int32_t n = static_cast<int32_t>(Options->OutputAges.size());
        // The number of age pairs with the end after the start: three ages give 3, namely 0-1, 0-2
        // and 1-2. It is used only in the message of the last check.
        const size_t pairs = static_cast<size_t>(n * (n - 1) / 2);
        const size_t byVars = 2;
        // Index of the next record. The loops must nest in the order the export writes: risk type,
        // matrix, starting age, ending age. The index moves on in the innermost loop header, so
        // the continue statements below keep it in step.
        size_t at = 0;
        for (int16_t risk : {0, 1})
            for (int32_t m = 0; m < Main->MatrixCount(); ++m) {
                const TResultMatrix &matrix = *Main->Matrix(m);
                for (int32_t k = 0; k < n; ++k)
                    for (int32_t u = k + 1; u < n; ++u, ++at) {
                        ASSERT_LT(at, records.size());
                        const Record &r = records[at];
                        // Page and risk type, two by-variables, two fields not compared here, then
                        // the estimate and its two limits: nine fields, with the estimate at index
                        // 6 and the limits at 7 and 8.
                        ASSERT_EQ(r.size(), 2 + byVars + 2 + 3);
                        const std::string &estimate = r[2 + byVars + 2];
                        if (!matrix.DataFound()) {
                            EXPECT_EQ(estimate, ".");
                            continue;
                        }
                        // The second index is the distance from the starting age, not the ending
                        // age itself: start 2 and end 5 are found at [2][3].
                        const TResult &cell = matrix.Results()[k][u - k];
                        const double want = cell.GetEstimate(risk);
                        if (want == kUndefinedEstimate) {
                            EXPECT_EQ(estimate, ".");
                            continue;
                        }
                        // Rounding to two decimals moves a percentage by up to 0.005, as when
                        // 12.345 is written as 12.34 or 12.35. The extra 0.00001 leaves room for
                        // floating-point error.
                        EXPECT_NEAR(std::strtod(estimate.c_str(), nullptr), want * 100, 0.00501)
                            << L.Name() << " " << k << "-" << u;
                        // With other causes absent, an interval that runs to the open age has an
                        // estimate but no confidence limits, and both limit fields must then be
                        // missing.
                        const bool limits = !matrix.AbsenceOfOtherCauses() ||
                                            matrix.OutputAges()[u] != TResultMatrix::kOpenAge;
                        for (int part : {0, 1}) {
                            const std::string &got = r[2 + byVars + 3 + static_cast<size_t>(part)];
                            if (!limits)
                                EXPECT_EQ(got, ".");
                            else
                                EXPECT_NEAR(std::strtod(got.c_str(), nullptr),
                                            cell.GetConfidenceLimit(risk, part == 1) * 100,
                                            0.00501);
                        }
                    }
            }
        // Catches records left over after the last expected one; the check inside the loop catches
        // too few.
        EXPECT_EQ(at, records.size()) << L.Name() << " " << pairs;
    }

    // Both sexes with the site of the longest label and breast cancer,
    // which has no data for men.
    void Compute(bool absence)
    {
        Options->AbsenceOfOtherCauses = absence;
        // Ten-year ages keep the files small; the last interval is open.
        std::vector<double> Ages{0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
        Options->SetCustomIntervals(&Ages, false);
        Options->SetLastIntervalOpen(true);
        Pick(0, {0, 1});
        Pick(1, {0, 2});
        SimulatedInput::Key(Main, VK_F9);
        ASSERT_EQ(Main->MatrixCount(), 4);
    }
};

TEST_F(ExportReadBackTest, TheSasProgramReadsEveryLayoutWhole)
{
    Start();
    // One start serves both passes. The first checks all 72 SAS layouts and the second only the 24
    // age-conditional ones.
    for (bool absence : {false, true}) {
        SCOPED_TRACE(absence ? "absence of other causes" : "other causes");
        Compute(absence);
        for (const Layout &L : Layouts(true)) {
            // Only the age-conditional records depend on other causes.
            if (absence && L.type != kExportAgeConditional)
                continue;
            SCOPED_TRACE(L.Name());
            DataExport e = MakeExport(L);
            std::vector<std::string> failures;
            // The program and the data come from the same export object, so the reader follows the
            // very program that belongs to these settings.
            const std::vector<Record> records = SasReader(e.GetSASText()).Read(Data(e), failures);
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(failures.empty()) << failures.front();
            ExpectMatrices(L, records);
        }
    }
}

TEST_F(ExportReadBackTest, ReadTableInRReadsEveryLayout)
{
    if (std::system("Rscript --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Rscript is not installed";
    Start();
    Compute(true);
    const fs::path Dir = Home.Path() / "exports";
    fs::create_directories(Dir);
    // One R session reads every file named in the list and writes what it
    // read, one field a column, missing values as "NA".
    std::ofstream list(Dir / "list.txt");
    // This order ties the parts together: expected[i] and the .out file named after layouts[i]
    // belong to the same layout.
    std::vector<Layout> layouts = Layouts(false);
    std::vector<std::vector<Record>> expected;
    for (size_t i = 0; i < layouts.size(); ++i) {
        const Layout &L = layouts[i];
        DataExport e = MakeExport(L);
        const std::string data = Data(e);
        std::ofstream(Dir / (L.Name() + ".txt"), std::ios::binary) << data;
        // The list is itself separated by tabs, so a tab cannot stand in it as a value. Tab and
        // space go in as words, which the script's switch turns back into characters.
        const std::string fdName = L.fd == "\t" ? "tab" : L.fd == " " ? "space" : L.fd;
        list << L.Name() << "\t" << fdName << "\t" << e.settings.missingValue << "\t"
             << (L.names ? 1 : 0) << "\n";
        // What the file holds, field by field, as a quote-aware split sees
        // it: R must read the same.
        std::vector<Record> records;
        for (const std::string &line : Lines(data)) {
            // R takes these lines as headers and does not write them out, so they must not be
            // expected either.
            if (line.rfind("\"Report Type\"", 0) == 0)
                continue;
            Record r = SplitDsd(line, L.fd[0]);
            for (std::string &f : r)
                if (f == e.settings.missingValue)
                    f = "NA";
            records.push_back(r);
        }
        expected.push_back(records);
    }
    // Flushes the list to disk; R would otherwise find it empty or cut short.
    list.close();
    const fs::path Script = Dir / "read.R";
    // Without header lines, a first read pads each line to 40 columns just to get the risk type
    // from C2. Risk types 0,0,1,1 give starts 1 and 3 and ends 2 and 4. Each block is then read on
    // its own, so that it can have its own number of columns. The first block creates the .out
    // file and later ones append to it. The stream is a temporary, so the script is complete on
    // disk before R runs. A closing parenthesis directly followed by a double quote would end this
    // literal early.
    std::ofstream(Script) << R"(
dir <- commandArgs(TRUE)[1]
list <- read.table(file.path(dir, "list.txt"), sep = "\t", quote = "", colClasses = "character",
                   na.strings = character(0), strip.white = FALSE, comment.char = "")
for (i in seq_len(nrow(list))) {
  sep <- switch(list[i, 2], tab = "\t", space = " ", list[i, 2])
  lines <- readLines(file.path(dir, paste0(list[i, 1], ".txt")))
  header <- list[i, 4] == "1"
  # The blocks of one risk type: after each line of field names, or where
  # the risk type changes (the prevalence records have a field fewer).
  if (header) {
    starts <- which(startsWith(lines, "\"Report Type\""))
  } else {
    risk <- read.table(text = lines, sep = sep, quote = "\"", colClasses = "character",
                       comment.char = "", fill = TRUE, strip.white = FALSE,
                       na.strings = character(0), col.names = paste0("C", 1:40))$C2
    starts <- which(c(TRUE, risk[-1] != risk[-length(risk)]))
  }
  ends <- c(starts[-1] - 1, length(lines))
  blocks <- lapply(seq_along(starts), function(b) {
    d <- read.table(text = lines[starts[b]:ends[b]], sep = sep, header = header, quote = "\"",
                    na.strings = list[i, 3], colClasses = "character", comment.char = "",
                    strip.white = FALSE, check.names = FALSE)
    names(d) <- paste0("V", seq_along(d))
    d
  })
  out <- file.path(dir, paste0(list[i, 1], ".out"))
  for (b in seq_along(blocks))
    write.table(blocks[[b]], out, sep = "\t", quote = FALSE, row.names = FALSE,
                col.names = FALSE, na = "NA", append = b > 1)
}
)";
    const std::string command = "Rscript " + Script.string() + " " + Dir.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(layouts[i].Name());
        std::ifstream in(Dir / (layouts[i].Name() + ".out"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(lines.size(), expected[i].size());
        for (size_t r = 0; r < lines.size(); ++r) {
            Record got;
            std::string field;
            std::istringstream fields(lines[r]);
            while (std::getline(fields, field, '\t'))
                got.push_back(field);
            // getline gives no field after a final tab, so an empty last field is added by hand;
            // without it the record would be one field short.
            if (!lines[r].empty() && lines[r].back() == '\t')
                got.emplace_back();
            // Stops the whole test at the first differing record, not only the current layout.
            ASSERT_EQ(got, expected[i][r]) << "record " << r;
        }
    }
}

// The R code of the help page on the data export, copied from the page as a
// user copies it, reads an age-conditional export: with names before each
// block into one data frame per block, without them as one table, every
// estimate a number and every record read.
TEST_F(ExportReadBackTest, TheHelpPagesRCodeReadsTheExport)
{
    if (std::system("Rscript --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Rscript is not installed";
    std::ifstream pageIn(GetHelpFilePath("Exporting_Data"), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(pageIn)),
                           std::istreambuf_iterator<char>());
    // Returns the text of the pre element with this id, with its entities decoded. It returns a
    // value, so it cannot use a fatal assertion: a missing id is recorded as a failure and gives
    // empty text.
    const auto code = [&](const std::string &id) {
        const std::string open = "<pre id=\"" + id + "\">";
        const size_t from = page.find(open);
        EXPECT_NE(from, std::string::npos) << id;
        if (from == std::string::npos)
            return std::string();
        const size_t start = from + open.size();
        std::string text = page.substr(start, page.find("</pre>", start) - start);
        // The ampersand must come last. Decoded first, &amp;lt; would become &lt; and then <,
        // although the page shows it as &lt;.
        for (const auto &[entity, c] : std::vector<std::pair<std::string, std::string>>{
                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
            for (size_t at; (at = text.find(entity)) != std::string::npos;)
                text.replace(at, entity.size(), c);
        return text;
    };
    Start();
    Compute(false);
    const fs::path dir = Home.Path() / "rpage";
    fs::create_directories(dir);
    for (bool names : {true, false}) {
        SCOPED_TRACE(names ? "names before each block" : "no names");
        DataExport e = MakeExport({kExportAgeConditional, ",", 0, names, true});
        const std::string data = Data(e);
        std::ofstream(dir / "export.txt", std::ios::binary) << data;
        size_t developing = 0, dying = 0;
        for (const std::string &line : Lines(data)) {
            // Counts the records R must find, by page type 1 and risk type 0 or 1. This relies on
            // the comma and the unquoted fields of this SAS layout; lines of field names do not
            // match.
            developing += line.rfind("1,0,", 0) == 0 ? 1 : 0;
            dying += line.rfind("1,1,", 0) == 0 ? 1 : 0;
        }
        ASSERT_GT(developing, 0u);
        // These checks run after the page's code and use the variables it defines: blocks,
        // developing and dying, or d and developing. Renaming them on the help page breaks this
        // test. Column V7 is the estimate, which ExpectMatrices finds at index 6 because R counts
        // from 1.
        const std::string check =
            names ? "stopifnot(length(blocks) == 2, nrow(developing) == " +
                        std::to_string(developing) + ", nrow(dying) == " + std::to_string(dying) +
                        ", is.numeric(developing$Estimate), is.numeric(dying$Estimate),\n"
                        "  is.numeric(dying[[\"Upper Confidence Interval\"]]))\n"
                  : "stopifnot(nrow(d) == " + std::to_string(developing + dying) +
                        ", nrow(developing) == " + std::to_string(developing) +
                        ", is.numeric(d$V7))\n";
        std::ofstream(dir / "read.R") << code(names ? "r-blocks" : "r-one-table") << check;
        // Runs inside the directory so that a bare file name in the page's code finds export.txt
        // there. R exits with a non-zero status when stopifnot fails, and that is what the next
        // line detects.
        const std::string command = "cd " + dir.string() + " && Rscript read.R 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

} // namespace
