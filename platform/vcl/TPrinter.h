#pragma once
// The printer object and the print and printer set-up dialogs. Reports are
// printed as lines of fixed-pitch text, so the printer's canvas draws and
// measures text and nothing else. The device works at a fixed 600 dots per
// inch whatever the printer, so that the page margins and the lines and
// columns that fit on a page come out the same on every machine. A job goes
// to the printer chosen in the print dialog or to a PDF file; a PDF is
// written beside its name and takes that name only when the job ends, so an
// aborted job leaves no file. Each page's drawn lines are recorded, so that
// what was printed can be compared.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TFont.h"

#include <cstdint>
#include <memory>
#include <vector>

PERLIX_VCL_EXCEPTION(EPrinter, Exception);

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

// One line of text drawn on a page: its top-left corner and its text.
struct TPrintedLine
{
    int32_t X = 0;
    int32_t Y = 0;
    AnsiString Text;

    friend bool operator==(const TPrintedLine &, const TPrintedLine &) = default;
};

class TPrinter;

class TPrinterCanvas
{
public:
    TFont *Font() const { return m_Font.get(); }
    // In printer units, with the canvas's font.
    int32_t TextWidth(const AnsiString &Text) const;
    int32_t TextHeight(const AnsiString &Text) const;
    // Text with its top-left corner at (X, Y); only while a job is open.
    void TextOut(int32_t X, int32_t Y, const AnsiString &Text);

private:
    friend class TPrinter;
    explicit TPrinterCanvas(TPrinter *Owner);

    TPrinter *m_Owner;
    std::unique_ptr<TFont> m_Font;
};

class TPrinter
{
public:
    // Device units per inch.
    static constexpr int32_t Resolution = 600;

    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;

    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation Value);
    // The job's name in the print queue.
    AnsiString Title;
    // A PDF file that the next job is written to; empty for the printer the
    // print dialog chose.
    AnsiString OutputFileName() const;
    void SetOutputFileName(const AnsiString &Name);

    // The page in device units.
    int32_t PageWidth() const;
    int32_t PageHeight() const;
    // The page being drawn, from 1; 0 outside a job.
    int32_t PageNumber() const { return m_Printing ? static_cast<int32_t>(m_Pages.size()) : 0; }

    // Starts a job on its first page; EPrinter when one is open already or
    // the device cannot be opened.
    void BeginDoc();
    void NewPage();
    // Ends the job: the pages go to the printer or the PDF file takes its
    // name.
    void EndDoc();
    // Drops the open job: nothing of it reaches the printer, no file
    // remains and the record of its pages is emptied.
    void Abort();
    bool Printing() const { return m_Printing; }
    bool Aborted() const { return m_Aborted; }

    TPrinterCanvas *Canvas() const { return m_Canvas.get(); }

    // The lines drawn on each page of the last job, in drawing order.
    const std::vector<std::vector<TPrintedLine>> &PrintedPages() const { return m_Pages; }

    // The dialogs, on this printer; false when cancelled. The dialog script
    // answers them in tests: the print dialog takes the next queued file
    // name as the PDF to print to (an empty name or none cancels), the
    // set-up dialog the next answer (IDOK or IDCANCEL).
    bool ExecutePrintDialog();
    bool ExecuteSetupDialog();

private:
    friend class TPrinterCanvas;
    struct Device; // the Qt printer and its painter

    void RequirePrinting(const char *What) const;
    void DropDocument();

    std::unique_ptr<Device> m_Device;
    std::unique_ptr<TPrinterCanvas> m_Canvas;
    std::vector<std::vector<TPrintedLine>> m_Pages;
    AnsiString m_TempFileName; // the PDF being written, beside its name
    bool m_Printing = false;
    bool m_Aborted = false;
};

// The program's one printer object, made at first use.
TPrinter *Printer();

// The common print and printer set-up dialogs on the program's printer.
class TPrintDialog : public TComponent
{
public:
    explicit TPrintDialog(TComponent *AOwner) : TComponent(AOwner) {}
    bool Execute() { return Printer()->ExecutePrintDialog(); }
};

class TPrinterSetupDialog : public TComponent
{
public:
    explicit TPrinterSetupDialog(TComponent *AOwner) : TComponent(AOwner) {}
    bool Execute() { return Printer()->ExecuteSetupDialog(); }
};
