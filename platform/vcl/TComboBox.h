#pragma once
// A combo box: a list of items that drops down under an edit field
// (csDropDown, where any text may be typed) or under a fixed field that
// only shows the chosen item (csDropDownList). Setting ItemIndex or Text in
// code runs no event; the user choosing an item runs OnClick and then
// OnChange, and the user typing runs OnChange.
#include "platform/vcl/TStdControl.h"
#include "platform/vcl/TStrings.h"

#include <memory>
#include <vector>

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox;

// The items of a combo box, kept in the box itself.
class TComboBoxStrings : public TStrings
{
public:
    explicit TComboBoxStrings(TComboBox *ACombo) : FCombo(ACombo) {}

    int32_t Count() const override;
    AnsiString Get(int32_t Index) const override;
    void Put(int32_t Index, const AnsiString &S) override;
    TObject *GetObject(int32_t Index) const override;
    void PutObject(int32_t Index, TObject *Obj) override;
    void Insert(int32_t Index, const AnsiString &S) override;
    void Delete(int32_t Index) override;
    void Clear() override;

private:
    TComboBox *FCombo;
    std::vector<TObject *> FObjects;
};

class TComboBox : public TStdControl
{
public:
    // A box made in the style it keeps is made once: an editable box that
    // becomes a list would make and drop its edit field.
    explicit TComboBox(TComponent *AOwner, TComboBoxStyle AStyle = csDropDown);
    ~TComboBox() override;

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);

    TStrings *Items() const { return FItems.get(); }

    // -1 when no item is chosen.
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t Value);

    // How many items the dropped-down list shows before it scrolls.
    void SetDropDownCount(int32_t Value);

    TNotifyEvent OnChange;

protected:
    AnsiString GetText() const override;
    void TextChanged() override;
    virtual void Change();

private:
    friend class TComboBoxStrings;
    // Runs a change of the Qt list without its signals, keeping the chosen
    // item (and the typed text) the change should not touch.
    template <class F> void Quietly(F &&Change);
    void UserChose(int Index);

    std::unique_ptr<TComboBoxStrings> FItems;
    TComboBoxStyle FStyle = csDropDown;
    bool FQuiet = false;
};
