/*
 * Stands in for a real picker by keeping whatever the grid sets, such as handlers, value and popup
 * flag, in plain members and handing it back unchanged. A new instance begins with default
 * settings, and display and caption reach it only through Assign. Pick plays the user's part and
 * needs a select handler set beforehand, since it calls the handler without checking for one.
 */
#pragma once
// A date-time picker for the grid tests whose control is a plain panel: a
// test "picks" by setting its value and calling the select handler the grid
// gave it. PickersMade counts the instances the grid made of it.
#include "grid/support/TSDateTimeDef.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TPanel.h"

// One counter for the whole test program, which nothing here sets back; a test has to reset it or
// compare with an earlier reading.
inline int PickersMade = 0;

class TestProps : public TtsDateTimeProps
{
public:
    using TtsDateTimeProps::TtsDateTimeProps;
    TtsDateTimeDisplay GetDateTimeDisplay() const override { return Display; }
    AnsiString GetCaption() const override { return Caption; }
    TtsDateTimeDisplay Display = dtDate;
    AnsiString Caption = "Pick a date";
};

class TestPicker : public TtsDateTimeDefComponent
{
public:
    explicit TestPicker(TComponent *AOwner) : TtsDateTimeDefComponent(AOwner), Props(this)
    {
        Panel.SetBounds(0, 0, 120, 90);
    }
    TtsDateTimeDefComponent *NewInstance(TComponent *AOwner) const override
    {
        // Counted here and not in the constructor, so a picker that a test builds itself is left
        // out.
        ++PickersMade;
        return new TestPicker(AOwner);
    }
    TWinControl *GetControl() override { return &Panel; }
    void SetSelect(const TNotifyEvent &Value) override { Select = Value; }
    TNotifyEvent GetSelect() const override { return Select; }
    void SetCancel(const TNotifyEvent &Value) override { Cancel = Value; }
    TNotifyEvent GetCancel() const override { return Cancel; }
    void SetDateTime(const Variant &Value) override { Value_ = Value; }
    Variant GetDateTime() const override { return Value_; }
    void SetPopupForm(bool Value) override { Popup = Value; }
    bool GetPopupForm() const override { return Popup; }
    // The method is const but has to return a pointer to changeable properties, hence the cast.
    TtsDateTimeProps *GetDateTimeProps() const override { return const_cast<TestProps *>(&Props); }
    void InitializeDisplay() override {}
    void InitializeFocus() override {}
    void Assign(const TPersistent *Source) override
    {
        // A source of another type is passed over silently. Value, handlers and popup flag are not
        // copied.
        if (const auto *Other = dynamic_cast<const TestPicker *>(Source)) {
            Props.Display = Other->Props.Display;
            Props.Caption = Other->Props.Caption;
        }
    }
    void Pick(const AnsiString &When)
    {
        // The value is stored before the handler runs, so a handler that asks GetDateTime gets the
        // new date.
        Value_ = Variant::FromDateTime(StrToDateTime(When));
        Select(this);
    }

    TestProps Props;
    // A member without an owner: it goes with the picker, so a pointer from GetControl must not
    // outlive it.
    TPanel Panel{nullptr};
    TNotifyEvent Select, Cancel;
    Variant Value_;
    bool Popup = false;
};
