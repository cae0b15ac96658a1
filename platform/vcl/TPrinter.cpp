/*
 * Records lines of text page by page while a job is open and replays them on a QPrinter when it
 * ends. BeginDoc, NewPage and the canvas's TextOut fill two parallel lists, the lines in m_Pages
 * and their fonts and colours in Device. EndDoc walks both with the same indices, so they must
 * grow and shrink together. The order of calls is BeginDoc, then drawing, then EndDoc or Abort,
 * and m_Printing enforces it. With an output file name EndDoc writes a temporary PDF and renames
 * it; otherwise the job goes to the chosen printer. The dialogs set up the same QPrinter.
 */
#include "platform/vcl/TPrinter.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/private/WindowPlacement.h"

#include "platform/os/OsTempFile.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRadioGroup.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QString>
#include <QCoreApplication>

#include <vector>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Q(const AnsiString &Text)
{
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The font at the printer's resolution: a point is Resolution / 72 units.
QFont PrinterFont(const TFont &Font)
{
    QFont F(QtBridge::FamilyFor(Font.Name(), Font.Pitch()));
    if (Font.Pitch() == TFontPitch::fpFixed)
        F.setStyleHint(QFont::Monospace);
    F.setBold(Font.Style().Contains(fsBold));
    F.setItalic(Font.Style().Contains(fsItalic));
    F.setUnderline(Font.Style().Contains(fsUnderline));
    F.setStrikeOut(Font.Style().Contains(fsStrikeOut));
    F.setKerning(false);
    // A size of zero or less falls back to 8 points. Adding 36, half of 72, rounds to the nearest
    // unit: 8 points give (4800 + 36) / 72 = 67, where the exact size is 66.67.
    const int32_t Points = Font.Size() > 0 ? Font.Size() : 8;
    F.setPixelSize((Points * TPrinter::Resolution + 36) / 72);
    // A face of fixed pitch gets whole units per character: a line of n
    // characters is then n times one character wide, on the page as in
    // the count of columns that fit.
    const qreal Advance = QFontMetricsF(F).horizontalAdvance(QLatin1Char('A'));
    // The spacing is the difference to the nearest whole unit: an advance of 40.2 gets -0.2, so
    // ten characters take 400 units. It has to follow the style and size, which decide the
    // advance.
    if (QFontInfo(F).fixedPitch() && Advance > 0)
        F.setLetterSpacing(QFont::AbsoluteSpacing, std::round(Advance) - Advance);
    return F;
}

// The program's printer goes before the application does: a Qt printer
// must not outlive it.
TPrinter *&TheProgramPrinter()
{
    static TPrinter *P = nullptr;
    return P;
}

// Runs as a Qt post routine. The pointer is cleared so that a later Printer() makes a new object
// instead of returning the deleted one.
void FreeProgramPrinter()
{
    delete TheProgramPrinter();
    TheProgramPrinter() = nullptr;
}

} // namespace

// The Qt printer, and the lines of the open job with the fonts they were
// drawn in. Pages are drawn on the device only when the job ends, so that
// an aborted job sends nothing to the printer.
struct TPrinter::Device
{
    Device() : Printer(QPrinter::HighResolution)
    {
        Printer.setResolution(Resolution);
        Printer.setFullPage(true);
    }

    // A copy of the look at the time of the TextOut call, because the canvas's font may change
    // before EndDoc draws the line.
    struct Drawn
    {
        QFont Font;
        QColor Color;
    };

    QPrinter Printer;
    // The wanted target, kept apart from the QPrinter's own file name, which EndDoc points at the
    // temporary file while it writes.
    AnsiString OutputFileName;
    std::vector<std::vector<Drawn>> Fonts; // parallel to the recorded pages
};

// ---- TPrinterCanvas ----------------------------------------------------------

TPrinterCanvas::TPrinterCanvas(TPrinter *Owner) : m_Owner(Owner), m_Font(std::make_unique<TFont>())
{
}

// Measures with the same PrinterFont that TextOut records, so the width found here is that of the
// font the line is printed in.
int32_t TPrinterCanvas::TextWidth(const AnsiString &Text) const
{
    return QFontMetrics(PrinterFont(*m_Font)).horizontalAdvance(Q(Text));
}

// The height belongs to the font alone; the text is ignored, so an empty string is as tall as any
// other.
int32_t TPrinterCanvas::TextHeight(const AnsiString &) const
{
    return QFontMetrics(PrinterFont(*m_Font)).height();
}

