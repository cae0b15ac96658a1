#pragma once
// What the shell's common windows ask of the main window: loading
// databases and sessions, the few controls whose state the settings keep,
// its placement on the screen, and closing it. The main window implements
// it; tests put a stand-in in its place.
#include "platform/vcl/AnsiString.h"

#include <cstdint>

class TForm;

struct TableFont
{
    AnsiString Name = "Arial";
    int32_t Size = 8;
    uint32_t Color = 0;
    // Bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    int32_t Style = 0;
};

class MainWindow
{
public:
    virtual ~MainWindow() = default;

    // The form itself, owner of the progress window and of the dialogs.
    virtual TForm *Form() = 0;

    virtual void LoadDatabase(int16_t Kind, int16_t Number, bool KeepSelection) = 0;
    virtual void LoadDefaultDatabase() = 0;
    // False when the file could not be imported.
    virtual bool ImportDatabaseFromFile(const AnsiString &Path) = 0;
    // False when the session could not be read; ReportProblems shows why.
    virtual bool ReadSessionFile(const AnsiString &Path, bool ReportProblems) = 0;
    virtual void WriteSessionFile(const AnsiString &Path) = 0;
    virtual bool HaveResults() = 0;
    // Asks whether to export the reports a change is about to discard;
    // false when the user cancelled the change.
    virtual bool WarnUserAboutClearingReports(const AnsiString &Text) = 0;

    // The flag ratio of the life tables, which the reports show at once.
    virtual void SetReportCIFlag(double Value) = 0;
    virtual void SetTableFont(const TableFont &Font) = 0;
    virtual TableFont GetTableFont() = 0;
    virtual double ParamSplitRatio() = 0;
    virtual void SetParamSplitRatio(double Value) = 0;

    // "&Show Confidence Interval": its check mark and its click.
    virtual bool ShowConfidenceIntervalChecked() = 0;
    virtual void SetShowConfidenceIntervalChecked(bool Value) = 0;
    virtual void ShowConfidenceIntervalClick() = 0;
    // The output format list: its size, choice and change handler.
    virtual int32_t OutputFormatCount() = 0;
    virtual int32_t OutputFormatIndex() = 0;
    virtual void SetOutputFormatIndex(int32_t Value) = 0;
    virtual void OutputFormatChange() = 0;

    // Placement: maximized, or left, top, width and height.
    virtual bool Maximized() = 0;
    virtual void SetMaximized(bool Value) = 0;
    virtual void GetPlacement(int32_t &Left, int32_t &Top, int32_t &Width, int32_t &Height) = 0;
    virtual void SetPlacement(int32_t Left, int32_t Top, int32_t Width, int32_t Height) = 0;

    virtual void Close() = 0;
};

// The main window of the run, set when it is made.
extern MainWindow *frmMain;
