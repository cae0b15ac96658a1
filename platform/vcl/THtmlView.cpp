/*
 * Embeds a Qt text browser to show local pages, with the choice of what a link does taken over by
 * the control. A clicked link goes to FollowLink, which scrolls the page, opens another file or
 * hands the address to OnExternalLink. The browser itself holds the page and the history, so the
 * other methods ask it instead of keeping a copy.
 */
#include "platform/vcl/THtmlView.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

namespace {

QTextBrowser *Browser(const THtmlView *View) { return View->Inner()->As<QTextBrowser>(); }

} // namespace

THtmlView::THtmlView(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *B = new QTextBrowser;
    // Every link comes here first: pages in the view, the rest outside.
    B->setOpenLinks(false);
    B->setOpenExternalLinks(false);
    TStdControlInner::Embed(this, B);
    SetBounds(0, 0, 400, 300);
    QObject::connect(B, &QTextBrowser::anchorClicked, B,
                     [this](const QUrl &Link) { FollowLink(Link.toString().toStdString()); });
    // Once the page and the pages seen are both up to date (the source
    // changes before the history does).
    QObject::connect(B, &QTextBrowser::historyChanged, B, [this] {
        if (OnPageChange)
            OnPageChange(this);
    });
}

bool THtmlView::ShowPage(const AnsiString &Path)
{
    const QFileInfo File(QString::fromStdString(Path));
    if (!File.isFile() || !File.isReadable())
        return false;
    // The absolute path becomes the base from which FollowLink resolves relative links.
    Browser(this)->setSource(QUrl::fromLocalFile(File.absoluteFilePath()));
    return true;
}

AnsiString THtmlView::Page() const { return Browser(this)->source().toLocalFile().toStdString(); }

std::vector<AnsiString> THtmlView::Links() const
{
    std::vector<AnsiString> Found;
    const QTextDocument *Document = Browser(this)->document();
    for (QTextBlock Block = Document->begin(); Block.isValid(); Block = Block.next()) {
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QString Href = It.fragment().charFormat().anchorHref();
            // Text of mixed format inside one anchor comes as several fragments with the same
            // address, so a repeat of the last one is dropped: a, a, b, a gives a, b, a.
            if (!Href.isEmpty() && (Found.empty() || Found.back() != Href.toStdString()))
                Found.push_back(Href.toStdString());
        }
    }
    return Found;
}

void THtmlView::FollowLink(const AnsiString &Href)
{
    QTextBrowser *B = Browser(this);
    const QUrl Target = B->source().resolved(QUrl(QString::fromStdString(Href)));
    if (Target.isLocalFile()) {
        QUrl Page = Target;
        Page.setFragment(QString());
        QUrl Shown = B->source();
        Shown.setFragment(QString());
        // An anchor on the page already shown only scrolls, without a new step in the history or a
        // call of OnPageChange.
        if (Page == Shown && Target.hasFragment()) {
            B->scrollToAnchor(Target.fragment());
            return;
        }
        // A local address with no file behind it falls through to OnExternalLink.
        if (QFileInfo(Target.toLocalFile()).isFile()) {
            B->setSource(Target);
            return;
        }
    }
    if (OnExternalLink)
        OnExternalLink(Target.toString().toStdString());
}

bool THtmlView::CanGoBack() const { return Browser(this)->isBackwardAvailable(); }

bool THtmlView::CanGoForward() const { return Browser(this)->isForwardAvailable(); }

void THtmlView::Back() { Browser(this)->backward(); }

void THtmlView::Forward() { Browser(this)->forward(); }

AnsiString THtmlView::GetText() const { return Browser(this)->toPlainText().toStdString(); }