void TPrinterCanvas::TextOut(int32_t X, int32_t Y, const AnsiString &Text)
{
    m_Owner->RequirePrinting("TextOut");
    // The line and its look go to the last page of both lists, one entry each; EndDoc looks up the
    // font by the line's index.
    m_Owner->m_Pages.back().push_back(TPrintedLine{X, Y, Text});
    const uint32_t C = static_cast<uint32_t>(m_Font->Color());
    // The colour holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
    m_Owner->m_Device->Fonts.back().push_back(
        {PrinterFont(*m_Font), QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF)});
}

// ---- TPrinter ----------------------------------------------------------------

TPrinter::TPrinter() : m_Device(std::make_unique<Device>()), m_Canvas(new TPrinterCanvas(this))
{
    m_Canvas->Font()->SetName("Courier New");
    m_Canvas->Font()->SetSize(8);
    m_Canvas->Font()->SetColor(0);
}

// Defined here because Device is complete only in this file, and the unique_ptr needs the whole
// type to delete it.
TPrinter::~TPrinter() = default;

TPrinterOrientation TPrinter::Orientation() const
{
    return m_Device->Printer.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape
                                                                                  : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation Value)
{
    // The lines already recorded were placed for the current page shape, and the device sees them
    // only in EndDoc, so a turn in mid-job would affect them too.
    if (m_Printing)
        throw EPrinter("Cannot change the orientation while printing");
    m_Device->Printer.setPageOrientation(Value == poLandscape ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
}

AnsiString TPrinter::OutputFileName() const { return m_Device->OutputFileName; }

void TPrinter::SetOutputFileName(const AnsiString &Name)
{
    if (m_Printing)
        throw EPrinter("Cannot change the output file while printing");
    m_Device->OutputFileName = Name;
}

int32_t TPrinter::PageWidth() const
{
    return m_Device->Printer.pageLayout().fullRectPixels(Resolution).width();
}

int32_t TPrinter::PageHeight() const
{
    return m_Device->Printer.pageLayout().fullRectPixels(Resolution).height();
}

void TPrinter::RequirePrinting(const char *What) const
{
    if (!m_Printing)
        throw EPrinter(AnsiString("Printer is not currently printing (") + What + ")");
}

// Opens no device, only the record. One empty page is put in at once, so TextOut has a last page
// to add to and PageNumber starts at 1. The record of the job before is lost here, not when that
// job ends.
void TPrinter::BeginDoc()
{
    if (m_Printing)
        throw EPrinter("Printing in progress");
    m_Pages.assign(1, {});
    m_Device->Fonts.assign(1, {});
    m_Aborted = false;
    m_Printing = true;
}

// Adds an empty page to both lists. A page that gets no lines is still printed, as a blank one.
void TPrinter::NewPage()
{
    RequirePrinting("NewPage");
    m_Pages.emplace_back();
    m_Device->Fonts.emplace_back();
}

// Removes the temporary PDF if one is named. Clearing the name makes a second call do nothing, and
// EndDoc clears it after the rename so that the finished file is not touched.
void TPrinter::DropDocument()
{
    if (!m_TempFileName.empty())
        ::unlink(m_TempFileName.c_str());
    m_TempFileName.clear();
}

void TPrinter::EndDoc()
{
    RequirePrinting("EndDoc");
    // Closed before anything can fail, so a job whose EndDoc throws is over and BeginDoc may be
    // called again. m_Pages stays filled for PrintedPages.
    m_Printing = false;
    QPrinter &P = m_Device->Printer;
    const AnsiString Target = m_Device->OutputFileName;
    if (!Target.empty()) {
        // The PDF goes beside its name first, so a failure keeps the old file.
        m_TempFileName = Target + ".XXXXXX";
        // Replaces the six X's in place with a unique ending and creates the file. Being in the
        // target's directory, it can later be renamed over the target.
        const int Fd = ::mkstemp(m_TempFileName.data());
        if (Fd < 0) {
            // Saved first, since the calls that follow may change errno.
            const int Error = errno;
            m_TempFileName.clear();
            throw EPrinter("Cannot create file \"" + Target + "\". " + std::strerror(Error));
        }
        ::close(Fd);
        // Set explicitly because the temporary name does not end in .pdf, from which Qt would
        // otherwise tell the format.
        P.setOutputFormat(QPrinter::PdfFormat);
        P.setOutputFileName(Q(m_TempFileName));
    } else if (P.outputFormat() == QPrinter::PdfFormat && P.outputFileName().isEmpty()) {
        // A PDF format with no file name means that Qt found no system printer to use, and there
        // is no target either, so the pages have nowhere to go.
        throw EPrinter("No printer is available");
    }
    P.setDocName(Q(Title));
    // Set again for each job, since a dialog may have changed them. A full page without margins
    // puts the origin at the paper's corner, to match PageWidth and PageHeight.
    P.setResolution(Resolution);
    P.setFullPage(true);
    P.setPageMargins(QMarginsF(0, 0, 0, 0));

    QPainter Painter;
    if (!Painter.begin(&P)) {
        DropDocument();
        throw EPrinter("Cannot start printing" + (Target.empty() ? "" : " to " + Target));
    }
    // Starting the painter has already opened the first page, so newPage is called only from the
    // second one on.
    for (size_t Page = 0; Page < m_Pages.size(); ++Page) {
        if (Page > 0)
            P.newPage();
        for (size_t I = 0; I < m_Pages[Page].size(); ++I) {
            const TPrintedLine &Line = m_Pages[Page][I];
            const Device::Drawn &D = m_Device->Fonts[Page][I];
            Painter.setFont(D.Font);
            Painter.setPen(D.Color);
            // Line.Y is the top of the text but drawText takes the baseline, hence the added
            // ascent.
            Painter.drawText(Line.X, Line.Y + QFontMetrics(D.Font).ascent(), Q(Line.Text));
        }
    }
    // Ended by hand, not by the destructor, because the PDF must be complete before it is renamed.
    const bool Written = Painter.end();
    if (!Target.empty()) {
        // Takes the temporary name off the QPrinter, so that a later job without a target is not
        // sent to that file.
        P.setOutputFileName(QString());
        // The first failure is kept and skips the steps after it. The target is replaced only by
        // the rename, so until then an older file of that name stays as it was.
        int Error = Written ? 0 : EIO;
        if (Error == 0 && !os::GiveReplacementMode(m_TempFileName, Target))
            Error = errno;
        if (Error == 0 && std::rename(m_TempFileName.c_str(), Target.c_str()) != 0)
            Error = errno;
        if (Error != 0) {
            DropDocument();
            throw EPrinter("Cannot create file \"" + Target + "\". " + std::strerror(Error));
        }
        m_TempFileName.clear();
    }
}

// Without an open job this changes nothing, so the last job's record and the aborted flag stay.
// Otherwise the flag holds until the next BeginDoc.
void TPrinter::Abort()
{
    if (!m_Printing)
        return;
    m_Printing = false;
    m_Aborted = true;
    m_Pages.clear();
    m_Device->Fonts.clear();
    DropDocument();
}

bool TPrinter::ExecutePrintDialog()
{
    // A splash screen gives way to the dialog.
    TForm::GiveWayToModalWindow(nullptr);
    if (DialogScript::Installed()) {
        AnsiString Name;
        if (!DialogScript::TakeFileName(Name) || Name.empty())
            return false;
        SetOutputFileName(Name);
        return true;
    }
    // Kept above the window it was opened from, and centred there.
    QPrintDialog Dialog(&m_Device->Printer, DialogOwner());
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    // A file chosen in the dialog is written as the target, beside and
    // renamed, like one given by the program.
    m_Device->OutputFileName = m_Device->Printer.outputFileName().toStdString();
    m_Device->Printer.setOutputFileName(QString());
    m_Device->Printer.setResolution(Resolution);
    return true;
}

namespace {

// The paper sizes offered, with their names.
struct PaperSize
{
    QPageSize::PageSizeId Id;
    const char *Name;
};
constexpr PaperSize kPaperSizes[] = {{QPageSize::Letter, "Letter"},
                                     {QPageSize::Legal, "Legal"},
                                     {QPageSize::Executive, "Executive"},
                                     {QPageSize::Tabloid, "Tabloid"},
                                     {QPageSize::A3, "A3"},
                                     {QPageSize::A4, "A4"},
                                     {QPageSize::A5, "A5"},
                                     {QPageSize::B5, "B5"}};

// The page set-up of a printer that is no printer of the system's (the PDF
// file that is printed to where none is installed), whose Qt dialog serves
// only printers of the system: the paper's size and its orientation.
class TPageSetupForm : public TForm
{
public:
    TPageSetupForm(QPrinter &Printer, const AnsiString &PrinterName) : TForm(nullptr)
    {
        SetName("dlgPageSetup");
        SetCaption("Print Setup");
        SetBorderStyle(bsSingle);
        SetBorderIcons(biSystemMenu);
        SetPosition(poMainFormCenter);
        SetClientSize(332, 206);
        auto *Name = MakeControl<TLabel>(this, this, 12, 12, 308, 16);
        Name->SetCaption("Printer: " + PrinterName);
        auto *Paper = MakeControl<TGroupBox>(this, this, 12, 36, 308, 56);
        Paper->SetCaption("Paper");
        auto *SizeLabel = MakeControl<TLabel>(this, Paper, 12, 24, 40, 16);
        SizeLabel->SetCaption("Size:");
        cmbPaperSize = MakeControl<TComboBox>(this, Paper, 56, 20, 240, 22, csDropDownList);
        cmbPaperSize->SetName("cmbPaperSize");
        const QPageSize Current = Printer.pageLayout().pageSize();
        for (const PaperSize &Paper : kPaperSizes) {
            // Sizes and the combo box's items are filled in step, so an item's index is also its
            // size's index; Apply relies on this.
            Sizes.emplace_back(Paper.Id);
            cmbPaperSize->Items()->Add(Paper.Name);
        }
        // A size set elsewhere (the print dialog) is offered as it is.
        if (std::none_of(Sizes.begin(), Sizes.end(),
                         [&](const QPageSize &Size) { return Size.isEquivalentTo(Current); })) {
            Sizes.push_back(Current);
            cmbPaperSize->Items()->Add(Current.name().toStdString());
        }
        // Compares dimensions, not names. With A4 current, index 5 is selected; a size not in the
        // table was added last, at index 8.
        for (size_t I = 0; I < Sizes.size(); ++I)
            if (Sizes[I].isEquivalentTo(Current))
                cmbPaperSize->SetItemIndex(static_cast<int32_t>(I));
        rgOrientation = MakeControl<TRadioGroup>(this, this, 12, 100, 308, 64);
        rgOrientation->SetName("rgOrientation");
        rgOrientation->SetCaption("Orientation");
        // The order matters: index 0 is portrait and 1 landscape, both in the selection below and
        // in Apply.
        rgOrientation->AddItem("P&ortrait");
        rgOrientation->AddItem("&Landscape");
        rgOrientation->SetItemIndex(
            Printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
        auto *OK = MakeControl<TButton>(this, this, 164, 174, 75, 25);
        OK->SetName("btnOK");
        OK->SetCaption("OK");
        OK->SetDefault(true);
        OK->SetModalResult(mrOk);
        auto *Cancel = MakeControl<TButton>(this, this, 245, 174, 75, 25);
        Cancel->SetName("btnCancel");
        Cancel->SetCaption("Cancel");
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        SetActiveControl(cmbPaperSize);
    }

    // The choices, on the printer.
    void Apply(QPrinter &Printer) const
    {
        const int32_t Chosen = cmbPaperSize->ItemIndex();
        // With nothing selected the index is negative and the printer keeps its paper size.
        if (Chosen >= 0 && Chosen < static_cast<int32_t>(Sizes.size()))
            Printer.setPageSize(Sizes[static_cast<size_t>(Chosen)]);
        Printer.setPageOrientation(rgOrientation->ItemIndex() == 1 ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    }

private:
    TComboBox *cmbPaperSize;
    TRadioGroup *rgOrientation;
    std::vector<QPageSize> Sizes;
};

} // namespace

bool TPrinter::ExecuteSetupDialog()
{
    QPrinter &P = m_Device->Printer;
    // Qt's own dialog serves only a printer of the system; a test's script
    // answers the program's own.
    if (P.outputFormat() == QPrinter::NativeFormat && !DialogScript::Installed()) {
        TForm::GiveWayToModalWindow(nullptr);
        QPageSetupDialog Dialog(&P, DialogOwner());
        const bool Accepted = Dialog.exec() == QDialog::Accepted;
        // Restored even after a cancel, because the page measures and font sizes count on the
        // fixed resolution.
        P.setResolution(Resolution);
        return Accepted;
    }
    TPageSetupForm Dialog(P, P.outputFormat() == QPrinter::NativeFormat
                                 ? AnsiString(P.printerName().toStdString())
                                 : AnsiString("a PDF file, named when printing"));
    if (Dialog.ShowModal() != mrOk)
        return false;
    // The form leaves the printer alone until here, so a cancel needs no undoing.
    Dialog.Apply(P);
    return true;
}

TPrinter *Printer()
{
    if (!TheProgramPrinter()) {
        TheProgramPrinter() = new TPrinter;
        // Registered once for each object made; Qt runs it while the application object is being
        // destroyed.
        qAddPostRoutine(FreeProgramPrinter);
    }
    return TheProgramPrinter();
}
