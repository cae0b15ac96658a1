// What a drop-down remembers of the settings it was given, so that opening
// it again on the same cell gives them again only when they changed: the
// settings object it took last (a column's, row's or cell's own; none
// while it holds the grid's) and whether it is set up for the cell it
// opens on.
#pragma once

template <class Settings> class TtsAppliedSettings
{
public:
    Settings *LastUsed() const { return FLastUsed; }
    void SetLastUsed(Settings *Value) { FLastUsed = Value; }
    bool IsLastUsed(const Settings *Value) const { return Value && Value == FLastUsed; }
    // Settings that change or go are no longer the ones taken.
    void ForgetLastUsed(const Settings *Value)
    {
        if (IsLastUsed(Value))
            FLastUsed = nullptr;
    }
    // Set up for the cell it opens on; set up again when not.
    bool InitDone() const { return FInitDone; }
    void SetInitDone(bool Value) { FInitDone = Value; }
    // Nothing taken is known any more: the next opening sets it up anew.
    void Forget()
    {
        FInitDone = false;
        FLastUsed = nullptr;
    }

private:
    Settings *FLastUsed = nullptr;
    bool FInitDone = false;
};
