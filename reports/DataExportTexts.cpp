// The two texts that describe a data export: the dictionary, an ini-style
// list of the layout, the fields and the code tables, and the SAS program
// that reads the data file into one data set per risk type.
#include "reports/DataExport.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The line break is part of the result, so a caller ends its dictionary line with this call and
// adds none of its own.
std::string PrintTrueFalse(bool value) { return value ? "true\n" : "false\n"; }

// A cohort variable's name as SAS takes it: blanks become "_".
std::string SasName(const KqString &name)
{
    std::string text = name.GetCString();
    // "Age at entry" becomes "Age_at_entry". Characters other than the blank go through unchanged,
    // and GetSASText turns "_" back into a blank when it writes the variable's label.
    for (char &c : text)
        if (c == ' ')
            c = '_';
    return text;
}

// The field names after the age field, by export type and risk type.
std::vector<std::string> DictionaryFieldNames(DataExportType type, int16_t risk, bool numeric,
                                              bool limits)
{
    // The order of the names is the order of the fields, which the dictionary numbers by position.
    // SasValueNames returns the same number of names in the same positions, so a field added,
    // dropped or moved here has to change there too.
    switch (type) {
    case kExportLifeTable:
        if (risk == 0)
            return {"Total Alive and Cancer Free at Beginning of Interval",
                    "Number Who Develop Cnacer This Interval",
                    "Number Who Die From Other Causes This Interval",
                    "Cumulative Prob. of Developing Cancer From Birth",
                    "Cumulative Prob. of Dying Cancer Free From Birth",
                    "Cumulative Prob. of Developing Cancer or Dying Cancer Free From Birth"};
        return {"Total Alive at Beginning of Interval",
                "Number Who Die From Cancer This Interval",
                "Number Who Die From Other Causes This Interval",
                "Cumulative Prob. Of Dying From Cancer By End of Interval",
                "Cumulative Prob. Of Dying From Other Causes By End of Interval",
                "Cumulative Prob. Of Dying By End of Interval"};
    case kExportAgeConditional: {
        // With codes in the file the two age fields hold group numbers, which the [Format=Age
        // Groups] section explains, hence the added word. With labels the names stay bare.
        // "Estimate" never takes the suffix.
        std::string group = numeric ? " Group" : "";
        std::vector<std::string> names;
        if (risk == 0)
            names = {"Cancer Free Age" + group, "Developing Cancer by Age" + group, "Estimate"};
        else
            names = {"Alive at Age" + group, "Dying from Cancer by Age" + group, "Estimate"};
        // The limits are two further fields after the estimate, so the list has five names with
        // them and three without.
        if (limits) {
            names.push_back("Lower Limit");
            names.push_back("Upper Limit");
        }
        return names;
    }
    // The intermediate results take the default branch, as would a number outside the types. Risk
    // types 0 and 1 have five values, and the remaining one, prevalence, has four.
    default:
        if (risk == 0)
            return {"Prob. of First Cancer in Interval",
                    "Prob. Of Dying From Other Causes Before First Cancer",
                    "Prob. Of Surviving To Beginning of Interval Cancer Free",
                    "S*c At Beginning Of Interval+", "S*o At Beginning of Interval+"};
        if (risk == 1)
            return {"Prob. of Dying From Cancer in Interval",
                    "Prob. Of Dying From Other Causes Before First Cancer",
                    "Prob. Of Surviving To Beginning of Interval", "Sd At Beginning Of Interval+",
                    "So At Beginning of Interval+"};
        return {"Total Alive and Cancer Free at Beginning of Interval",
                "Total Alive at Beginning of Interval",
                "Total Alive With Cancer at Beginning of Interval",
                "Proportion With Cancer at Beginning of Interval"};
    }
}

