#pragma once
// One entry of a menu: a caption ("-" is a separator line), check mark,
// enabling, visibility, the click event, and the entries of its submenu.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TComponent.h"

#include <vector>

class TMenuItem : public TComponent
{
public:
    explicit TMenuItem(TComponent *AOwner);
    ~TMenuItem() override;

    AnsiString Caption() const { return FCaption; }
    void SetCaption(const AnsiString &Value) { FCaption = Value; }
    bool IsLine() const { return FCaption == "-"; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    int32_t Tag = 0;

    // The submenu's entries, which this item owns once added.
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem *Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    TMenuItem *Parent() const { return FParent; }
    void Add(TMenuItem *Item);
    void Insert(int Index, TMenuItem *Item);
    // Takes the entry out without freeing it.
    void Remove(TMenuItem *Item);
    void Delete(int Index);
    void Clear();
    int IndexOf(const TMenuItem *Item) const;

    virtual void Click();
    TNotifyEvent OnClick;

private:
    AnsiString FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    TMenuItem *FParent = nullptr;
    std::vector<TMenuItem *> FItems;
};
