#pragma once
// The cohort-variable list and value list of the data windows, over the
// database manager's lists of texts.
#include "kq/core/KqString.h"

#include <cstdint>

class DbMgr;
class TLMDatabase;
class TListBox;
class TListView;

// One item per cohort variable of the database, its value column empty.
void FillVariableList(DbMgr &Manager, TListView *View, TLMDatabase *Database);
// True when every item has a value (and for no items).
bool EveryVariableHasValue(TListView *View);
// Stores the list box's selected lines as the variable's selection bits and
// gives the selected texts joined by ", ".
KqString StoreSelectedValues(DbMgr &Manager, TListBox *Box, int16_t Variable);
