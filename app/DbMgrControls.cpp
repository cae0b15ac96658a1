// The database manager's operations on the main window's controls, which
// the manager declares and the shell defines over the list forms the
// manager itself works on.
#include "app/CovariateControls.h"
#include "database/DbMgr.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"

void DbMgr::FillCoVarLV(TListView *View, TLMDatabase *Database)
{
    std::vector<AnsiString> Names;
    for (const KqString &Caption : GetCoVarCaptions(Database))
        Names.emplace_back(Caption.GetCString());
    ::FillCoVarLV(View, Names);
}

KqString DbMgr::GetSelectedCovarString(TListBox *Box, int16_t Variable)
{
    KqVector<KqString> Texts;
    KqVector<bool> Picked;
    for (int32_t I = 0; I < Box->Count(); ++I) {
        Texts.push_back(KqString(Box->Item(I).c_str()));
        Picked.push_back(Box->Selected(I));
    }
    return GetSelectedCovarString(Texts, Picked, Variable);
}