// The SAS names of the values after the age fields, by export type.
std::vector<std::string> SasValueNames(DataExportType type, int16_t risk, bool limits)
{
    // The SAS program reads its fields by position and not by heading, so these names must stand
    // in field order. The list is filled step by step just for the age-conditional type, whose
    // length depends on the limits; the other types return fixed lists.
    std::vector<std::string> names;
    switch (type) {
    case kExportLifeTable:
        if (risk == 0)
            return {"Alive_and_Cancer_Free",    "Develop_Cancer_This_Interval",
                    "OCD_This_Interval",        "Cum_Prob_Dev_Cancer_From_Birth",
                    "Cum_Prob_Die_Cancer_Free", "Cum_Prob_Dev_or_Die_Cancer_Free"};
        return {"Alive_Beginning_Interval", "Die_From_Cancer_This_Interval",
                "OCD_This_Interval",        "Cum_Prob_Die_Cancer_By_End_Int",
                "Cum_Prob_OCD_By_End_Int",  "Cum_Prob_Die_By_End_Int"};
    case kExportAgeConditional:
        names = {"Cancer_Free_Age", risk == 0 ? "Developing_Cancer_By_Age" : "Dying_Cancer_By_Age",
                 "Estimate"};
        if (limits) {
            names.push_back("Lower_CI");
            names.push_back("Upper_CI");
        }
        return names;
    default:
        if (risk == 0)
            return {"Prob_First_Cancer_In_Interval", "Prob_OCD_Before_First_Cancer",
                    "Prob_Survive_To_Int_Cancer_Free", "Sc_Beginning_Interval",
                    "So_Beginning_Interval"};
        if (risk == 1)
            return {"Prob_Die_From_Cancer_In_Interval", "Prob_OCD_In_Interval",
                    "Prob_Survive_To_Beg_Interval", "Sd_Beginning_Interval",
                    "So_Beginning_Interval"};
        return {"Alive_And_Cancer_Free", "Alive_Beginning_Of_Interval", "Alive_With_Cancer",
                "Proportion_With_Cancer"};
    }
}

// Pairs a variable name of the SAS program with the text of its label statement. Both pointers
// refer to string literals, so nothing has to be freed.
struct LabelPair
{
    const char *name;
    const char *label;
};

