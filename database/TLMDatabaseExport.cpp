// The record of one database in a database export file (".lmd"), all
// little-endian, every "line" a counted text (int32 length with the NUL,
// then the bytes and the NUL):
//   name; int16 type; "<k>covars"; "<c>cohorts";
//   the database section's lines "key=value";
//   per cohort variable "[Format=D-99_<variable>]" and its "code=label" lines;
//   per cohort "[D-99_SA<m>]" and its lines; "END";
//   the data part: per file pair the incidence data lines, "END", its
//   structure lines, "END" (or "END", "END" without incidence), then the
//   mortality data lines, "END", its structure lines, "END".
// -99 stands for the database number that the importing side assigns.
#include "database/AppFiles.h"
#include "database/TLMDatabase.h"

#include "database/OpenDataFiles.h"
#include "database/ImportList.h"

#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniLine.h"
#include "kq/core/KqIniSection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr const char *kEnd = "END";
constexpr const char *kMalformed = "The supplied lmd file is not properly formatted.";
constexpr const char *kBrokenLine = "The supplied lmd file is not properly formatted: the line "
                                    "\"%s\" holds a line break.";
constexpr const char *kForeignFile =
    "The supplied lmd file names the data file \"%s\", which is not a plain file name in the "
    "database folder.";
// The most cohorts a record may declare.
constexpr int32_t kMaxImportCohorts = 10000;

void WriteLine(KqIO &out, const char *text) { out.WriteCString(text); }

KqString ReadLine(KqIO &in)
{
    KqString line;
    line.Read(in);
    return line;
}

// Every text line of a file, then "END".
void WriteFileLines(KqIO &out, const KqString &path)
{
    KqIO file(path, KQIO_READ);
    KqString line;
    while (file.ReadLine(line) > 0)
        WriteLine(out, line);
    file.Close();
    WriteLine(out, kEnd);
}

KqString StructurePath(const KqString &dataPath)
{
    KqFileName name(dataPath);
    name.SetExtension(".kqs");
    return KqString(name.GetFullPath());
}

// The leading decimal digits of a count line ("3covars"); -1 when the count
// is out of bounds.
int32_t LeadingCount(const KqString &line, int32_t maximum)
{
    int64_t value = 0;
    for (int32_t i = 0;
         i < line.GetLength() && std::isdigit(static_cast<unsigned char>(line.GetCharAt(i))); ++i) {
        value = value * 10 + (line.GetCharAt(i) - '0');
        if (value > maximum)
            return -1;
    }
    return static_cast<int32_t>(value);
}

} // namespace

KqString TLMDatabase::NewDataFileName()
{
    // Neither the data file nor its structure file may be there: a name is
    // taken only when both are free, so no file of another database is
    // written over.
    KqString name = GetUniqueFilename(m_directory, "im", "");
    name << ".txd";
    return name;
}

void TLMDatabase::UndoImport() { DiscardImport(); }

void TLMDatabase::NoteImportFile(const KqString &path)
{
    m_importFiles.push_back(path);
    if (m_importList != nullptr)
        m_importList->Add(path);
}

TLMDatabase::TLMDatabase(const DatabaseTypeStruct &type, const char *path, KqIO &file,
                         const char *name, int16_t number)
{
    KqWithCallpath("TLMDatabase(DatabaseTypeStruct, char *, KqIO &, char *, short)", "TLMDatabase",
                   [&] {
                       m_type = type.type;
                       m_descriptor = type.descriptor;
                       KqFileName directory(type.directory);
                       m_directory = directory.GetFullPath();
                       m_number = number;
                       TLMDatabase::Init();
                       m_importList = type.importList;
                       try {
                           TLMDatabase::ImportFromFile(path, file);
                           TLMDatabase::SetDbName(name);
                       } catch (...) {
                           m_importList = nullptr;
                           DiscardImport();
                           throw;
                       }
                       m_importList = nullptr;
                   });
}

void TLMDatabase::DiscardImport()
{
    m_openFiles.reset();
    try {
        for (const KqString &file : m_importFiles) {
            if (KqIOInterface::Exists(file))
                KqIOInterface::Delete(file);
        }
        for (auto it = m_importSections.rbegin(); it != m_importSections.rend(); ++it)
            m_descriptor->DeleteSection(*it);
        if (m_sectionCreated)
            RemoveSection(m_dbSection);
        m_dbSection = nullptr;
        m_varSections.clear();
        m_cohortSections.clear();
        SaveDescriptor();
    } catch (KqException &) {
        // The import's own error is the one to report.
    }
}

