// What the data windows' tests share: a stand-in for the main window, a
// user-defined database written into a scratch directory, and typing into
// the grid's cells as a user does.
#pragma once

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "dbui/DataWindowHost.h"
#include "dbui/RawDataGrid.h"
#include "dbui/RawDataWindow.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "kq/core/KqException.h"
#include "kq/core/KqVector.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace dbuitest {

// The main window as the data windows see it.
class TestHost : public DataWindowHost
{
public:
    DbMgr *Manager = nullptr;
    AnsiString Completed;
    std::vector<std::string> Errors;
    // The call trail of each error shown.
    std::vector<std::string> Trails;
    std::vector<std::string> HelpTopics;
    std::deque<AnsiString> CohortNames;
    std::vector<std::string> CohortPrompts;
    std::deque<AnsiString> DatabaseNames;
    std::vector<std::string> DatabasePrompts;
    int Released = 0;
    int DefaultLoads = 0;
    int OutputAgeFits = 0;

    DbMgr *DataManager() override { return Manager; }
    AnsiString CompletedSelectionLabel() override { return Completed; }
    void ShowHelp(TForm *, const AnsiString &Topic) override { HelpTopics.push_back(Topic); }
    void ShowError(const KqException &Failure) override
    {
        Errors.push_back(Failure.GetMessage());
        Trails.push_back(Failure.GetCallpath());
    }
    AnsiString AskCohortName(const AnsiString &Caption, bool CheckUnchanged, bool IsInitial,
                             const AnsiString &CurrentName) override
    {
        CohortPrompts.push_back(Caption + (CheckUnchanged ? " unchanged refused" : "") +
                                (IsInitial ? " initial" : "") + " [" + CurrentName + "]");
        if (CohortNames.empty())
            return AnsiString();
        AnsiString Name = CohortNames.front();
        CohortNames.pop_front();
        return Name;
    }
    AnsiString AskDatabaseName(const AnsiString &Caption) override
    {
        DatabasePrompts.push_back(Caption);
        if (DatabaseNames.empty())
            return AnsiString();
        AnsiString Name = DatabaseNames.front();
        DatabaseNames.pop_front();
        return Name;
    }
    void ReleaseDatabases() override { ++Released; }
    void LoadDefaultDatabase() override { ++DefaultLoads; }
    void InitNewDatabase() override { ++OutputAgeFits; }
    // The answers of the four-answer question, in order (Yes when none).
    std::deque<int32_t> YesNoAnswers;
    std::vector<std::string> YesNoQuestions;
    int32_t AskYesNoYesToAll(const AnsiString &Question, const AnsiString &Caption) override
    {
        YesNoQuestions.push_back(Caption + ": " + Question);
        if (YesNoAnswers.empty())
            return 1;
        const int32_t A = YesNoAnswers.front();
        YesNoAnswers.pop_front();
        return A;
    }
    bool ValuesSelected = false;
    bool AnyValuesSelected() override { return ValuesSelected; }
};

// One record of the test database: the value codes of Sex and Region, the
// start age and five counts (cases, incidence population, cancer deaths,
// all deaths, mortality population).
struct Record
{
    int Sex;
    int Region;
    double Age;
    long Cases, IncidencePopulation, Cancer, All, MortalityPopulation;
};

// The positions of a cohort of the "Edit Test" database: its sex and region.
inline KqVector<int16_t> Positions(int16_t Sex, int16_t Region)
{
    KqVector<int16_t> P;
    P.push_back(Sex);
    P.push_back(Region);
    return P;
}

// The descriptor of a user-defined database "Edit Test" with the variables
// Sex (3 values) and Region (4 values) over the data file ud000.txd.
inline std::string UserDescriptor(bool Rates, bool Incidence)
{
    std::string D = "[Database1]\r\nName=Edit Test\r\nNumberOfCovars=2\r\n"
                    "CohortVariable1=Sex\r\nCohortVariable2=Region\r\n";
    if (Incidence)
        D += "IncidenceFile=ud000.txd\r\n";
    D += "MortalityFile=ud000.txd\r\n";
    D += Rates ? "UsesRates=true\r\n" : "UsesRates=false\r\n";
    D += "LastAgeOpen=true\r\n"
         "[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n3=Both\r\n"
         "[Format=D1_Region]\r\n1=North\r\n2=South\r\n3=East\r\n4=West\r\n";
    return D;
}

