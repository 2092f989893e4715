#pragma once
// The Ptex state of the paint model in the scene file: the occupancy record
// of every Ptex plane, the grids of split polygons and the face-to-polygon
// maps, kept in one tool chunk "PTEX" by PtexSaver (a tool never offered in
// the tool list).
//
// "PTEX" (little-endian): u32 n, then per render target u32 present and, when
// present, i32 free texels, i32 search row, u32 word count and the words;
// the marker "SUBP"; u32 m slots, each int16 width and height (0xFFFFFFFF
// for an empty slot) followed by four counted int32 lists (faces, vertices,
// normal indices, corners); then the polygon map and the inverse map, each
// a u32 count and its int32 values.

#include <cstdint>

#include "paint/tools/basic_tool.h"

class BinStream;

namespace scene {
class PaintScene;
}

namespace voxel {

constexpr uint32_t kPtexChunkTag = uint32_t('P') << 24 | uint32_t('T') << 16 | uint32_t('E') << 8 | 'X';
constexpr uint32_t kSubPatchMarker = uint32_t('S') << 24 | uint32_t('U') << 16 | uint32_t('B') << 8 | 'P';

// A face whose patch can live in a Ptex plane: it has micro-vertices and both
// sides are powers of two of at least 2.
bool PtexFaceQualifies(const scene::PaintScene& scene, int face);
// Any render target of the scene is a Ptex plane.
bool SceneHasPtexPlanes(const scene::PaintScene& scene);

void WritePtexChunk(const scene::PaintScene& scene, BinStream& out);
// Reads a "PTEX" payload ending at position end of the stream. altHeld asks
// for one-face grids of every Ptex face that has none when a plane record
// had to be made up. Counts are checked against the bytes left; on a short
// or damaged payload what was read before is kept and the rest is dropped
// with a log line. Afterwards every plane whose faces are not nearly all
// valid patches (the others reach a tenth of them) stops being a plane.
void ReadPtexChunk(scene::PaintScene& scene, BinStream& in, int end, bool altHeld);

class PtexSaver : public paint::BasicTool {
public:
    bool IsListed() override { return false; }
    uint32_t GetSceneChunkTag() override { return kPtexChunkTag; }
    void WriteSceneChunk(BinStream* stream) override;
    void ReadSceneChunk(BinStream* stream) override;
};

PtexSaver& GetPtexSaver();

}  // namespace voxel
