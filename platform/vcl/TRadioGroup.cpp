/*
 * Shows one Qt radio button per item and keeps FItemIndex equal to the checked one. A button's id
 * in the QButtonGroup is its item's index. A user's choice and SetItemIndex both end in the
 * idToggled handler, which stores the index, moves the Tab stop and calls Click.
 */
#include "platform/vcl/TRadioGroup.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/private/FocusTrack.h"
#include "platform/vcl/private/RadioGroupKeys.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The items' buttons, in the items' order.
RadioButtons ItemButtons(const QButtonGroup *Buttons)
{
    const QList<QAbstractButton *> All = Buttons->buttons();
    return RadioButtons(All.begin(), All.end());
}

} // namespace

TRadioGroup::TRadioGroup(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *G = new QGroupBox;
    auto *L = new QVBoxLayout(G);
    L->setContentsMargins(8, 4, 8, 4);
    auto *Buttons = new QButtonGroup(G);
    // AddItem, SetItemIndex and SetFocus find the group by this name.
    Buttons->setObjectName("buttons");
    QObject::connect(Buttons, &QButtonGroup::idToggled, [this, Buttons](int Id, bool On) {
        // A change of choice also reports the old button going off; skipping that gives one Click
        // per change.
        if (!On)
            return;
        FItemIndex = Id;
        SetRadioTabStop(ItemButtons(Buttons));
        Click();
    });
    TStdControlInner::Embed(this, G);
    SetBounds(0, 0, 185, 105);
}

void TRadioGroup::TextChanged()
{
    Inner()->As<QGroupBox>()->setTitle(QString::fromStdString(FText));
}

void TRadioGroup::AddItem(const AnsiString &Caption)
{
    auto *G = Inner()->As<QGroupBox>();
    auto *B = new QRadioButton(QString::fromStdString(Caption));
    G->layout()->addWidget(B);
    auto *Buttons = G->findChild<QButtonGroup *>("buttons");
    // The id is the count before the caption is stored, so the first item gets 0.
    Buttons->addButton(B, static_cast<int>(FItems.size()));
    B->installEventFilter(
        new RadioArrowKeys(B, [Buttons](QAbstractButton *) { return ItemButtons(Buttons); }));
    FItems.push_back(Caption);
    SetRadioTabStop(ItemButtons(Buttons));
}

void TRadioGroup::SetItemIndex(int32_t Value)
{
    if (Value == FItemIndex)
        return;
    auto *Buttons = Inner()->As<QGroupBox>()->findChild<QButtonGroup *>("buttons");
    if (Value < 0 || Value >= ItemCount()) {
        // No item chosen.
        Buttons->setExclusive(false);
        if (QAbstractButton *B = Buttons->button(FItemIndex))
            B->setChecked(false);
        Buttons->setExclusive(true);
        FItemIndex = -1;
        SetRadioTabStop(ItemButtons(Buttons));
        return;
    }
    // The handler updates FItemIndex during this call.
    Buttons->button(Value)->setChecked(true);
}

void TRadioGroup::SetFocus()
{
    auto *Buttons = Inner()->As<QGroupBox>()->findChild<QButtonGroup *>("buttons");
    // With no choice the first item takes the focus; an empty group has no button and is left
    // alone.
    QAbstractButton *B = Buttons->button(FItemIndex >= 0 ? FItemIndex : 0);
    if (!B)
        return;
    ActivateWindowOf(B);
    B->setFocus(Qt::OtherFocusReason);
}
