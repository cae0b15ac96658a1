/*
 * The panels' widths and texts live in FPanels, and the labels on screen are only a picture of
 * them. Each setter stores its value and calls ShowPanels, which throws the old labels away and
 * builds new ones. No pointer to a label may therefore be kept across a change.
 */
#include "platform/vcl/TStatusBar.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QHBoxLayout>
#include <QLabel>

TStatusBar::TStatusBar(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *Strip = new QWidget;
    auto *Layout = new QHBoxLayout(Strip);
    Layout->setContentsMargins(2, 1, 2, 1);
    Layout->setSpacing(2);
    TStdControlInner::Embed(this, Strip);
    SetTabStop(false);
    SetBounds(0, 0, 200, 19);
}

void TStatusBar::Check(int32_t Index) const
{
    if (Index < 0 || Index >= PanelCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

int32_t TStatusBar::AddPanel(int32_t Width)
{
    FPanels.push_back({Width, AnsiString()});
    ShowPanels();
    return PanelCount() - 1;
}

AnsiString TStatusBar::PanelText(int32_t Index) const
{
    Check(Index);
    return FPanels[static_cast<size_t>(Index)].Text;
}

void TStatusBar::SetPanelText(int32_t Index, const AnsiString &Value)
{
    Check(Index);
    FPanels[static_cast<size_t>(Index)].Text = Value;
    ShowPanels();
}

void TStatusBar::SetPanelWidth(int32_t Index, int32_t Value)
{
    Check(Index);
    FPanels[static_cast<size_t>(Index)].Width = Value;
    ShowPanels();
}

void TStatusBar::SetSimplePanel(bool Value)
{
    FSimplePanel = Value;
    ShowPanels();
}

void TStatusBar::SetSimpleText(const AnsiString &Value)
{
    FSimpleText = Value;
    ShowPanels();
}

void TStatusBar::ShowPanels()
{
    QWidget *Strip = Inner()->Widget();
    QLayout *Layout = Strip->layout();
    // takeAt hands over the layout item only; the label still belongs to the strip and has to be
    // deleted too. An empty layout gives null, which ends the loop.
    while (QLayoutItem *Item = Layout->takeAt(0)) {
        delete Item->widget();
        delete Item;
    }
    auto AddLabel = [&](const AnsiString &Text, int32_t Width) {
        auto *L = new QLabel(QString::fromUtf8(Text.c_str()));
        L->setFrameShape(QFrame::Panel);
        L->setFrameShadow(QFrame::Sunken);
        // A negative width means no fixed width, so the label can take the room that is left.
        if (Width >= 0)
            L->setFixedWidth(Width);
        Layout->addWidget(L);
    };
    if (FSimplePanel) {
        AddLabel(FSimpleText, -1);
        return;
    }
    // With widths 50, 80 and 100 the third panel gets -1 and its 100 is ignored. The 100 stays
    // stored and counts once a fourth panel follows.
    for (size_t I = 0; I < FPanels.size(); ++I)
        AddLabel(FPanels[I].Text, I + 1 == FPanels.size() ? -1 : FPanels[I].Width);
}
