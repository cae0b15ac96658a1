#pragma once
// A reader of linked HTML pages lying in files: it shows one page, follows
// a link to another page file in the view itself, and keeps the pages seen
// so that the reader can go back and forward. A link to anything but a
// page file (the web, mail) is handed to OnExternalLink.
#include "platform/vcl/TStdControl.h"

#include <functional>
#include <vector>

class THtmlView : public TStdControl
{
public:
    explicit THtmlView(TComponent *AOwner);

    // Shows the page of a file, as the next page seen; false, with nothing
    // changed, when the file cannot be read.
    bool ShowPage(const AnsiString &Path);
    // The file of the page shown; empty before the first.
    AnsiString Page() const;
    // The links of the page shown, as its anchors give them.
    std::vector<AnsiString> Links() const;
    // What a click on a link does: Href is read from the page shown.
    void FollowLink(const AnsiString &Href);

    bool CanGoBack() const;
    bool CanGoForward() const;
    void Back();
    void Forward();

    // Another page shows (a link followed, back, forward, ShowPage).
    TNotifyEvent OnPageChange;
    // A link that is not a page file: its whole address.
    std::function<void(const AnsiString &Url)> OnExternalLink;

protected:
    AnsiString GetText() const override;
};
