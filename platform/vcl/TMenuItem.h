#pragma once
// One entry of a menu: a caption ("-" is a separator line), check mark,
// enabling, visibility, a shortcut key, the click event, and the entries of
// its submenu. An entry linked to an action shows the action's caption,
// state and shortcut, and runs the action when clicked.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TComponent.h"

#include <cstdint>
#include <vector>

class TAction;

class TMenuItem : public TComponent
{
public:
    explicit TMenuItem(TComponent *AOwner);
    ~TMenuItem() override;

    AnsiString Caption() const;
    void SetCaption(const AnsiString &Value) { FCaption = Value; }
    bool IsLine() const { return FCaption == "-"; }
    bool Checked() const;
    void SetChecked(bool Value) { FChecked = Value; }
    bool Enabled() const;
    void SetEnabled(bool Value) { FEnabled = Value; }
    // Key and shift bits as TShortCut stores them (TAction.h); 0 for none.
    uint16_t ShortCut() const;
    void SetShortCut(uint16_t Value) { FShortCut = Value; }
    int32_t ImageIndex() const;
    void SetImageIndex(int32_t Value) { FImageIndex = Value; }
    TAction *Action() const { return FAction; }
    void SetAction(TAction *Value);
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

    // The enabled, visible entry below this one whose shortcut it is, or
    // null.
    TMenuItem *FindShortCut(uint16_t ShortCutKey);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    AnsiString FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    uint16_t FShortCut = 0;
    int32_t FImageIndex = -1;
    TAction *FAction = nullptr;
    TMenuItem *FParent = nullptr;
    std::vector<TMenuItem *> FItems;
};
