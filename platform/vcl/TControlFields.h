#pragma once
// The published settings of a control that the window layer keeps as plain
// values: where it aligns and anchors, its size limits, hint, tab order,
// drag settings, tag and help context. A control that publishes
// them holds one TControlFields.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TPersistent.h"

#include <cstdint>

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
// A set of anchors, bit i for the anchor of ordinal i.
using TAnchors = uint8_t;
inline constexpr TAnchors DefaultAnchors = (1u << akLeft) | (1u << akTop);
enum TDragKind : uint8_t { dkDrag, dkDock };
enum TDragMode : uint8_t { dmManual, dmAutomatic };

// The size a control may take; 0 is no limit.
class TSizeConstraints : public TPersistent
{
public:
    int32_t MaxHeight = 0;
    int32_t MaxWidth = 0;
    int32_t MinHeight = 0;
    int32_t MinWidth = 0;

    void Assign(const TPersistent *Source) override;
    const TPropTable *PublishedProps() const override;
};

struct TControlFields
{
    TAlign Align = alNone;
    TAnchors Anchors = DefaultAnchors;
    TSizeConstraints Constraints;
    AnsiString Hint;
    int32_t TabOrder = -1;
    bool ShowHint = false;
    bool ParentShowHint = true;
    TDragKind DragKind = dkDrag;
    TDragMode DragMode = dmManual;
    int32_t Tag = 0;
    int32_t HelpContext = 0;
};
