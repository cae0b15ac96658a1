// Tabulor exports as the tests, fuzz targets and benchmarks write them: a
// dictionary naming its variables, value formats, statistics and export
// options, and its data file, plain or gzip-compressed.
#pragma once

#include <zlib.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tabulortest {

struct Variable
{
    std::string Name;
    // Code and label of each value, in the format's order.
    std::vector<std::pair<std::string, std::string>> Values;
};

struct Export
{
    Export(std::vector<Variable> F, std::vector<std::string> S, std::vector<std::string> R = {},
           std::string D = "tab")
        : Formats(std::move(F)), Statistics(std::move(S)), Delimiter(std::move(D)),
          Rows(std::move(R))
    {
    }

    // The cohort variables and, last, the age variable.
    std::vector<Variable> Formats;
    std::vector<std::string> Statistics;
    std::string Delimiter = "tab";
    bool Gzip = false;
    // Export options that differ from a readable export's.
    std::map<std::string, std::string> Options;
    std::vector<std::string> Rows;
    // The data file as the dictionary names it; empty: the data file's
    // own path.
    std::string NamedDataFile;
};

inline Variable Age(const std::vector<std::string> &Labels)
{
    Variable V{"Age recode", {}};
    for (size_t I = 0; I < Labels.size(); ++I)
        V.Values.emplace_back(std::to_string(I), Labels[I]);
    return V;
}

inline std::string DictionaryText(const Export &E, const std::string &DataPath)
{
    std::map<std::string, std::string> Options = {{"Variable format", "numeric"},
                                                  {"Field delimiter", E.Delimiter},
                                                  {"Missing character", "period"},
                                                  {"GZipped", E.Gzip ? "true" : "false"},
                                                  {"Fields with delimiter in quotes", "false"},
                                                  {"Remove thousands separators", "true"},
                                                  {"Flags included", "false"},
                                                  {"Variable names included", "false"}};
    for (const auto &[Key, Value] : E.Options)
        Options[Key] = Value;
    std::string D =
        "[System]\r\nOutput filename=" + (E.NamedDataFile.empty() ? DataPath : E.NamedDataFile) +
        "\r\nMatrix filename=C:\\Tabulor\\matrix.tbm\r\n[Export Options]\r\n";
    for (const auto &[Key, Value] : Options)
        D += Key + "=" + Value + "\r\n";
    D += "[Variables]\r\n";
    int N = 0;
    for (const Variable &V : E.Formats)
        D += "Var" + std::to_string(++N) + "Name=" + V.Name + "\r\n";
    for (const std::string &S : E.Statistics)
        D += "Var" + std::to_string(++N) + "Name=" + S + "\r\n";
    for (const Variable &V : E.Formats) {
        D += "[Format=" + V.Name + "]\r\n";
        for (const auto &[Code, Label] : V.Values)
            D += Code + "=" + Label + "\r\n";
    }
    return D;
}

inline void WriteBytes(const std::string &Path, const std::string &Bytes, bool Gzip)
{
    if (Gzip) {
        gzFile Out = gzopen(Path.c_str(), "wb");
        gzwrite(Out, Bytes.data(), static_cast<unsigned>(Bytes.size()));
        gzclose(Out);
        return;
    }
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// Writes Base + ".dic" and its data file Base + ".txt" (".txt.gz" when
// compressed) and returns the dictionary's path.
inline std::string WriteExport(const std::string &Base, const Export &E)
{
    const std::string Data = Base + (E.Gzip ? ".txt.gz" : ".txt");
    std::string Bytes;
    for (const std::string &Row : E.Rows)
        Bytes += Row + "\r\n";
    WriteBytes(Data, Bytes, E.Gzip);
    std::ofstream(Base + ".dic", std::ios::binary) << DictionaryText(E, Data);
    return Base + ".dic";
}

} // namespace tabulortest
