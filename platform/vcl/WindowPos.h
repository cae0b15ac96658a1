#pragma once
// The platform's window placement and its beep, as the controls use them.
#include "platform/vcl/TControl.h"

#include <cstdint>

// Flags of SetWindowPos.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOREDRAW = 0x0008;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;

// Places the control's window at (X, Y) with the size (CX, CY) inside its
// parent, unless the flags keep them; without SWP_NOZORDER it goes on top
// of its siblings; SWP_SHOWWINDOW and SWP_HIDEWINDOW show and hide it.
// The layer never redraws more than what the move uncovers, so
// SWP_NOREDRAW asks for nothing further.
bool SetWindowPos(TControl *Control, int32_t X, int32_t Y, int32_t CX, int32_t CY, uint32_t Flags);

// The system's warning sound. Each call is counted, so tests can hear it.
bool MessageBeep(uint32_t Type);
uint32_t MessageBeepCount();
