// The border styles of windows. A form takes any of them; a control's own
// border is none or single. One enumeration serves both, so that a form and
// the controls on it can be named in one source file.
#pragma once

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
