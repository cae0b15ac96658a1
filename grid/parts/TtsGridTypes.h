// The enumerations and small sets of the grid control that its columns,
// rows, cells and the grid itself share. The ordinal of each member is part
// of stored layouts and form descriptions, so the order never changes.
#pragma once

#include "grid/parts/TtsProperty.h"
#include "grid/support/TSCommon.h"
// The vertical alignment comes with the text layout that draws by it.
#include "grid/support/Tsglib.h"

#include <cstdint>
#include <initializer_list>

enum TtsGridMode : uint8_t { gmListBox, gmEdit, gmEditInsert, gmBrowse };
enum TtsEditMode : uint8_t { emNone, emEdit, emEditInsert, emBrowse };
enum TtsGridStatus : uint8_t { grNormal, grColSelect, grRowSelect, grCellSelect };
enum TtsRowSelectMode : uint8_t { rsNone, rsSingle, rsMulti };
enum TtsColSelectMode : uint8_t { csNone, csMulti };
enum TtsCellSelectMode : uint8_t { cmNone, cmRange };
enum TtsSelectionType : uint8_t { sltDefault, sltInvert, sltColor };
enum TtsGridLines : uint8_t { glNone, glVertLines, glHorzLines, glBoth };
enum TtsDrawOverlap : uint8_t { doDrawColOnTop, doDrawRowOnTop };
enum TtsFocusBorder : uint8_t { fbNone, fbDot, fbSingle, fbDouble, fbDash };
enum TtsWordWrap : uint8_t { wwOn, wwOff, wwDefault };
enum TtsHeadingButton : uint8_t { hbCell, hbButton, hbNone };
enum TtsInactiveButtonState : uint8_t { ibsBackGround, ibsPicture, ibsNone };
enum TtsCheckBoxStyle : uint8_t { stFlat, stCheck, stCross };
enum TtsResizeCols : uint8_t { rcNone, rcSingle, rcAll };
enum TtsResizeRows : uint8_t { rrNone, rrSingle, rrAll };
enum TtsRowChangedIndicator : uint8_t { riOn, riOff, riAutoReset };
enum TtsScrollSpeed : uint8_t { spHigh, spLow, spVariable };
// How a move of the top-left cell reaches the screen: by blitting the
// window, or leaving out the in-cell control or the current row.
enum TtsScrollMode : uint8_t { smWindow, smGridControl, smRowSelect };
enum TtsMoveDirection : uint8_t { mdLeft, mdRight, mdUp, mdDown };
enum TtsPrintMode : uint8_t { pmPortrait, pmLandscape };
enum TtsControlType : uint8_t { ctNone, ctText, ctCheck, ctPicture, ctDefault };
enum TtsButtonType : uint8_t {
    btCombo,
    btNormal,
    btNone,
    btDefault,
    btVertSpin,
    btHorzSpin,
    btDateTimeDropDown,
    btDateTimePopup
};
enum TtsDropDownStyle : uint8_t { ddDropDown, ddDropDownList };
// How a combo list compares, where typing moves it, and when a completed
// text takes the list value's case.
enum TtsComboCompareType : uint8_t { ctCaseSensitive, ctCaseInsensitive, ctOwn };
enum TtsComboAutoSearchType : uint8_t { asNone, asTop, asBottom, asCenter };
enum TtsConvertCase : uint8_t { afcOnEdit, afcOnExit, afcNone };
enum TtsPropKind : uint8_t { pkGrid, pkCols, pkRows, pkCells };
enum TtsIndexType : uint8_t { itRow, itCol };
enum TtsDrawOption : uint8_t { dopOn, dopOff, dopDefault };
enum TtsReadOnly : uint8_t { roOn, roOff, roDefault };
enum TtsSpinOption : uint8_t { spoAutoRepeat, spoAutoIncrement, spoKeyEdit };
enum TtsTextSelectMode : uint8_t { tsAll, tsCurrent, tsNone, tsDefault };
enum TtsResetOrder : uint8_t { roCols, roRows, roBoth, roNone };
enum TtsResetPosition : uint8_t { rpLeft, rpTop, rpTopLeft, rpNone };
enum TtsColHeadingButton : uint8_t { cbCell, cbButton, cbGrid, cbNone };
enum TtsSortPicture : uint8_t { spUp, spDown, spBullet, spNone };
// Where a click landed.
enum TtsClickPosition : uint8_t { cpHeading, cpRowBar, cpUpperLeft, cpCell, cpNone };

enum TtsMouseStatus : uint8_t {
    msNormal,
    msRowSelect,
    msColSelect,
    msCellSelect,
    msAllRowSelect,
    msRowResize,
    msColResize,
    msHeadingResize,
    msRowBarResize,
    msRowMove,
    msColMove,
    msButtonDown,
    msHeadingDown
};

// A set of spin options, bit i for the option of ordinal i.
using TtsSpinOptions = uint8_t;
inline constexpr TtsSpinOptions AllSpinOptions = 0x07;
constexpr TtsSpinOptions SpinOptionBit(TtsSpinOption o) { return TtsSpinOptions(1u << o); }

// A set of property kinds, bit i for the kind of ordinal i.
using TtsPropKinds = uint8_t;
inline constexpr TtsPropKinds AllPropKinds = 0x0F;
constexpr TtsPropKinds PropKindBit(TtsPropKind k) { return TtsPropKinds(1u << k); }

// A set of property numbers. Stored as five bytes: bit n of byte k is the
// member 8k + n.
class TtsProperties
{
public:
    constexpr TtsProperties() = default;
    constexpr TtsProperties(std::initializer_list<TtsProperty> members)
    {
        for (TtsProperty p : members)
            m_Bits |= uint64_t{1} << p;
    }
    static constexpr TtsProperties All()
    {
        TtsProperties s;
        s.m_Bits = (uint64_t{1} << TtsPropertyCount) - 1;
        return s;
    }
    constexpr bool Contains(TtsProperty p) const { return (m_Bits >> p) & 1u; }
    constexpr bool Empty() const { return m_Bits == 0; }
    void Include(TtsProperty p) { m_Bits |= uint64_t{1} << p; }
    void Exclude(TtsProperty p) { m_Bits &= ~(uint64_t{1} << p); }
    uint8_t Byte(int k) const { return static_cast<uint8_t>(m_Bits >> (8 * k)); }
    void SetByte(int k, uint8_t b)
    {
        m_Bits &= ~(uint64_t{0xFF} << (8 * k));
        m_Bits |= uint64_t{b} << (8 * k);
        m_Bits &= All().m_Bits;
    }
    friend constexpr bool operator==(TtsProperties, TtsProperties) = default;

private:
    uint64_t m_Bits = 0;
};

// Which of the four picture options a prPicture value carries.
enum TtsPictureOption : uint8_t {
    poStretchPicture = 1,
    poShrinkPicture = 2,
    poCenterPicture = 3,
    poKeepAspectRatio = 4
};
