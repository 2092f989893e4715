#pragma once
// The undo step of a UV tweak ("UVTW"): the texture coordinates of corners
// of the paint model before the tweak, and the faces to rebuild after they
// are put back. Main thread only.

#include <cstdint>

class BinStream;

namespace scene {
class BasicUndoMaker;
class PaintScene;
}

namespace ui {

constexpr uint32_t kUVTweakTag = 0x55565457u;  // "UVTW"

// Writes the record body (after the tag) of the corners' present U, V,
// SourceU, SourceV and the faces; indices outside the scene are left out.
void WriteUVTweakRecord(const scene::PaintScene& s, const int* corners, int cornerCount, const int* faces,
                        int faceCount, BinStream& out);
// Stores the present values of the corners as one undo step.
void PushUVTweakUndo(const int* corners, int cornerCount, const int* faces, int faceCount);
// Puts the record's values back into the scene: every index checked
// against the arrays, reading stops at the end of the payload. The number of
// corners restored.
int ApplyUVTweakRecord(scene::PaintScene& s, BinStream& in);
// The maker of the undo store's table.
scene::BasicUndoMaker* NewUVTweakUndo();

// The model's faces all lie in one UV tile each and at least one lies
// outside tile (0, 0).
bool HasSeveralUvTiles(const scene::PaintScene& s);

}  // namespace ui