// Returns the label table for an export type. One table serves all risk types of that export,
// because the program writes a single label statement after the input blocks of every data set.
// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid.
const std::vector<LabelPair> &SasLabels(DataExportType type)
{
    static const std::vector<LabelPair> kLifeTable = {
        {"Alive_and_Cancer_Free", "Total Alive and Cancer Free At Beginning Of Interval"},
        {"Develop_Cancer_This_Interval", "Number Who Develop Cancer This Interval"},
        {"OCD_This_Interval", "Number Who Die From Other Causes This Interval"},
        {"Cum_Prob_Dev_Cancer_From_Birth", "Cumulative Prob. Of Developing Cancer From Birth"},
        {"Cum_Prob_Die_Cancer_Free", "Cumulative Prob. Of Dying Cancer Free From Birth"},
        {"Cum_Prob_Dev_or_Die_Cancer_Free",
         "Cumulative Prob. Of Developing Cancer Or Dying Cancer Free From Birth"},
        {"Alive_Beginning_Interval", "Total Alive At Beginning of Interval"},
        {"Die_From_Cancer_This_Interval", "Number Who Die From Cancer This Interval"},
        {"Prob_Die_Cancer_By_End_Int", "Cumulative Prob. Of Dying From Cancer By End Of Interval"},
        {"Cum_Prob_OCD_By_End_Int",
         "Cumulative Prob. Of Dying From Other Causes By End Of Interval"},
        {"Cum_Prob_Die_By_End_Int", "Cumulative Prob. Of Dying By End Of Interval"}};
    static const std::vector<LabelPair> kAgeConditional = {
        {"Cancer_Free_Age", "Cancer Free Age"},
        {"Developing_Cancer_By_Age", "Developing Cancer By Age"},
        {"Estimate", "Estimate"},
        {"Lower_CI", "Lower_CI"},
        {"Upper_CI", "Upper_CI"}};
    // Covers the incidence, mortality and prevalence variables together. SAS ignores case in
    // variable names, so Alive_and_Cancer_Free here labels the Alive_And_Cancer_Free that
    // SasValueNames puts in the input block.
    static const std::vector<LabelPair> kIntermediate = {
        {"Prob_First_Cancer_In_Interval", "Prob. Of First Cancer In Interval"},
        {"Prob_OCD_Before_First_Cancer", "Prob. Of Dying From Other Causes Before First Cancer"},
        {"Prob_Survive_To_Int_Cancer_Free",
         "Prob. Of Surviving To Beginning Of Interval Cancer Free"},
        {"Sc_Beginning_Interval", "S*c Beginning Interval+"},
        {"So_Beginning_Interval", "S*o Beginning Interval+"},
        {"Prob_OCD_This_Interval", "Prob. Of Dying From Other Causes In Interval"},
        {"Prob_Die_From_Cancer_In_Interval", "Prob. Of Dying From Cancer In Interval"},
        {"Prob_OCD_In_Interval", "Prob. Of Dying From Other Causes In Interval"},
        {"Prob_Survive_To_Beg_Interval", "Prob. Surviving To Beginning Interval"},
        {"Sd_Beginning_Interval", "Sd At Beginning Of Interval+"},
        {"So_Beginning_Interval", "So At Beginning Of Interval+"},
        {"Alive_and_Cancer_Free", "Total Alive and Cancer Free At Beginning of Interval"},
        {"Alive_Beginning_Of_Interval", "Total Alive At Beginning of Interval"},
        {"Alive_With_Cancer", "Total Alive With Cancer At Beginning Of Interval"},
        {"Proportion_With_Cancer", "Proportion With Cancer At Beginning of Interval"}};
    if (type == kExportLifeTable)
        return kLifeTable;
    if (type == kExportAgeConditional)
        return kAgeConditional;
    return kIntermediate;
}

} // namespace

