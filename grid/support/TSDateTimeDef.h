#pragma once
// What the grid knows of a date-time picker: a definition component placed
// on a form, its settings, and the links through which grids hear that a
// definition they name is going. The program links no picker of its own;
// every operation a picker must supply raises EAbstractError here.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TObject.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <vector>

class TFont;
class TWinControl;
class TtsDateTimeDefComponent;

enum TtsDateTimeDisplay : uint8_t { dtDate, dtTime, dtDateTime };
enum TtsFirstDayOfWeek : uint8_t { dowSunday, dowMonday };
enum TtsShowDayNames : uint8_t { sdnNone, sdnFirstLetter, sdnShortDayNames };

// A picker's settings. All but DateTime and PopupForm are published.
class TtsDateTimeProps : public TPersistent
{
public:
    explicit TtsDateTimeProps(TtsDateTimeDefComponent *AOwner) : FOwner(AOwner) {}
    TtsDateTimeDefComponent *Owner() const { return FOwner; }
    const TPropTable *PublishedProps() const override;

    virtual TColor GetColor() const;
    virtual void SetColor(TColor Value);
    virtual int32_t GetCalendarRows() const;
    virtual void SetCalendarRows(int32_t Value);
    virtual TtsDateTimeDisplay GetDateTimeDisplay() const;
    virtual void SetDateTimeDisplay(TtsDateTimeDisplay Value);
    virtual TColor GetDayNameFontColor() const;
    virtual void SetDayNameFontColor(TColor Value);
    virtual TColor GetDisabledFontColor() const;
    virtual void SetDisabledFontColor(TColor Value);
    virtual TtsFirstDayOfWeek GetFirstDayOfWeek() const;
    virtual void SetFirstDayOfWeek(TtsFirstDayOfWeek Value);
    virtual TFont *GetFont() const;
    virtual void SetFont(const TFont *Value);
    virtual bool GetParentFont() const;
    virtual void SetParentFont(bool Value);
    virtual TColor GetLineColor() const;
    virtual void SetLineColor(TColor Value);
    virtual TDateTime GetMaxDate() const;
    virtual void SetMaxDate(TDateTime Value);
    virtual TDateTime GetMinDate() const;
    virtual void SetMinDate(TDateTime Value);
    virtual TColor GetMonthColor() const;
    virtual void SetMonthColor(TColor Value);
    virtual TColor GetMonthFontColor() const;
    virtual void SetMonthFontColor(TColor Value);
    virtual AnsiString GetOkCaption() const;
    virtual void SetOkCaption(const AnsiString &Value);
    virtual AnsiString GetCancelCaption() const;
    virtual void SetCancelCaption(const AnsiString &Value);
    virtual AnsiString GetCaption() const;
    virtual void SetCaption(const AnsiString &Value);
    virtual bool GetSelectSaturday() const;
    virtual void SetSelectSaturday(bool Value);
    virtual bool GetSelectSunday() const;
    virtual void SetSelectSunday(bool Value);
    virtual TtsShowDayNames GetShowDayNames() const;
    virtual void SetShowDayNames(TtsShowDayNames Value);
    virtual bool GetShowSeconds() const;
    virtual void SetShowSeconds(bool Value);
    virtual bool GetShowToday() const;
    virtual void SetShowToday(bool Value);
    virtual bool GetShowWeekNumbers() const;
    virtual void SetShowWeekNumbers(bool Value);
    virtual bool GetShowSingleMonth() const;
    virtual void SetShowSingleMonth(bool Value);
    virtual TColor GetWeekFontColor() const;
    virtual void SetWeekFontColor(TColor Value);
    // The picked value, unassigned when none.
    virtual Variant GetDateTime() const;
    virtual void SetDateTime(const Variant &Value);
    // The picker runs in a modal pop-up window rather than a drop-down.
    virtual bool GetPopupForm() const;
    virtual void SetPopupForm(bool Value);

private:
    TtsDateTimeDefComponent *FOwner;
};

// How a grid registers with a definition, to hear of its destruction.
class TtsDateTimeLink : public TPersistent
{
public:
    virtual void DateTimeDefDeleted(TtsDateTimeDefComponent *) {}
    void Add(TtsDateTimeDefComponent *Component);
    void Remove(TtsDateTimeDefComponent *Component);
};

class TtsDateTimeDefComponent : public TComponent
{
public:
    explicit TtsDateTimeDefComponent(TComponent *AOwner) : TComponent(AOwner) {}
    ~TtsDateTimeDefComponent() override;

    // The class reference the grid makes its private picker from: a new
    // picker of this object's own class.
    virtual TtsDateTimeDefComponent *NewInstance(TComponent *AOwner) const;
    virtual TWinControl *GetControl();
    virtual void SetSelect(const TNotifyEvent &Value);
    virtual TNotifyEvent GetSelect() const;
    virtual void SetCancel(const TNotifyEvent &Value);
    virtual TNotifyEvent GetCancel() const;
    virtual void SetDateTime(const Variant &Value);
    virtual Variant GetDateTime() const;
    virtual void SetDateTimeDisplay(TtsDateTimeDisplay Value);
    virtual TtsDateTimeDisplay GetDateTimeDisplay() const;
    virtual void SetPopupForm(bool Value);
    virtual bool GetPopupForm() const;
    virtual void SetDateTimeProps(TtsDateTimeProps *Value);
    virtual TtsDateTimeProps *GetDateTimeProps() const;
    virtual void InitializeDisplay();
    virtual void InitializeFocus();

    // A listed link counts once more; else it is listed with count 1.
    void AddLink(TtsDateTimeLink *Link);
    // One count less; the entry goes at 0 or with All.
    void RemoveLink(TtsDateTimeLink *Link, bool All);
    // Tells every listed link that this definition goes.
    void NotifyLinks();
    // The registration count of a link, 0 when not listed.
    int32_t LinkCount(const TtsDateTimeLink *Link) const;
    int32_t LinkEntries() const { return static_cast<int32_t>(FLinks.size()); }

private:
    std::vector<TtsDateTimeLink *> FLinks;
    std::vector<int32_t> FCounts;
};
