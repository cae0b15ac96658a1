// A data file and its structure file that do not belong together, one field
// a character wider in one of them than in the other, or the last line
// three characters short (a value typed shorter by hand, the trailing
// blanks an editor took off), as a user meets them:
// the database chosen in Database > Select or reloaded as the program
// starts, its rows shown in View Data or Edit Data, a save of Edit Data and
// a run. Every column after the wider field would be read one place off,
// and the short line would be left out unsaid (a save then writing the file
// without it); instead each way in shows the message that names both files
// and both lengths, shows no row (not even the rows the data window showed
// last time), computes nothing and leaves both files as they were.
#include "MainWindowFixture.h"
#include "tests/dbui/DbuiFixtures.h"

#include "app/TfrmDatabaseSelect.h"
#include "dbui/RawDataGrid.h"
#include "dbui/TfrmEditViewData.h"
#include "grid/control/TtsGrid.h"

#include <functional>
#include <map>
#include <sstream>

using namespace mainwindowtest;

namespace mismatcheddatafile {

// One file's two halves.
struct FixedColumnFile
{
    std::string Structure, Data;
};

// Which field is widened: the first, the one in the middle, the last.
enum class Which { First, Middle, Last };

// The numeric value of a "Key=value" line of the structure, or -1.
int ValueOf(const std::string &Line, const std::string &Key)
{
    if (Line.compare(0, Key.size() + 1, Key + "=") != 0)
        return -1;
    return std::stoi(Line.substr(Key.size() + 1));
}

// The line with its number one larger, its end (CR or none) kept.
std::string OneMore(const std::string &Line, const std::string &Key)
{
    const size_t End = Line.find_first_not_of("0123456789", Key.size() + 1);
    return Key + "=" + std::to_string(ValueOf(Line, Key) + 1) +
           (End == std::string::npos ? "" : Line.substr(End));
}

std::vector<std::string> Lines(const std::string &Text)
{
    std::vector<std::string> All;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        All.push_back(Line);
    return All;
}

std::string Joined(const std::vector<std::string> &Lines)
{
    std::string Text;
    for (const std::string &Line : Lines)
        Text += Line + "\n";
    return Text;
}

// The file with one field a character wider in its structure only (its
// length and the record length one more, the fields after it one place
// on) or in its data only (a blank before the field's value on every
// line).
FixedColumnFile Widened(const FixedColumnFile &Good, Which Field, bool InStructure)
{
    std::vector<std::string> Structure = Lines(Good.Structure);
    std::map<int, int> Offsets;
    int Count = 0, Section = 0;
    for (const std::string &Line : Structure) {
        if (Line.rfind("[Field", 0) == 0)
            Section = std::stoi(Line.substr(6));
        Count = std::max(Count, ValueOf(Line, "NumberOfFields"));
        if (ValueOf(Line, "ByteOffset") >= 0)
            Offsets[Section] = ValueOf(Line, "ByteOffset");
    }
    const int Number = Field == Which::First ? 1 : Field == Which::Last ? Count : (Count + 1) / 2;
    const int At = Offsets.at(Number);
    FixedColumnFile Out = Good;
    if (InStructure) {
        for (std::string &Line : Structure) {
            if (Line.rfind("[Field", 0) == 0)
                Section = std::stoi(Line.substr(6));
            if (ValueOf(Line, "RecordLength") >= 0)
                Line = OneMore(Line, "RecordLength");
            else if (Section == Number && ValueOf(Line, "Length") >= 0)
                Line = OneMore(Line, "Length");
            else if (ValueOf(Line, "ByteOffset") > At)
                Line = OneMore(Line, "ByteOffset");
        }
        Out.Structure = Joined(Structure);
    } else {
        std::vector<std::string> Data = Lines(Good.Data);
        for (std::string &Line : Data)
            Line.insert(static_cast<size_t>(At), 1, ' ');
        Out.Data = Joined(Data);
    }
    return Out;
}

// The file with its last line some characters short, as when a value was
// typed shorter by hand or an editor took the trailing blanks off: the
// first blanks of the line go (its last characters where it has too few),
// with every line ending in LF alone when asked.
FixedColumnFile ShortLast(const FixedColumnFile &Good, int Cut, bool Lf, bool LoneLf = false)
{
    std::vector<std::string> Data = Lines(Good.Data);
    std::string &Last = Data.back();
    // The last line's CR taken off, as an editor that writes LF alone
    // leaves the line it wrote last.
    if (LoneLf && !Last.empty() && Last.back() == '\r')
        Last.pop_back();
    for (int I = 0; I < Cut; ++I) {
        const size_t Blank = Last.find(' ');
        const size_t End = Last.find('\r');
        Last.erase(Blank != std::string::npos ? Blank
                   : End != std::string::npos ? End - 1
                                              : Last.size() - 1,
                   1);
    }
    if (Lf)
        for (std::string &Line : Data)
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
    FixedColumnFile Out = Good;
    Out.Data = Joined(Data);
    return Out;
}

// A way into the database's rows that the user takes.
enum class Way { Load, Start, ViewData, EditDataOpen, EditDataSave, Execute };

struct Case
{
    const char *Name;
    Way Path;
};

const Case kWays[] = {
    {"the database chosen in Database > Select", Way::Load},
    {"the database of the last run, loaded as the program starts", Way::Start},
    // Before the windows are opened on the changed files, so that what it
    // showed could stay in them.
    {"Edit Data saving a count typed before the files changed", Way::EditDataSave},
    {"View Data on the shipped database", Way::ViewData},
    {"Edit Data opened", Way::EditDataOpen},
    {"Execute", Way::Execute},
};

struct Widening
{
    const char *Name;
    bool InStructure;
    Which Field;
    // Else the last line is that many characters short; the lines end in
    // LF alone when asked.
    int CutLast = 0;
    bool Lf = false;
    // Else the last line of a CR LF file ends in LF alone.
    bool LoneLf = false;
};

const Widening kWidenings[] = {
    {"the first field widened in the structure only", true, Which::First},
    {"the middle field widened in the structure only", true, Which::Middle},
    {"the last field widened in the structure only", true, Which::Last},
    {"the first field widened in the data only", false, Which::First},
    {"the middle field widened in the data only", false, Which::Middle},
    {"the last field widened in the data only", false, Which::Last},
    {"the last line three blanks short", false, Which::First, 3},
    {"the last line three blanks short, lines ending in LF", false, Which::First, 3, true},
    {"the last line ending in LF alone", false, Which::First, 0, false, true},
};

class MismatchedDataFile : public MainWindowTest
{
protected:
    void TearDown() override
    {
        Clock::Release();
        MainWindowTest::TearDown();
    }