struct Field
{
    const char *Name;
    int Offset, Length;
};

// The fields of the data file as a defined database lays them out: text
// fields side by side, no precision.
inline std::vector<Field> UserFields(bool Rates, bool Incidence)
{
    std::vector<Field> F{{"Sex", 0, 2}, {"Region", 2, 2}, {"Age", 4, 4}};
    int At = 8;
    auto Add = [&](const char *Name, int Length) {
        F.push_back({Name, At, Length});
        At += Length;
    };
    if (Rates) {
        if (Incidence)
            Add("Cancer Incidence Rate", 12);
        Add("Cancer Mortality Rate", 12);
        Add("All Causes Mortality Rate", 12);
    } else {
        if (Incidence) {
            Add("Cancer Incidence Count", 8);
            Add("Incidence Population", 10);
        }
        Add("Cancer Mortality Count", 8);
        Add("All Causes Mortality Count", 8);
        Add("Mortality Population", 10);
    }
    return F;
}

inline std::string UserStructure(const std::vector<Field> &Fields)
{
    const Field &Last = Fields.back();
    std::string S =
        "[FileInfo]\r\nFileVersionNumber=100\r\nNumberOfFields=" + std::to_string(Fields.size()) +
        "\r\nRecordLength=" + std::to_string(Last.Offset + Last.Length) + "\r\n";
    for (size_t I = 0; I < Fields.size(); ++I)
        S += "[Field" + std::to_string(I + 1) +
             "]\r\nType=S\r\nByteOffset=" + std::to_string(Fields[I].Offset) +
             "\r\nLength=" + std::to_string(Fields[I].Length) + "\r\nFieldName=" + Fields[I].Name +
             "\r\nIndex=1\r\nHidden=0\r\nRequired=0\r\n";
    return S;
}

// A line of the data file, each value right-aligned in its field. With
// rates, the counts become rates over their populations.
inline std::string UserLine(const Record &R, bool Rates, bool Incidence)
{
    char Line[256];
    char Age[16];
    std::snprintf(Age, sizeof Age, "%g", R.Age);
    if (Rates) {
        std::string Out;
        std::snprintf(Line, sizeof Line, "%2d%2d%4s", R.Sex, R.Region, Age);
        Out = Line;
        auto Rate = [&](double V) {
            char B[32];
            std::snprintf(B, sizeof B, "%12.6f", V);
            Out += B;
        };
        if (Incidence)
            Rate(double(R.Cases) / R.IncidencePopulation);
        Rate(double(R.Cancer) / R.MortalityPopulation);
        Rate(double(R.All) / R.MortalityPopulation);
        return Out + "\r\n";
    }
    if (Incidence)
        std::snprintf(Line, sizeof Line, "%2d%2d%4s%8ld%10ld%8ld%8ld%10ld\r\n", R.Sex, R.Region,
                      Age, R.Cases, R.IncidencePopulation, R.Cancer, R.All, R.MortalityPopulation);
    else
        std::snprintf(Line, sizeof Line, "%2d%2d%4s%8ld%8ld%10ld\r\n", R.Sex, R.Region, Age,
                      R.Cancer, R.All, R.MortalityPopulation);
    return Line;
}

// Records of three cohorts: (Male, North), (Both, South) (cohort index 5)
// and (Female, North), three age groups each, interleaved as a user's file
// may hold them.
inline std::vector<Record> UserRecords()
{
    std::vector<Record> Rs;
    for (double Age : {0.0, 5.0, 10.0}) {
        const long A = static_cast<long>(Age);
        Rs.push_back({1, 1, Age, 10 + A, 1000, 3 + A, 20 + A, 1000});
        Rs.push_back({3, 2, Age, 40 + A, 4000, 12 + A, 80 + A, 4000});
        Rs.push_back({2, 1, Age, 30 + A, 3000, 9 + A, 60 + A, 3000});
    }
    return Rs;
}

