/*
 * Fills a list with cohort variables whose values start blank, tells whether each has got one, and
 * hands a list box's lines and picks to the database manager.
 */
#include "dbui/ListHelpers.h"

#include "database/DbMgr.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"

void FillVariableList(DbMgr &Manager, TListView *View, TLMDatabase *Database)
{
    View->BeginUpdate();
    View->Clear();
    for (const KqString &Caption : Manager.GetCoVarCaptions(Database)) {
        TListItem *Item = View->AddItem();
        Item->Caption = Caption.GetCString();
        // EveryVariableHasValue tests this one sub-item, so a new list with items fails it until
        // values are filled in.
        Item->SubItems.assign(1, AnsiString());
        View->ItemChanged(View->ItemCount() - 1);
    }
    View->EndUpdate();
}

bool EveryVariableHasValue(TListView *View)
{
    for (int32_t I = 0; I < View->ItemCount(); ++I) {
        const TListItem *Item = View->Item(I);
        if (Item->SubItems.empty() || Item->SubItems[0].empty())
            return false;
    }
    return true;
}

KqString StoreSelectedValues(DbMgr &Manager, TListBox *Box, int16_t Variable)
{
    // Both lists get an entry for every line, picked or not, so that one index means the same line
    // in each.
    KqVector<KqString> Texts;
    KqVector<bool> Picked;
    for (int32_t I = 0; I < Box->Count(); ++I) {
        Texts.push_back(KqString(Box->Item(I).c_str()));
        Picked.push_back(Box->Selected(I));
    }
    return Manager.GetSelectedCovarString(Texts, Picked, Variable);
}
