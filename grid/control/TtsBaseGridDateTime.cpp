// The grid's registration with the date-time definition it names.
#include "grid/control/TtsBaseGrid.h"

#include "grid/support/TSDateTimeDef.h"

#include <algorithm>
#include <vector>

// The grid's link: it hears that a definition goes, and unregisters from
// every definition it still counts on when the grid goes first.
class TtsGridDateTimeLink : public TtsDateTimeLink
{
public:
    explicit TtsGridDateTimeLink(TtsBaseGrid *AGrid) : Grid(AGrid) {}
    ~TtsGridDateTimeLink() override
    {
        for (TtsDateTimeDefComponent *Def : Registered)
            Def->RemoveLink(this, true);
    }
    void Register(TtsDateTimeDefComponent *Def)
    {
        Add(Def);
        Registered.push_back(Def);
    }
    void Unregister(TtsDateTimeDefComponent *Def)
    {
        auto It = std::find(Registered.begin(), Registered.end(), Def);
        if (It == Registered.end())
            return;
        Registered.erase(It);
        Remove(Def);
    }
    void DateTimeDefDeleted(TtsDateTimeDefComponent *Def) override
    {
        Registered.erase(std::remove(Registered.begin(), Registered.end(), Def), Registered.end());
        Def->RemoveLink(this, true);
        Grid->DateTimeDefDeleted(Def);
    }

    TtsBaseGrid *Grid;
    // One entry per reference the grid holds.
    std::vector<TtsDateTimeDefComponent *> Registered;
};

void TtsDateTimeLinkDeleter::operator()(TtsGridDateTimeLink *Link) const { delete Link; }

void TtsBaseGrid::SetDateTimeDef(TComponent *Value)
{
    if (Value == FDateTimeDef)
        return;
    if (!FDateTimeLink)
        FDateTimeLink.reset(new TtsGridDateTimeLink(this));
    if (auto Old = dynamic_cast<TtsDateTimeDefComponent *>(FDateTimeDef))
        FDateTimeLink->Unregister(Old);
    FDateTimeDef = Value;
    if (auto New = dynamic_cast<TtsDateTimeDefComponent *>(Value))
        FDateTimeLink->Register(New);
}

void TtsBaseGrid::DateTimeDefDeleted(TComponent *Definition)
{
    if (FDateTimeDef == Definition)
        FDateTimeDef = nullptr;
    for (int32_t DataCol = 1; DataCol <= Cols(); ++DataCol) {
        TtsCol *Col = GridCols()->Col(DataCol);
        if (Col && Col->DateTimeDef() == Definition)
            Col->ClearDateTimeDef();
    }
    RemoveRowDateTimeDef(Definition);
    RemoveCellDateTimeDef(Definition);
    CheckResetDateTimeInit(Definition);
}

void TtsBaseGrid::AddDateTime(TComponent *Def)
{
    auto *Component = dynamic_cast<TtsDateTimeDefComponent *>(Def);
    if (!Component)
        return;
    if (!FDateTimeLink)
        FDateTimeLink.reset(new TtsGridDateTimeLink(this));
    FDateTimeLink->Register(Component);
}

void TtsBaseGrid::RemoveDateTime(TComponent *Def)
{
    auto *Component = dynamic_cast<TtsDateTimeDefComponent *>(Def);
    if (Component && FDateTimeLink)
        FDateTimeLink->Unregister(Component);
}