void TLMDatabase::ExportToFile(KqIO &file)
{
    KqWithCallpath("ExportToFile(KqIO &)", ClassName(), [&] {
        try {
            WriteLine(file, GetDbName());
            file.WriteShort(m_type);
            int16_t variables = GetNumCohortVariables();
            int16_t cohorts = GetNumCohorts();
            KqString count;
            count << variables << "covars";
            WriteLine(file, count);
            count.Clear();
            count << cohorts << "cohorts";
            WriteLine(file, count);
            auto writeSection = [&](KqIniSection *section) {
                for (int32_t i = 0; section != nullptr && i < section->GetNumLines(); ++i) {
                    KqString line(section->GetLine(i)->GetKey());
                    line << "=" << section->GetLine(i)->GetValue();
                    WriteLine(file, line);
                }
            };
            writeSection(m_dbSection);
            for (int16_t j = 0; j < variables; ++j) {
                KqString head("[");
                head << GetFormatSectionName(kExportNumber, GetVariableName(j)) << "]";
                WriteLine(file, head);
                int16_t values = GetVariableFormatCount(j);
                for (int16_t m = 0; m < values; ++m) {
                    KqString line = GetVariableKey(j, m);
                    line << "=" << GetVariableValue(j, m);
                    WriteLine(file, line);
                }
            }
            for (int16_t m = 1; m <= cohorts; ++m) {
                KqString head("[");
                head << GetCohortSectionName(kExportNumber, m) << "]";
                WriteLine(file, head);
                writeSection(GetCohortSection(static_cast<int16_t>(m - 1)));
            }
            WriteLine(file, kEnd);
            WriteDataToFile(file);
        } catch (KqException &error) {
            error.AddToMessage("Error exporting database:\r\n", true);
            throw;
        }
    });
}

void TLMDatabase::WriteFilePair(KqIO &out, const KqString &incidence, const KqString &mortality)
{
    if (incidence.GetIsEmpty()) {
        WriteLine(out, kEnd);
        WriteLine(out, kEnd);
    } else {
        WriteFileLines(out, incidence);
        WriteFileLines(out, StructurePath(incidence));
    }
    WriteFileLines(out, mortality);
    WriteFileLines(out, StructurePath(mortality));
}

void TLMDatabase::WriteDataToFile(KqIO &file)
{
    KqWithCallpath("WriteDataToFile(KqIO &)", ClassName(), [&] {
        KqString incidence, mortality;
        if (GetDbIncludesIncidence())
            GetFilePath(kIncidenceFile, -1, incidence, true);
        GetFilePath(kMortalityFile, -1, mortality, true);
        WriteFilePair(file, incidence, mortality);
    });
}

