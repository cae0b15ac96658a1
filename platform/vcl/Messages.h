#pragma once
// The window messages the controls handle, with the records their handlers
// receive. Numbers are the ones the callers were written against, so that a
// message built by number (Perform) reaches the same handler as one the
// window layer translates from a Qt event.
#include <cstdint>

class TControl;
class TCustomControl;

// A window stands for its handle: the control itself.
using HWND = TCustomControl *;

// Window messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_SETREDRAW = 0x000B;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_CANCELMODE = 0x001F;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_GETDLGCODE = 0x0087;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_CUT = 0x0300;
constexpr uint32_t WM_COPY = 0x0301;
constexpr uint32_t WM_PASTE = 0x0302;
constexpr uint32_t WM_CLEAR = 0x0303;

// Edit-control messages: the selection in bytes of the text (EM_GETSEL
// answers start and stop as MAKELONG, EM_SETSEL takes them in WParam and
// LParam), the formatting rectangle without redraw (LParam: the TRect), and
// scrolling the caret into view.
constexpr uint32_t EM_GETSEL = 0x00B0;
constexpr uint32_t EM_SETSEL = 0x00B1;
constexpr uint32_t EM_SETRECTNP = 0x00B4;
constexpr uint32_t EM_SCROLLCARET = 0x00B7;
// The notification an edit sends its parent, in WM_COMMAND's high word,
// after the user changed its text.
constexpr uint16_t EN_CHANGE = 0x0300;

// The class library's own control notifications.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_ENTER = CM_BASE + 10;
constexpr uint32_t CM_EXIT = CM_BASE + 11;
constexpr uint32_t CM_FONTCHANGED = CM_BASE + 15;
constexpr uint32_t CM_COLORCHANGED = CM_BASE + 14;
constexpr uint32_t CM_CURSORCHANGED = CM_BASE + 13;
constexpr uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr uint32_t CM_VISIBLECHANGED = CM_BASE + 27;
constexpr uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr uint32_t CM_SHOWINGCHANGED = CM_BASE + 23;
constexpr uint32_t CM_DIALOGCHAR = CM_BASE + 6;
constexpr uint32_t CM_WANTSPECIALKEY = CM_BASE + 22;
constexpr uint32_t CM_DIALOGKEY = CM_BASE + 5;
constexpr uint32_t CM_CANCELMODE = CM_BASE + 4;
constexpr uint32_t CM_DESIGNHITTEST = CM_BASE + 28;
constexpr uint32_t CM_CTL3DCHANGED = CM_BASE + 16;
constexpr uint32_t CM_PARENTCTL3DCHANGED = CM_BASE + 17;

// Scroll-bar codes of WM_HSCROLL and WM_VSCROLL, and the bars.
constexpr int32_t SB_LINEUP = 0;
constexpr int32_t SB_LINELEFT = 0;
constexpr int32_t SB_LINEDOWN = 1;
constexpr int32_t SB_LINERIGHT = 1;
constexpr int32_t SB_PAGEUP = 2;
constexpr int32_t SB_PAGELEFT = 2;
constexpr int32_t SB_PAGEDOWN = 3;
constexpr int32_t SB_PAGERIGHT = 3;
constexpr int32_t SB_THUMBPOSITION = 4;
constexpr int32_t SB_THUMBTRACK = 5;
constexpr int32_t SB_TOP = 6;
constexpr int32_t SB_LEFT = 6;
constexpr int32_t SB_BOTTOM = 7;
constexpr int32_t SB_RIGHT = 7;
constexpr int32_t SB_ENDSCROLL = 8;

constexpr int32_t SB_HORZ = 0;
constexpr int32_t SB_VERT = 1;
constexpr int32_t SB_BOTH = 3;

// Scroll-bar information masks and enabling flags.
constexpr uint32_t SIF_RANGE = 0x0001;
constexpr uint32_t SIF_PAGE = 0x0002;
constexpr uint32_t SIF_POS = 0x0004;
constexpr uint32_t SIF_DISABLENOSCROLL = 0x0008;
constexpr uint32_t SIF_TRACKPOS = 0x0010;
constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr uint32_t ESB_ENABLE_BOTH = 0x0000;
constexpr uint32_t ESB_DISABLE_BOTH = 0x0003;

// Hit-test answers of WM_NCHITTEST.
constexpr int32_t HTNOWHERE = 0;
constexpr int32_t HTCLIENT = 1;
constexpr int32_t HTHSCROLL = 6;
constexpr int32_t HTVSCROLL = 7;
constexpr int32_t HTBORDER = 18;

