// The grid's side of printing and export: the report component it names,
// the menu that offers preview, print and export, and the style of HTML
// headings.
#include "grid/control/TtsBaseGrid.h"

#include "grid/control/TosCustomGridReport.h"
#include "grid/parts/TSGridHelpers.h"
#include "platform/vcl/ColorToString.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TPopupMenu.h"

// These three commands only throw here. The menu handlers further down call them, so a menu click
// ends in EAbstractError unless an override takes over.
void TtsBaseGrid::Print() { throw EAbstractError(); }

void TtsBaseGrid::PrintPreview() { throw EAbstractError(); }

void TtsBaseGrid::ExportGrid() { throw EAbstractError(); }

void TtsBaseGrid::SetGridReport(TComponent *Value)
{
    // Setting the same report again changes nothing, so the menu items already built stay.
    if (FGridReport == Value)
        return;
    if (FGridReport)
        FGridReport->RemoveFreeNotification(this);
    FGridReport = Value;
    if (!Value)
        return;
    // The report may belong to another owner. This request makes its destruction reach
    // Notification, which clears the pointer before it can dangle.
    Value->FreeNotification(this);
    if (Reading())
        return;
    // The next menu is built with the new report's captions.
    TPopupMenu *Menu = PopupMenu() ? PopupMenu() : FGridMenu;
    if (!Menu)
        return;
    TMenuItem *Items = Menu->Items();
    // Runs backwards because Delete shifts the later items down: with tagged items at 3, 4 and 5,
    // removing 5 first leaves 3 and 4 in place. Items without the tag are kept.
    for (int I = Items->Count() - 1; I >= 0; --I)
        if (Items->Items(I)->Tag == GridMenuTag)
            Items->Delete(I);
}

void TtsBaseGrid::Notification(TComponent *AComponent, TOperation Operation)
{
    TCustomGrid_ts::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FGridReport)
        FGridReport = nullptr;
    // The grid owns this menu, so deleting it anywhere, ConfigureGridMenu included, arrives here.
    if (AComponent == FGridMenu)
        FGridMenu = nullptr;
}

void TtsBaseGrid::DoContextPopup(TPoint MousePos, bool &Handled)
{
    TCustomGrid_ts::DoContextPopup(MousePos, Handled);
    if (Handled)
        return;
    // The cast gives null for no report or for another kind of component; ProvideGridMenu then
    // decides alone.
    auto Report = dynamic_cast<TosCustomGridReport *>(FGridReport);
    if ((Report && Report->ProvideGridMenu()) || ProvideGridMenu) {
        ShowGridMenu(MousePos.X, MousePos.Y);
        Handled = true;
    }
}

void TtsBaseGrid::ShowGridMenu(int32_t X, int32_t Y)
{
    // The own menu is filled again too: a new report took its items.
    if (PopupMenu())
        AddGridMenuItems(PopupMenu());
    else if (!FGridMenu)
        ConfigureGridMenu();
    else
        AddGridMenuItems(FGridMenu);
    // One of the two menus exists by now, since the branches above create FGridMenu when there is
    // neither.
    TPopupMenu *Menu = PopupMenu() ? PopupMenu() : FGridMenu;
    TPoint P = ClientToScreen(TPoint{X, Y});
    Menu->PopupComponent = this;
    Menu->Popup(P.X, P.Y);
}

void TtsBaseGrid::ConfigureGridMenu()
{
    delete FGridMenu;
    FGridMenu = new TPopupMenu(this);
    FGridMenu->PopupComponent = this;
    AddGridMenuItems(FGridMenu);
}

void TtsBaseGrid::AddGridMenuItems(TPopupMenu *Menu)
{
    TMenuItem *Items = Menu->Items();
    // One tagged item means the menu is already filled, so repeated right-clicks add no
    // duplicates.
    for (int I = 0; I < Items->Count(); ++I)
        if (Items->Items(I)->Tag == GridMenuTag)
            return;
    // The menu owns the items it is given.
    auto Add = [&](const AnsiString &Caption, void (TtsBaseGrid::*Handler)(TObject *)) {
        auto Item = new TMenuItem(nullptr);
        Item->SetCaption(Caption);
        Item->Tag = GridMenuTag;
        if (Handler)
            Item->OnClick = [this, Handler](TObject *Sender) { (this->*Handler)(Sender); };
        Items->Add(Item);
    };
    // The separator sets the grid's commands apart from the items of an assigned menu. It carries
    // the tag too, so SetGridReport removes it with them.
    if (Menu == PopupMenu())
        Add("-", nullptr);
    auto Report = dynamic_cast<TosCustomGridReport *>(FGridReport);
    if (!Report) {
        Add("Preview Grid...", &TtsBaseGrid::OnPreviewGridClick);
        Add("Print Grid...", &TtsBaseGrid::OnPrintGridClick);
        Add("Export Grid...", &TtsBaseGrid::OnExportGridClick);
        return;
    }
    // A report drops a command by leaving its caption empty.
    if (!Report->PreviewCaption().empty())
        Add(Report->PreviewCaption(), &TtsBaseGrid::OnPreviewGridClick);
    if (!Report->PrintCaption().empty())
        Add(Report->PrintCaption(), &TtsBaseGrid::OnPrintGridClick);
    if (!Report->ExportCaption().empty())
        Add(Report->ExportCaption(), &TtsBaseGrid::OnExportGridClick);
}

void TtsBaseGrid::OnPreviewGridClick(TObject *) { PrintPreview(); }

void TtsBaseGrid::OnPrintGridClick(TObject *) { Print(); }

void TtsBaseGrid::OnExportGridClick(TObject *) { ExportGrid(); }

void TtsBaseGrid::HTMLFont(AnsiString &Style)
{
    AnsiString Text = "font-family: 'FONTNAME'; font-size: FNSIZE; background: BGCOLOR; "
                      "color: FNCOLOR; font-weight: FNBOLD; height: HDHEIGHTpx;";
    const TFont *F = Font();
    auto Put = [&Text](const AnsiString &Mark, const AnsiString &Value) {
        // Replaces the first occurrence only. The mark must be in the text, or find returns npos
        // and replace throws.
        Text.replace(Text.find(Mark), Mark.size(), Value);
    };
    Put("FONTNAME", F->Name());
    Put("FNSIZE", std::to_string(F->Size()));
    Put("BGCOLOR", ColorToString(TranslateColor(HeadingColor())));
    Put("FNCOLOR", ColorToString(TranslateColor(F->Color())));
    Put("FNBOLD", F->Style().Contains(fsBold) ? "BOLD" : "NORMAL");
    Put("HDHEIGHT", std::to_string(GetHeadingHeight()));
    // The leading space lets the attribute follow a tag name directly. A bold font and a heading
    // height of 20 end it with "font-weight: BOLD; height: 20px;".
    Style = " style=\"" + Text + "\"";
}