    fs::path UserDir() const { return Protected.parent_path() / "user"; }

    // A counts database "My Counts" of one variable, Sex, with three age
    // groups, each value right-aligned in its field as the define window
    // writes it.
    void WriteUserDatabase()
    {
        fs::create_directories(UserDir());
        WriteWholeFile((UserDir() / "user.des").string(),
                       "[Database1]\r\nName=My Counts\r\nNumberOfCovars=1\r\n"
                       "CohortVariable1=Sex\r\nIncidenceFile=ud000.txd\r\n"
                       "MortalityFile=ud000.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n"
                       "[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n");
        WriteWholeFile((UserDir() / "ud000.kqs").string(),
                       dbuitest::UserStructure({{"Sex", 0, 2},
                                                {"Age", 2, 4},
                                                {"Cancer Incidence Count", 6, 6},
                                                {"Incidence Population", 12, 8},
                                                {"Cancer Mortality Count", 20, 6},
                                                {"All Causes Mortality Count", 26, 8},
                                                {"Mortality Population", 34, 10}}));
        std::string Data;
        for (int Sex : {1, 2}) {
            for (int Age : {0, 40, 70}) {
                char Line[64];
                std::snprintf(Line, sizeof Line, "%2d%4d%6d%8d%6d%8d%10d\r\n", Sex, Age, 100 + Age,
                              50000, 20 + Age, 300 + 4 * Age, 50000);
                Data += Line;
            }
        }
        WriteWholeFile((UserDir() / "ud000.txd").string(), Data);
    }