// Builds the dictionary as one string from the settings, the output ages, the database's variables
// and the current selection; it writes no file itself. The sections come in the order system,
// options, variables by risk type, then code tables. Lines end in "\n" whatever line delimiter the
// data file uses.
std::string DataExport::GetDictionaryText()
{
    const ExportSettings &s = settings;
    std::string text = "[System]\n";
    text += "Output filename=" + std::string(dataFileName.GetCString()) + "\n";
    text += "Database name=" + std::string(m_database->GetDbName().GetCString()) + "\n\n";

    // The position in this array is the value of byVarFormat: 0 numeric, 1 quotedlabels, 2 labels.
    // The range check keeps another number from indexing past the array and leaves the entry
    // empty.
    static const char *const kVariableFormats[] = {"numeric", "quotedlabels", "labels"};
    text += "[Export Options]\n";
    text += "Variable format=" +
            std::string(s.byVarFormat >= 0 && s.byVarFormat < 3 ? kVariableFormats[s.byVarFormat]
                                                                : "") +
            "\n";
    text +=
        std::string("File format=") + (s.lineDelimiter == "\r\n" ? "DOS/Windows" : "UNIX") + "\n";
    text += std::string("Missing character=") + (s.missingValue == "." ? "period" : "space") + "\n";
    // "space" is the fallback, so a delimiter other than tab, comma or semicolon is also recorded
    // as a space. A new delimiter needs its own branch here.
    const char *delimiter = "space";
    if (s.fieldDelimiter == "\t")
        delimiter = "tab";
    else if (s.fieldDelimiter == ",")
        delimiter = "comma";
    else if (s.fieldDelimiter == ";")
        delimiter = "semi";
    text += std::string("Field delimiter=") + delimiter + "\n";
    text += "Fields with delimiter in quotes=" + PrintTrueFalse(s.encloseInQuotes);
    text += "Remove thousands separators=" + PrintTrueFalse(s.removeThousands);
    text += "Flags included=" + PrintTrueFalse(s.flagsIncluded);
    text += "Variable names included=" + PrintTrueFalse(s.outputVarNames);
    text += "\n";

    // TfrmDataExport::PrintVariables: one section per risk type.
    int16_t risks = m_exportType == kExportIntermediateResults ? 3 : 2;
    int16_t variables = m_database->GetNumCohortVariables();
    for (int16_t risk = 0; risk < risks; ++risk) {
        text += "[" + std::string(GetExportTypeName(m_exportType)) + " " + GetExportRiskName(risk) +
                " Variables]\n";
        text += "Var1Name=Report Type\nVar2Name=Risk Type\n";
        // The first two names are fixed, so counting resumes at 3 and starts again for each risk
        // type. A life table with two cohort variables gives Var3 and Var4 to them, Var5 to the
        // age interval and Var6 to Var11 to the six values.
        int32_t n = 3;
        auto add = [&](const std::string &name) {
            text += "Var" + std::to_string(n++) + "Name=" + name + "\n";
        };
        for (int16_t v = 0; v < variables; ++v)
            add(m_database->GetVariableName(v).GetCString());
        // An age-conditional record has no interval; its two ages are the first two names that
        // DictionaryFieldNames returns.
        if (m_exportType != kExportAgeConditional)
            add("Age Interval");
        for (const std::string &name :
             DictionaryFieldNames(m_exportType, risk, s.byVarFormat == 0, FirstMatrixHasLimits()))
            add(name);
        text += "\n\n";
    }

    // std::to_string takes the enum as an integer, so a life table export gives "0=Life Table".
    text += "[Format=Report Type]\n" + std::to_string(m_exportType) + "=" +
            GetExportTypeName(m_exportType) + "\n\n";
    text += "[Format=Risk Type]\n0=Developing\n1=Dying\n";
    if (m_exportType == kExportIntermediateResults)
        text += "2=Prevalence\n";
    text += "\n";

    KqVector<KqVector<bool>> &selection = m_dbMgr->GetSelection();
    for (int16_t v = 0; v < variables; ++v) {
        text += "[Format=" + std::string(m_database->GetVariableName(v).GetCString()) + "]\n";
        int16_t values = m_database->GetVariableFormatCount(v);
        for (int16_t j = 0; j < values; ++j) {
            // The selection can hold fewer variables or values than the database, so both sizes
            // are checked before indexing, and an entry beyond them counts as not selected. The
            // dictionary lists just the selected values, whereas the SAS program's formats list
            // all of them.
            if (static_cast<size_t>(v) < selection.size() &&
                static_cast<size_t>(j) < selection[v].size() && selection[v][j])
                text += std::string(m_database->GetVariableKey(v, j).GetCString()) + "=" +
                        m_database->GetVariableValue(v, j).GetCString() + "\n";
        }
        text += "\n";
    }

    // The codes of the age fields stand for the output ages themselves,
    // printed with the decimals they need.
    int32_t n = static_cast<int32_t>(outputAges.size());
    int16_t decimals = AgeDecimals();
    if (m_exportType == kExportAgeConditional) {
        text += "[Format=Age Groups]\n";
        for (int32_t k = 0; k < n; ++k) {
            text += std::to_string(k) + "=";
            // The last age of an open-ended list is a marker and not a real age, so its code is
            // described by the age before it. Ages 0, 50, 85 and 1000000 give 0=0, 1=50, 2=85 and
            // 3=85+. The test k > 0 keeps a list of one age from reading index -1.
            if (k == n - 1 && lastIntervalOpen && k > 0)
                text += AgeText(outputAges[k - 1], decimals) + "+\n";
            else
                text += AgeText(outputAges[k], decimals) + "\n";
        }
    } else {
        text += "[Format=Age Intervals]\n";
        // The list of n ages bounds n - 1 intervals. Writing the test as j + 1 < n makes the loop
        // do nothing for an empty list or a single age. Ages 0, 50, 85 and 1000000 with an open
        // end give 0=0<=Age<50, 1=50<=Age<85 and 2=Age>85.
        for (int32_t j = 0; j + 1 < n; ++j) {
            text += std::to_string(j) + "=";
            if (j == n - 2 && lastIntervalOpen)
                text += "Age>" + AgeText(outputAges[j], decimals) + "\n";
            else
                text += AgeText(outputAges[j], decimals) + "<=Age<" +
                        AgeText(outputAges[j + 1], decimals) + "\n";
        }
    }
    return text;
}

