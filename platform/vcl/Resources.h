#pragma once
// The program's pictures, kept in a resource file inside the program and
// loaded by name: the grid's twelve bitmaps and three cursors.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TCursor.h"

class TBitmap;

// Loads the named bitmap into Bitmap; false when the program has no
// picture of that name (Bitmap is then left alone).
bool LoadBitmapResource(TBitmap &Bitmap, const AnsiString &Name);
// Makes the named cursor picture the program cursor Number, with its hot
// spot at (HotX, HotY), decoded when first shown; false when there is no
// such picture.
bool LoadCursorResource(TCursor Number, const AnsiString &Name, int32_t HotX, int32_t HotY);