    // The mortality file of the first database of a kind, as the program
    // names it.
    std::string DataPath(int16_t Kind) const
    {
        KqString Path;
        Main->DbManager()->GetDatabase(Kind, 1)->GetFilePath(TLMDatabase::kMortalityFile, -1, Path,
                                                             true);
        return Path.GetCString();
    }

    static std::string StructurePathOf(const std::string &Data)
    {
        return Data.substr(0, Data.size() - 4) + ".kqs";
    }

    static FixedColumnFile Read(const std::string &Data)
    {
        return {ReadWholeFile(StructurePathOf(Data)), ReadWholeFile(Data)};
    }

    static void Write(const std::string &Data, const FixedColumnFile &File)
    {
        WriteWholeFile(StructurePathOf(Data), File.Structure);
        WriteWholeFile(Data, File.Data);
    }

    // Every modal window of a case, answered by its kind: the error window
    // is read and closed, the others do what the case says. The handler
    // queues itself again for the next window.
    void AnswerEveryWindow()
    {
        DialogScript::QueueModal([this](TForm *F) {
            AnswerEveryWindow();
            if (auto *Error = dynamic_cast<TfrmException *>(F)) {
                ErrorTexts.push_back(Error->memError->Text());
                LastAnsweredError = ErrorTexts.back();
                if (Picture)
                    ::Screenshot(Error, Picture);
                Error->btnOK->Press();
            } else if (auto *Select = dynamic_cast<TfrmDatabaseSelect *>(F)) {
                if (OnSelect)
                    OnSelect(*Select);
            } else if (auto *Data = dynamic_cast<TfrmEditViewData *>(F)) {
                if (OnData)
                    OnData(*Data);
            } else {
                ADD_FAILURE() << "an unexpected window: " << F->Caption();
            }
        });
    }

