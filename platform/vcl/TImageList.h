#pragma once
// A list of equally sized pictures that menus, actions and buttons refer
// to by index.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TComponent.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

class TImageList : public TComponent
{
public:
    explicit TImageList(TComponent *AOwner);
    ~TImageList() override;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Changing the size empties the list.
    void SetSize(int32_t AWidth, int32_t AHeight);
    int32_t Count() const { return static_cast<int32_t>(FImages.size()); }
    // Adds a copy of the picture, cut or widened to the list's size;
    // returns its index.
    int32_t Add(const TBitmap *Image);
    // Adds the desktop icon theme's picture of a freedesktop icon name
    // ("document-open", "document-print"...), greyed when Disabled; where
    // the theme has none, the layer's own drawing of it (blank for a name
    // it does not draw). Themed, when given, says which it was. Returns the
    // index.
    int32_t AddStock(const AnsiString &IconName, bool Disabled = false, bool *Themed = nullptr);
    // The picture at the index; null for an index outside the list.
    const TBitmap *Image(int32_t Index) const;
    void Clear();

private:
    int32_t FWidth = 16;
    int32_t FHeight = 16;
    std::vector<std::unique_ptr<TBitmap>> FImages;
};
