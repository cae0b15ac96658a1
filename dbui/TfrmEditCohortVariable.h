#pragma once
// The editor of one cohort variable of a user-defined database: its name
// and its values, each a numeric code with a label, in the order the user
// gives them; values can be copied from another database's variable. The
// small dialog "Enter New Format" asks for one value and its label.
#include "kq/core/KqIniSection.h"
#include "platform/vcl/TForm.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DataWindowHost;
class TButton;
class TEdit;
class TGroupBox;
class TLabel;
class TListView;
class TUpDown;
class TfrmImportDb;

class TdlgFormatEntry : public TForm
{
public:
    explicit TdlgFormatEntry(TComponent *AOwner);
    // Shows the dialog with the two texts; the modal result.
    int32_t Ask(const AnsiString &Value, const AnsiString &Label);

    TLabel *lblValue, *lblLabel;
    TEdit *edtValue, *edtLabel;
    TButton *btnOK, *btnCancel;

private:
    void btnOKClick();
};

class TfrmEditCohortVariable : public TForm
{
public:
    TfrmEditCohortVariable(TComponent *AOwner, DataWindowHost *Host, TfrmImportDb *Import);
    ~TfrmEditCohortVariable() override;

    // Prepares a showing: the variable's section (null for a new one), the
    // names of all cohort variables of the definition and this one's
    // position among them (-1 when new).
    void Init(const KqIniSection *Section, const std::vector<AnsiString> &Names, int16_t Index);
    // After OK: the value labels under the variable's section name.
    const KqIniSection &GetSection() const { return FSection; }
    AnsiString GetVariableName() const;
    bool Changed() const { return FChanged; }
    // "[Format=D1_Sex]" gives "Sex".
    static AnsiString GetVarNameFromVarSectionName(const AnsiString &SectionName);

    TLabel *lblVariableName;
    TEdit *edtVariableName;
    TGroupBox *gbxValues;
    TListView *lvCovarFormats;
    TButton *btnFormatAdd, *btnFormatEdit, *btnFormatDelete, *btnFormatImport;
    TUpDown *udFormat;
    TButton *btnOK, *btnCancel, *btnHelp;
    TdlgFormatEntry *dlgFormatEntry;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void FormShow();
    void FillValueListView();
    // Selects the item (none when there is none at Index) and gives the
    // list the focus.
    void SelectItem(int32_t Index);
    void lvCovarFormatsChange();
    void btnFormatAddClick();
    void btnFormatEditClick();
    void btnFormatDeleteClick();
    void udFormatClick(bool Up);
    void btnFormatImportClick();
    void btnOKClick();
    // The line of a value, -1 when none.
    int32_t Find(const std::string &Value) const;

    DataWindowHost *FHost;
    TfrmImportDb *FImport;
    // The values in display order: code and label.
    std::vector<std::pair<std::string, std::string>> FLines;
    KqIniSection FSection;
    std::vector<AnsiString> FNames;
    int16_t FIndex = -1;
    bool FChanged = false;
};
