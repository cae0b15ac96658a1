#pragma once
// A list view in report style: columns with captions and widths, and
// items of a caption and sub-items. StringWidth measures a text in the
// view's font. A bad index raises EListError.
#include "platform/vcl/TStdControl.h"

#include <vector>

class TListItem
{
public:
    AnsiString Caption;
    std::vector<AnsiString> SubItems;
};

class TListView : public TStdControl
{
public:
    explicit TListView(TComponent *AOwner);
    ~TListView() override;

    void AddColumn(const AnsiString &Caption, int32_t Width);
    int32_t ColumnCount() const { return static_cast<int32_t>(FColumns.size()); }

    // Adds an item and returns it; call ItemChanged after changing it.
    TListItem *AddItem();
    void ItemChanged(int32_t Index);
    int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
    TListItem *Item(int32_t Index) const;
    void Clear();
    // Changes many items without showing each change.
    void BeginUpdate();
    void EndUpdate();

    // The width of the text in pixels, in the view's font.
    int32_t StringWidth(const AnsiString &Text) const;

    int32_t ColumnWidth(int32_t Index) const;
    void SetColumnWidth(int32_t Index, int32_t Width);
    // The selected item, -1 when none; setting -1 selects none. A change
    // of the selection runs OnSelectItem.
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t Value);
    void SetFocusedItem(int32_t Value);
    // Whether the selection stays visible when the view loses the focus.
    void SetHideSelection(bool Value);

    TNotifyEvent OnSelectItem;

private:
    void Show(int32_t Index);
    std::vector<AnsiString> FColumns;
    std::vector<TListItem *> FItems;
    int32_t FUpdating = 0;
};
