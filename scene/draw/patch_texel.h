#pragma once
// Addressing of micro-vertices across face borders.

namespace scene {

struct PatchMicroVertex;

// Result of PaintScene::ResolvePatchTexel: the micro-vertex found (a record of
// a face's composite buffer, the caller's substitute, or null), its column and
// row in its face's patch, that face, and the patch's width and height.
struct PatchTexelRef {
    PatchMicroVertex* Point = nullptr;
    int Column = 0;
    int Row = 0;
    int Face = -1;
    int Width = 0;
    int Height = 0;
};

}  // namespace scene