// Dialog codes of WM_GETDLGCODE.
constexpr int32_t DLGC_WANTARROWS = 0x0001;
constexpr int32_t DLGC_WANTTAB = 0x0002;
constexpr int32_t DLGC_WANTALLKEYS = 0x0004;
constexpr int32_t DLGC_WANTCHARS = 0x0080;

// Mouse-key flags of the mouse messages.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// Size types of WM_SIZE.
constexpr int32_t SIZE_RESTORED = 0;

// One notch of the mouse wheel.
constexpr int32_t WHEEL_DELTA = 120;

// Bit 29 of a key message's data: the Alt key was held.
constexpr int32_t KF_ALTDOWN_DATA = 0x20000000;

// A message by number, as Perform takes it.
struct TMessage
{
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

struct TWMNoParams
{
    uint32_t Msg = 0;
    intptr_t Result = 0;
};
using TWMCancelMode = TWMNoParams;
using TWMCopy = TWMNoParams;
using TWMCut = TWMNoParams;
using TWMPaste = TWMNoParams;
using TCMEnter = TWMNoParams;
using TCMExit = TWMNoParams;
using TCMCancelMode = TWMNoParams;

struct TWMScroll
{
    uint32_t Msg = 0;
    int32_t ScrollCode = 0;
    int32_t Pos = 0;
    intptr_t Result = 0;
};
using TWMHScroll = TWMScroll;
using TWMVScroll = TWMScroll;

// Key messages: the virtual-key code (or the character of WM_CHAR) and the
// key data word.
struct TWMKey
{
    uint32_t Msg = 0;
    uint16_t CharCode = 0;
    int32_t KeyData = 0;
    intptr_t Result = 0;
};
using TWMKeyDown = TWMKey;
using TWMKeyUp = TWMKey;
using TWMChar = TWMKey;
using TCMDialogChar = TWMKey;
using TCMWantSpecialKey = TWMKey;
using TCMDialogKey = TWMKey;

// Mouse messages: MK_ flags and client coordinates.
struct TWMMouse
{
    uint32_t Msg = 0;
    uint32_t Keys = 0;
    int16_t XPos = 0;
    int16_t YPos = 0;
    intptr_t Result = 0;
};
using TWMLButtonDown = TWMMouse;
using TWMLButtonUp = TWMMouse;
using TWMLButtonDblClk = TWMMouse;
using TWMRButtonDown = TWMMouse;
using TWMRButtonUp = TWMMouse;
using TWMMouseMove = TWMMouse;
using TCMDesignHitTest = TWMMouse;

struct TWMTimer
{
    uint32_t Msg = 0;
    uint32_t TimerID = 0;
    intptr_t Result = 0;
};

struct TWMSetCursor
{
    uint32_t Msg = 0;
    HWND CursorWnd = nullptr;
    int16_t HitTest = 0;
    uint16_t MouseMsg = 0;
    intptr_t Result = 0;
};

// Screen coordinates of the point being tested.
struct TWMNCHitTest
{
    uint32_t Msg = 0;
    int16_t XPos = 0;
    int16_t YPos = 0;
    intptr_t Result = 0;
};

struct TWMGetDlgCode
{
    uint32_t Msg = 0;
    intptr_t Result = 0;
};

struct TWMSize
{
    uint32_t Msg = 0;
    int32_t SizeType = SIZE_RESTORED;
    int16_t Width = 0;
    int16_t Height = 0;
    intptr_t Result = 0;
};

struct TWMMove
{
    uint32_t Msg = 0;
    int16_t XPos = 0;
    int16_t YPos = 0;
    intptr_t Result = 0;
};

// The window that loses or gains the focus at the same time, if it is one
// of ours.
struct TWMSetFocus
{
    uint32_t Msg = 0;
    HWND FocusedWnd = nullptr;
    intptr_t Result = 0;
};
using TWMKillFocus = TWMSetFocus;

struct TWMPaint
{
    uint32_t Msg = 0;
    intptr_t Result = 0;
};

struct TWMEraseBkgnd
{
    uint32_t Msg = 0;
    intptr_t Result = 0;
};

struct TWMSetRedraw
{
    uint32_t Msg = 0;
    bool Redraw = true;
    intptr_t Result = 0;
};

struct TWMCommand
{
    uint32_t Msg = 0;
    uint16_t ItemID = 0;
    uint16_t NotifyCode = 0;
    HWND Ctl = nullptr;
    intptr_t Result = 0;
};

// Class-library notifications that carry something: the parent's font
// change may carry the font (as an opaque pointer), nothing otherwise.
struct TCMParentFontChanged
{
    uint32_t Msg = 0;
    bool WParamSet = false;
    const void *Font = nullptr;
    intptr_t Result = 0;
};