// Builds the SAS program as one string, in the order the statements have to run: the file name,
// the formats when the file holds codes, then one data step with infile, length, input blocks and
// labels. The settings decide how the data is read, so they must be those the data file is written
// with.
std::string DataExport::GetSASText()
{
    const ExportSettings &s = settings;
    const std::string nl = "\n";
    const std::string q = "\"";
    bool numeric = s.byVarFormat == 0;
    // Ends a variable in an input statement. The "$" tells SAS to read the field as text, which is
    // needed as soon as the file holds labels in place of codes.
    const std::string end = numeric ? nl : " $" + nl;
    bool crlf = s.lineDelimiter == "\r\n";
    bool ageConditional = m_exportType == kExportAgeConditional;
    bool limits = FirstMatrixHasLimits();
    int16_t variables = m_database->GetNumCohortVariables();
    // The names are converted once and used for formats, lengths, input and labels alike, so that
    // all of these statements refer to the same variable.
    std::vector<std::string> names;
    for (int16_t v = 0; v < variables; ++v)
        names.push_back(SasName(m_database->GetVariableName(v)));

    KqFileName dataName(dataFileName);
    std::string text = "filename in1 '" + std::string(dataName.GetFileName()) +
                       dataName.GetExtension() + "';" + nl + nl;

    // The formats translate codes into labels, so a file that already holds labels gets no proc
    // format step.
    if (numeric) {
        text += "proc format;" + nl + "  value Page_typef" + nl;
        for (DataExportType t :
             {kExportLifeTable, kExportAgeConditional, kExportIntermediateResults})
            text += "    " + std::to_string(t) + " = " + q + GetExportTypeName(t) + q + nl;
        text += "    ;" + nl;
        text += "  value Risk_typef" + nl + "    0 = " + q + "Developing" + q + nl +
                "    1 = " + q + "Dying" + q + nl + "    ;" + nl;
        for (int16_t v = 0; v < variables; ++v) {
            // The format of a variable named Sex is called Sexf. The added letter also matters for
            // a variable whose name ends in a digit, since a SAS format name may not.
            text += "  value " + names[static_cast<size_t>(v)] + "f" + nl;
            int16_t values = m_database->GetVariableFormatCount(v);
            for (int16_t j = 0; j < values; ++j)
                text += "    " + std::string(m_database->GetVariableKey(v, j).GetCString()) +
                        " = " + q + m_database->GetVariableValue(v, j).GetCString() + q + nl;
            text += "    ;" + nl;
        }
        // The age codes stand for the output ages themselves.
        int32_t n = static_cast<int32_t>(outputAges.size());
        int16_t decimals = AgeDecimals();
        if (ageConditional) {
            text += "  value Age_Groupf" + nl;
            for (int32_t k = 0; k < n; ++k) {
                // Follows the same rule as the dictionary's age groups, so both texts must change
                // together; otherwise they would describe one code in two ways.
                std::string age = k == n - 1 && lastIntervalOpen && k > 0
                                      ? AgeText(outputAges[k - 1], decimals) + "+"
                                      : AgeText(outputAges[k], decimals);
                text += "    " + std::to_string(k) + " = " + q + age + q + nl;
            }
        } else {
            text += "  value Age_Intervalf" + nl;
            for (int32_t j = 0; j + 1 < n; ++j) {
                // The same intervals and codes as in the dictionary, with the last one written as
                // "Age>" when it is open.
                std::string label = j == n - 2 && lastIntervalOpen
                                        ? "Age>" + AgeText(outputAges[j], decimals)
                                        : AgeText(outputAges[j], decimals) + "<=Age<" +
                                              AgeText(outputAges[j + 1], decimals);
                text += "    " + std::to_string(j) + " = " + q + label + q + nl;
            }
        }
        text += "    ;" + nl + "run;" + nl + nl;
    }

    // These data set names must match the ones passed to block() below, because SAS rejects an
    // output statement that names a data set missing from the data statement.
    text += "data develop dying";
    if (m_exportType == kExportIntermediateResults)
        text += " prevdat";
    text += ";" + nl;
    if (crlf)
        text += "  /*NOTE: the data file was created using Windows format line delimiter.*/" + nl +
                "  /*The TERMSTR=CRLF input option for reading the file in UNIX, "
                "requires SAS" +
                nl + "  version 9.*/" + nl;
    // With dsd, SAS reads two delimiters in a row as a missing value and strips the quotes around
    // a field, so a quoted label may contain the delimiter.
    text += "  infile in1 dsd delimiter = ";
    // A tab is written as the hexadecimal constant '09'X, which stays visible in the program text;
    // other delimiters are quoted as they are.
    text += s.fieldDelimiter == "\t" ? "'09'X" : "'" + s.fieldDelimiter + "'";
    // Without this option SAS on UNIX would end the line at the line feed and keep the carriage
    // return as part of the last field.
    if (crlf)
        text += " TERMSTR = CRLF";
    text += ";" + nl + nl;

    if (!numeric) {
        // Each character field as long as the longest text the data
        // file can hold in it, so that none is cut.
        auto length = [](size_t longest) {
            // A character length of 0 is not valid in SAS, so an empty text still gets a length of
            // 1.
            return " $" + std::to_string(std::max<size_t>(longest, 1));
        };
        // The length has to fit the longest risk name this export can hold. "Developing" has 10
        // letters and "Dying" 5, so the field becomes $10.
        size_t riskLength = 0;
        for (int16_t risk = 0; risk < (m_exportType == kExportIntermediateResults ? 3 : 2); ++risk)
            riskLength = std::max(riskLength, std::strlen(GetExportRiskName(risk)));
        // The length statement has to precede the input statements: SAS fixes a variable's length
        // where it first meets the name, and a text variable first met in list input would get 8
        // characters.
        text += "  length Page_type" + length(std::strlen(GetExportTypeName(m_exportType))) + nl +
                "    Risk_type" + length(riskLength) + nl;
        for (int16_t v = 0; v < variables; ++v) {
            size_t longest = 0;
            // In a sensitivity analysis the texts measured are the labels of the matrices;
            // otherwise they are the value labels of the variable itself.
            if (IsSensitivityAnalysis()) {
                for (const TResultMatrix *matrix : m_matrices)
                    longest = std::max<size_t>(longest, matrix->Label().size());
            } else {
                for (int16_t j = 0; j < m_database->GetVariableFormatCount(v); ++j)
                    longest =
                        std::max<size_t>(longest, m_database->GetVariableValue(v, j).GetLength());
            }
            text += "    " + names[static_cast<size_t>(v)] + length(longest) + nl;
        }
        const int32_t n = static_cast<int32_t>(outputAges.size());
        const int16_t decimals = AgeDecimals();
        size_t ageLength = 0;
        if (ageConditional) {
            for (int32_t k = 0; k < n; ++k) {
                // Each age is measured as it stands and, from the second on, also the age before
                // it with one more character for the "+" of an open group. "85" thus needs 3
                // characters as "85+". Both age fields share the resulting length.
                ageLength = std::max(ageLength, AgeText(outputAges[k], decimals).size());
                if (k > 0)
                    ageLength =
                        std::max(ageLength, AgeText(outputAges[k - 1], decimals).size() + 1);
            }
            const std::string ages = length(ageLength);
            text += "    Cancer_Free_Age" + ages + nl + "    Developing_Cancer_By_Age" + ages + nl +
                    "    Dying_Cancer_By_Age" + ages + nl;
        } else {
            // Both forms of the interval label are measured, so the length is enough whichever of
            // them a record holds.
            for (int32_t h = 0; h + 1 < n; ++h)
                ageLength = std::max(
                    {ageLength, IntervalLabel(h, true).size(), IntervalLabel(h, false).size()});
            text += "    Age_Interval" + length(ageLength) + nl;
        }
        text += "    ;" + nl;
    }
    // An input statement without variables reads a line and drops it. On the first pass this skips
    // the line of names, and the input that follows starts on the first record.
    if (s.outputVarNames)
        text += "  /*NOTE: skipping over field names*/" + nl + "  if _N_ = 1 then input;" + nl;

    // One input block per risk type: the by-variables, the age field and
    // the values.
    auto block = [&](int16_t risk, const char *dataSet) {
        // The first variable opens the input statement and the later ones continue it. The report
        // type and risk type are missing here because they have been read before the block starts.
        for (size_t v = 0; v < names.size(); ++v)
            text += (v == 0 ? "      input " : "        ") + names[v] + end;
        if (!ageConditional)
            text += "        Age_Interval" + end;
        std::vector<std::string> values = SasValueNames(m_exportType, risk, limits);
        // In an age-conditional export the first two values are ages, which are text when the file
        // holds labels, so they take the "$" ending. The remaining values are read as numbers in
        // both formats.
        for (size_t i = 0; i < values.size(); ++i)
            text += "        " + values[i] + (ageConditional && i < 2 ? end : nl);
        // The explicit output sends the record to the named data set alone; a bare output would
        // copy it into every data set of the step. The "end" closes the do group that the caller
        // has opened before calling block().
        text += "        ;" + nl + "    output " + dataSet + ";" + nl + "  end;" + nl;
    };
    // The trailing "@" holds the record, so the risk type can be tested before the rest of the
    // same line is read by the input statement of the matching block. Without it that input would
    // move on to the next line.
    if (numeric)
        text += "  input Page_type" + nl + "    Risk_type @;" + nl +
                "    if Risk_type = 0 then do;" + nl;
    else
        text += "  input Page_type $" + nl + "    Risk_type $@;" + nl + "    if Risk_type = " + q +
                "Developing" + q + " then do;" + nl;
    block(0, "develop");
    text += numeric ? "  else if Risk_type = 1 then do;" + nl
                    : "  else if Risk_type = " + q + "Dying" + q + " then do;" + nl;
    block(1, "dying");
    if (m_exportType == kExportIntermediateResults) {
        text += numeric ? "  else if Risk_type = 2 then do;" + nl
                        : "  else if Risk_type = " + q + "Prevalence" + q + " then do;" + nl;
        block(2, "prevdat");
    }
    text += "    /*NOTE: skipping over field names*/" + nl + "    else input;" + nl;

    text += "  label Page_type = " + q + "Page type" + q + nl;
    text += "    Risk_type = " + q + "Risk type" + q + nl;
    // Each cohort variable is labelled with its own name, blanks in place of "_", so Age_at_entry
    // shows as "Age at entry".
    for (const std::string &name : names) {
        std::string label = name;
        for (char &c : label)
            if (c == '_')
                c = ' ';
        text += "    " + name + " = " + q + label + q + nl;
    }
    if (!ageConditional)
        text += "    Age_Interval = " + q + "Age Interval" + q + nl;
    for (const LabelPair &pair : SasLabels(m_exportType))
        text += "    " + std::string(pair.name) + " = " + q + pair.label + q + nl;
    text += "    ;run;";
    return text;
}