inline std::string UserData(const std::vector<Record> &Records, bool Rates, bool Incidence)
{
    std::string Data;
    for (const Record &R : Records)
        Data += UserLine(R, Rates, Incidence);
    return Data;
}

// A user-defined database in a scratch directory, current in its manager.
class UserDatabase
{
public:
    UserDatabase(bool Rates, bool Incidence, const std::vector<Record> &Records = UserRecords())
    {
        Scratch.Write("user.des", UserDescriptor(Rates, Incidence));
        Scratch.Write("ud000.kqs", UserStructure(UserFields(Rates, Incidence)));
        Scratch.Write("ud000.txd", UserData(Records, Rates, Incidence));
        Manager.SetDbDir(1, (Scratch.Path().string() + "/").c_str());
        Manager.LoadDatabase(1, 1, false);
    }
    std::string DataPath() const { return Scratch / "ud000.txd"; }
    std::string Data() const { return ReadWholeFile(DataPath()); }
    TLMDatabase *Db() { return Manager.GetDatabase(1, 1); }
    // The files of the directory, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> Names;
        for (const auto &E : std::filesystem::directory_iterator(Scratch.Path()))
            Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    ScratchDir Scratch;
    DbMgr Manager;
};

// A click in the middle of a cell of the grid.
inline void ClickCell(TtsGrid *Grid, int32_t Col, int32_t Row)
{
    // A user pauses between clicks: two are never one double click.
    if (!Clock::IsSet())
        Clock::Set(1000000);
    Clock::Advance(Clock::DoubleClickTime() + 1);
    // Where the cell is once the grid has been drawn anew.
    SimulatedInput::Settle();
    Grid->Update();
    const TRect R = Grid->CellRect(Grid->GetDisplayCol(Col), Row);
    SimulatedInput::ClickAt(Grid, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

// Clicks a cell, rubs its text out from the end, types the text and ends
// the edit with Enter, as a user replaces a number.
inline void TypeInto(TForm *Form, TtsGrid *Grid, int32_t Col, int32_t Row, const AnsiString &Text)
{
    ClickCell(Grid, Col, Row);
    SimulatedInput::Key(Form, VK_END);
    const size_t Old = VarToStr(Grid->GetCellValue(Col, Row)).size();
    for (size_t I = 0; I < Old; ++I)
        SimulatedInput::Key(Form, VK_BACK, '\b');
    SimulatedInput::Text(Form, Text);
    SimulatedInput::Key(Form, VK_RETURN, '\r');
}

// Lets window messages run for a while: a button pressed by its Alt key
// shows itself down a moment before it clicks.
inline void SettleAWhile()
{
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < Until) {
        SimulatedInput::Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline std::string CellText(TtsGrid *Grid, int32_t Col, int32_t Row)
{
    return VarToStr(Grid->GetCellValue(Col, Row));
}

// For each dependent-column button, how far its middle lies from the middle
// of its column, on the screen: "Cancer 0, Other 0, All 0" when each stands
// under its column.
inline std::string ChoicesOffCentre(TRawDataWindow &W)
{
    const TRadioButton *Radios[] = {W.rdoCancerDeathsDependent, W.rdoOtherDeathsDependent,
                                    W.rdoAllDeathsDependent};
    const char *Names[] = {"Cancer", "Other", "All"};
    std::string Out;
    for (int C = kCancerColumn; C <= kAllColumn; ++C) {
        const TRadioButton *R = Radios[C - kCancerColumn];
        const TRect Cell = W.tsData->CellRect(C, 1);
        const int32_t Column = W.tsData->ClientToScreen(TPoint{(Cell.Left + Cell.Right) / 2, 0}).X;
        const int32_t Button = R->ClientToScreen(TPoint{R->Width() / 2, 0}).X;
        Out += std::string(Out.empty() ? "" : ", ") + Names[C - kCancerColumn] + " " +
               std::to_string(Button - Column);
    }
    return Out;
}

} // namespace dbuitest
