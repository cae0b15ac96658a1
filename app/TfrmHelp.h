#pragma once
// The program's help window: the help pages that lie beside the program,
// the list of their topics, the page of the chosen topic with its links to
// other topics, and Back and Forward through the pages seen. It needs no
// browser, so help opens on every machine.
#include "platform/vcl/TForm.h"

#include <vector>

class TButton;
class THtmlView;
class TListBox;

class TfrmHelp : public TForm
{
public:
    explicit TfrmHelp(TComponent *AOwner);
    ~TfrmHelp() override;

    // Shows the topic's page ("About_PERLIX" for "help/About_PERLIX.htm");
    // false, with nothing changed, when there is no such page.
    bool ShowTopic(const AnsiString &Topic);
    // The topic of the page shown; empty before the first.
    AnsiString CurrentTopic() const;
    // The topics of the help pages, in the order of the list.
    const std::vector<AnsiString> &Topics() const { return FTopics; }

    TButton *btnBack;
    TButton *btnForward;
    TListBox *lbTopics;
    THtmlView *hvPage;

protected:
    // Escape closes the window, from whichever of its controls.
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void LoadTopics();
    void LayoutControls();
    void PageChange(TObject *Sender);
    void lbTopicsClick(TObject *Sender);
    void ExternalLink(const AnsiString &Url);

    std::vector<AnsiString> FTopics;
};

// The help window once a help page was asked for; it belongs to the
// program's main window.
extern TfrmHelp *frmHelp;