void TLMDatabase::CopyLinesToFile(KqIO &in, const KqString &path)
{
    NoteImportFile(path);
    KqIO out(path, KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
    for (KqString line = ReadLine(in); line != kEnd; line = ReadLine(in)) {
        out.Write(line.GetCString(), static_cast<uint32_t>(line.GetLength()));
        out.Write("\n", 1);
    }
    out.Close();
}

void TLMDatabase::ImportFromFile(const char *, KqIO &file)
{
    KqWithCallpath("ImportFromFile(char *, KqIO &)", ClassName(), [&] {
        m_dbSection->SetString("Imported", "TRUE");
        int32_t variables = LeadingCount(ReadLine(file), kMaxCohortVariables);
        int32_t cohorts = LeadingCount(ReadLine(file), kMaxImportCohorts);
        if (variables < 0 || cohorts < 0)
            KqGenerateException(kMalformed, "TLMDatabase");
        m_varSections.assign(static_cast<size_t>(variables), nullptr);
        m_cohortSections.assign(static_cast<size_t>(cohorts), nullptr);

        KqString oldFormat("[Format=D");
        oldFormat << kExportNumber;
        KqString oldCohort("[D");
        oldCohort << kExportNumber;
        KqIniSection *current = m_dbSection;
        int32_t opened = 0;
        for (KqString line = ReadLine(file); line != kEnd; line = ReadLine(file)) {
            // A line break would start lines of its own in the descriptor:
            // a made-up key, section or database.
            if (HasLineBreak(line))
                KqGenerateException(kBrokenLine, "TLMDatabase", ShownText(line).GetCString());
            if (!line.BeginsWith("[")) {
                KqString key, value;
                KqIniSection::SplitLine(line, key, value);
                // The data files are the import's own, named below; a name
                // the record brings is never kept, and one that reaches out
                // of the folder marks the record as crafted.
                if (IsDataFileKey(key.GetCString())) {
                    if (!value.GetIsEmpty() && !IsPlainFileName(value))
                        KqGenerateException(kForeignFile, "TLMDatabase",
                                            ShownText(value).GetCString());
                    continue;
                }
                current->SetString(key, value);
                continue;
            }
            // The record has room for exactly its variables' and cohorts'
            // sections; one more, or one that would stand as a database of
            // its own, is not taken.
            if (opened >= variables + cohorts || line.BeginsWith("[Database"))
                KqGenerateException(kMalformed, "TLMDatabase");
            KqString name(line);
            KqString number;
            number << m_number;
            if (name.BeginsWith(oldFormat)) {
                KqString replacement("[Format=D");
                replacement << number;
                name.Replace(oldFormat, replacement, false);
            } else if (name.BeginsWith(oldCohort)) {
                KqString replacement("[D");
                replacement << number;
                name.Replace(oldCohort, replacement, false);
            }
            current = m_descriptor->AddSection(name);
            m_importSections.push_back(KqString(current->GetName()));
            if (opened < variables)
                m_varSections[opened] = current;
            else
                m_cohortSections[opened - variables] = current;
            ++opened;
        }
        if (opened != variables + cohorts || GetNumCohortVariables() != variables)
            KqGenerateException(kMalformed, "TLMDatabase");
        SaveDescriptor();

        for (int32_t p = 0; p < std::max(cohorts, 1); ++p) {
            int16_t cohort = static_cast<int16_t>(p);
            KqString first = ReadLine(file);
            KqString second;
            // "END", "END" stands for no incidence data; "END" and then
            // anything else is an empty incidence file (a new cohort's)
            // followed by its structure.
            if (first == kEnd)
                second = ReadLine(file);
            if (first != kEnd || second != kEnd) {
                KqString name = NewDataFileName();
                KqFileName fileName(name);
                SetFilePath(kIncidenceFile, fileName.GetCompleteFileName(), cohort);
                NoteImportFile(name);
                KqIO out(name, KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
                for (KqString line = first; line != kEnd; line = ReadLine(file)) {
                    out.Write(line.GetCString(), static_cast<uint32_t>(line.GetLength()));
                    out.Write("\n", 1);
                }
                out.Close();
                KqString structure = StructurePath(name);
                NoteImportFile(structure);
                KqIO kqs(structure, KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
                KqString line = first == kEnd ? second : ReadLine(file);
                for (; line != kEnd; line = ReadLine(file)) {
                    kqs.Write(line.GetCString(), static_cast<uint32_t>(line.GetLength()));
                    kqs.Write("\n", 1);
                }
                kqs.Close();
            }
            KqString name = NewDataFileName();
            KqFileName fileName(name);
            SetFilePath(kMortalityFile, fileName.GetCompleteFileName(), cohort);
            CopyLinesToFile(file, name);
            CopyLinesToFile(file, StructurePath(name));
        }
    });
}

KqVector<KqString> TLMDatabase::ReadDataFromFile(KqIO &file, int16_t pairs)
{
    return KqWithCallpath("ReadDataFromFile(KqIO &, short)", ClassName(), [&] {
        auto readText = [&](KqString first) {
            KqString text;
            for (KqString line = first; line != kEnd; line = ReadLine(file))
                text << line << "\n";
            return text;
        };
        KqVector<KqString> texts;
        for (int16_t p = 0; p < pairs; ++p) {
            KqString first = ReadLine(file);
            if (first == kEnd) {
                if (ReadLine(file) != kEnd)
                    KqGenerateException(kMalformed, "TLMDatabase");
                texts.push_back(KqString());
                texts.push_back(KqString());
            } else {
                texts.push_back(readText(first));
                texts.push_back(readText(ReadLine(file)));
            }
            texts.push_back(readText(ReadLine(file)));
            texts.push_back(readText(ReadLine(file)));
        }
        return texts;
    });
}
