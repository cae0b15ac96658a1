/*
 * The setters store a value and call ShowState, which brings the whole QToolButton up to date.
 * While an action is linked, it supplies the hint, the picture index and the enabling, and its
 * change callback runs ShowState as well. Qt's click signal arrives in Click, which runs the
 * action or else the base's click.
 */
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/private/QtBridge.h"

#include "platform/vcl/TAction.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QBitmap>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

TSpeedButton::TSpeedButton(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *B = new QToolButton;
    B->setAutoRaise(true);
    B->setFocusPolicy(Qt::NoFocus);
    B->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TStdControlInner::Embed(this, B);
    QObject::connect(B, &QToolButton::clicked, [this] { Click(); });
    // The base constructor turns the tab stop on; this button goes without.
    SetTabStop(false);
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

// The button's own FHint is kept while an action is linked and counts again once the link is
// cleared.
AnsiString TSpeedButton::Hint() const { return FAction ? FAction->Hint() : FHint; }

void TSpeedButton::SetHint(const AnsiString &Value)
{
    FHint = Value;
    ShowState();
}

void TSpeedButton::SetImages(TImageList *Value)
{
    FImages = Value;
    ShowState();
}

int32_t TSpeedButton::ImageIndex() const { return FAction ? FAction->ImageIndex() : FImageIndex; }

void TSpeedButton::SetImageIndex(int32_t Value)
{
    FImageIndex = Value;
    ShowState();
}

void TSpeedButton::SetAction(TAction *Value)
{
    // The callback given to an action holds this button, so the old action must drop it before the
    // link changes.
    if (FAction)
        FAction->RemoveClient(this);
    FAction = Value;
    if (FAction)
        FAction->AddClient(this, [this] { ShowState(); });
    ShowState();
}

void TSpeedButton::Click()
{
    if (!Enabled())
        return;
    if (FAction) {
        FAction->Execute();
        return;
    }
    TStdControl::Click();
}

void TSpeedButton::TextChanged() { ShowState(); }

void TSpeedButton::CMEnabledChanged(TMessage &Message)
{
    TStdControl::CMEnabledChanged(Message);
    ShowState();
}

void TSpeedButton::Notification(TComponent *AComponent, TOperation Operation)
{
    TStdControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The component is going away, so the pointer is cleared before ShowState or Click could use
    // it again.
    if (AComponent == FAction)
        FAction = nullptr;
    if (AComponent == FImages)
        FImages = nullptr;
}

void TSpeedButton::ShowState()
{
    auto *B = Inner()->As<QToolButton>();
    // Setting only on a difference ends the round trip: CMEnabledChanged calls ShowState again,
    // and by then both sides agree.
    if (FAction && Enabled() != FAction->Enabled())
        SetEnabled(FAction->Enabled());
    B->setToolTip(QString::fromUtf8(Hint().c_str()));
    const TBitmap *Picture = FImages ? FImages->Image(ImageIndex()) : nullptr;
    if (Picture) {
        // White stands for the picture's background.
        QPixmap Pixels = QPixmap::fromImage(QtBridge::Image(*Picture));
        // The mask goes by colour alone, so white pixels inside the drawing turn transparent too.
        Pixels.setMask(Pixels.createMaskFromColor(Qt::white));
        B->setIcon(QIcon(Pixels));
        B->setIconSize(QSize(FImages->Width(), FImages->Height()));
        B->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        B->setIcon(QIcon());
        B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    B->setText(QString::fromUtf8(FText.c_str()));
}