    // What the case does in the windows it opens.
    std::function<void(TfrmDatabaseSelect &)> OnSelect;
    std::function<void(TfrmEditViewData &)> OnData;
    // The picture taken of the next error window; null for none.
    const char *Picture = nullptr;
};

// What the grid's cells show, row by row; none when every cell is blank.
std::vector<std::string> GridTexts(TtsGrid *Grid)
{
    std::vector<std::string> Texts;
    bool Blank = true;
    for (int32_t R = 1; R <= Grid->Rows(); ++R)
        for (int32_t C = 1; C <= Grid->Cols(); ++C) {
            Texts.push_back(dbuitest::CellText(Grid, C, R));
            Blank = Blank && Texts.back().empty();
        }
    return Blank ? std::vector<std::string>{} : Texts;
}

TEST_F(MismatchedDataFile, IsRefusedWhereverTheProgramReadsItAndNothingIsWritten)
{
    WriteUserDatabase();
    Start();
    AnswerEveryWindow();
    const std::string UserData = DataPath(kDbUserDefined);
    const std::string ShippedData = DataPath(kDbProtected);
    const FixedColumnFile GoodUser = Read(UserData), GoodShipped = Read(ShippedData);

    for (const Case &C : kWays) {
        for (const Widening &W : kWidenings) {
            SCOPED_TRACE(std::string(C.Name) + ", " + W.Name);
            const bool Shipped = C.Path == Way::ViewData;
            const std::string Data = Shipped ? ShippedData : UserData;
            const FixedColumnFile &Good = Shipped ? GoodShipped : GoodUser;
            const FixedColumnFile Bad = W.CutLast > 0 || W.LoneLf
                                            ? ShortLast(Good, W.CutLast, W.Lf, W.LoneLf)
                                            : Widened(Good, W.Field, W.InStructure);
            Write(UserData, GoodUser);
            Write(ShippedData, GoodShipped);
            // The database the user is on when the files change: the
            // shipped one when the other is yet to be loaded.
            const bool OnUser = C.Path != Way::Load && C.Path != Way::Start && !Shipped;
            Main->LoadDatabase(OnUser ? kDbUserDefined : kDbProtected, 1, false);
            const std::string Caption = Main->Caption();
            const bool Pictured =
                W.Field == Which::Middle && !W.InStructure && W.CutLast == 0 && !W.LoneLf;
            const std::string PictureName = std::string("mismatched_data_file_") +
                                            (C.Path == Way::Load           ? "load"
                                             : C.Path == Way::Start        ? "start"
                                             : C.Path == Way::ViewData     ? "view_data"
                                             : C.Path == Way::EditDataOpen ? "edit_data_open"
                                             : C.Path == Way::EditDataSave ? "edit_data_save"
                                                                           : "execute");
            Picture = Pictured ? PictureName.c_str() : nullptr;
            OnSelect = nullptr;
            OnData = nullptr;
            ErrorTexts.clear();
            DialogScript::ClearMessages();
            std::vector<std::string> Shown;
            bool StaysOpen = false;

            switch (C.Path) {
            case Way::Load:
                Write(Data, Bad);
                // Asked whether to delete the database, the user says No.
                DialogScript::QueueAnswer(IDNO);
                OnSelect = [&](TfrmDatabaseSelect &D) {
                    SimulatedInput::ClickItem(D.lbDatabases, 1);
                    D.btnOK->Press();
                    StaysOpen = D.ModalResult() == mrNone;
                    if (Pictured) {
                        SimulatedInput::Settle();
                        ::Screenshot(&D, PictureName);
                    }
                    D.btnCancel->Press();
                };
                Widgets(*Main).mitSelectDatabase()->Click();
                EXPECT_TRUE(StaysOpen) << "the database is not loaded";
                break;
            case Way::Start:
                Options->SetLoadDatabase(kDbUserDefined, 1);
                Options->WriteSettings(false);
                Write(Data, Bad);
                Stop();
                Start();
                Options->SetLoadDatabase(kDbNoKind, -1);
                Options->WriteSettings(false);
                break;
            case Way::ViewData:
            case Way::EditDataOpen:
                Write(Data, Bad);
                OnData = [&](TfrmEditViewData &D) {
                    // The first cohort is read as the window opens.
                    Shown = GridTexts(D.tsData);
                    if (Pictured) {
                        SimulatedInput::Settle();
                        ::Screenshot(&D, PictureName + "_window");
                    }
                    D.btnOK->Press();
                };
                Widgets(*Main).mitEditViewData()->Click();
                EXPECT_EQ(Shown, std::vector<std::string>{}) << "no row is shown";
                break;
            case Way::EditDataSave:
                OnData = [&](TfrmEditViewData &D) {
                    SimulatedInput::ClickItem(D.lvVariables, 0);
                    SimulatedInput::ClickItem(D.lbValues, 1);
                    dbuitest::TypeInto(&D, D.tsData, kCancerColumn, 2, "61");
                    // Another copy of the files is put in place while the
                    // window is open.
                    Write(Data, Bad);
                    D.btnOK->Press();
                    StaysOpen = D.ModalResult() == mrNone;
                    D.btnCancel->Press();
                };
                Widgets(*Main).mitEditViewData()->Click();
                EXPECT_TRUE(StaysOpen) << "nothing is saved";
                break;
            case Way::Execute:
                Pick(0, {0, 1});
                Write(Data, Bad);
                Widgets(*Main).mitExecute()->Click();
                EXPECT_EQ(Main->MatrixCount(), 0) << "nothing is computed";
                EXPECT_EQ(GridTexts(Widgets(*Main).ReportWidgets().tsReportGrid()),
                          std::vector<std::string>{})
                    << "no report is shown";
                break;
            }

            // One message, in the error window or a message box, names both
            // files and both lengths; or the line that alone differs, that
            // it is shorter than the record length or ends in LF alone.
            std::vector<std::string> Messages = ErrorTexts;
            for (const std::string &Text : ShownMessageTexts())
                Messages.push_back(Text);
            const size_t RecordLength = Lines(Good.Data).front().size() - 1;
            const std::string Line = std::to_string(Lines(Good.Data).size());
            const std::string Structure = StructurePathOf(Data);
            std::string Want;
            if (W.LoneLf)
                Want = "Line " + Line + " of the data file \"" + Data +
                       "\" ends in LF alone, where its lines end in CR LF after the " +
                       std::to_string(RecordLength) + " characters of the record length of \"" +
                       Structure + "\".";
            else if (W.CutLast > 0)
                Want = "Line " + Line + " of the data file \"" + Data +
                       "\" is shorter than its structure file's record length: it holds " +
                       std::to_string(RecordLength - W.CutLast) +
                       " characters before the end of line, where the record length of \"" +
                       Structure + "\" is " + std::to_string(RecordLength) + ".";
            else
                Want = "The data file \"" + Data + "\" does not match its structure file \"" +
                       Structure + "\": its lines hold " +
                       std::to_string(RecordLength + (W.InStructure ? 0 : 1)) +
                       " characters before the end of line, where the structure file's record "
                       "length is " +
                       std::to_string(RecordLength + (W.InStructure ? 1 : 0)) + ".";
            EXPECT_EQ(Messages.size(), 1u) << ::testing::PrintToString(Messages);
            for (const std::string &Text : Messages)
                EXPECT_NE(Text.find(Want), std::string::npos) << Text;
            EXPECT_EQ(Main->Caption(), Caption) << "the same database is current";
            // Nothing written to either file.
            EXPECT_EQ(ReadWholeFile(Data), Bad.Data);
            EXPECT_EQ(ReadWholeFile(StructurePathOf(Data)), Bad.Structure);
        }
    }
    Write(UserData, GoodUser);
    Write(ShippedData, GoodShipped);
}

// A rest after the last line that holds no data, as some programs leave
// it (blanks, NUL bytes, a ^Z and a line end, two ^Z): the database loads
// as before, with every row, and Edit Data shows the rows of the last
// cohort, the last line's among them; nothing is written.
TEST_F(MismatchedDataFile, ARestThatHoldsNoDataAfterTheLastLineLoadsEveryRow)
{
    WriteUserDatabase();
    Start();
    AnswerEveryWindow();
    const std::string UserData = DataPath(kDbUserDefined);
    const FixedColumnFile Good = Read(UserData);
    Main->LoadDatabase(kDbUserDefined, 1, false);
    const std::string UserCaption = Main->Caption();
    const std::pair<const char *, std::string> Rests[] = {
        {"three blanks", "   "},
        {"four NUL bytes", std::string(4, '\0')},
        {"a ^Z and a line end", "\x1A\r\n"},
        {"two ^Z", "\x1A\x1A"},
        {"blanks, NUL bytes, a ^Z and a line end", "   " + std::string(4, '\0') + "\x1A\r\n"},
    };
    for (const auto &[What, Rest] : Rests) {
        SCOPED_TRACE(What);
        const FixedColumnFile Tailed = {Good.Structure, Good.Data + Rest};
        Write(UserData, Tailed);
        Main->LoadDatabase(kDbProtected, 1, false);
        ErrorTexts.clear();
        DialogScript::ClearMessages();
        OnSelect = [&](TfrmDatabaseSelect &D) {
            SimulatedInput::ClickItem(D.lbDatabases, 1);
            D.btnOK->Press();
        };
        Widgets(*Main).mitSelectDatabase()->Click();
        EXPECT_EQ(Main->Caption(), UserCaption) << "the database is loaded";
        // Female, the last cohort: its last row is the file's last line.
        std::vector<std::string> Shown;
        OnData = [&](TfrmEditViewData &D) {
            SimulatedInput::ClickItem(D.lvVariables, 0);
            SimulatedInput::ClickItem(D.lbValues, 1);
            Shown = GridTexts(D.tsData);
            D.btnCancel->Press();
        };
        Widgets(*Main).mitEditViewData()->Click();
        const std::vector<std::string> Rows = {
            "0 <= Age < 40",  "100", "20", "280", "300", "50000",
            "40 <= Age < 70", "140", "60", "400", "460", "50000",
            "Age >= 70",      "170", "90", "490", "580", "50000"};
        EXPECT_EQ(Shown, Rows);
        EXPECT_EQ(ErrorTexts, std::vector<std::string>{});
        EXPECT_EQ(ShownMessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(ReadWholeFile(UserData), Tailed.Data);
    }
    Write(UserData, Good);
}

} // namespace mismatcheddatafile
