// Taking a face's snapshot of the current layer, and averaging a layer's
// texels over a disc that continues across face borders.

#include <cstring>
#include <new>

#include "paint/tools/frame_tools.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/picks/tool_input.h"

namespace scene {

using comms::cVec3;

namespace {

void* ZeroedBlock(size_t bytes) {
    void* p = ::operator new(bytes);
    std::memset(p, 0, bytes);
    return p;
}

void FreeBlock(void*& p) {
    if (p) ::operator delete(p);
    p = nullptr;
}

const LayerMicroVertex* BlockTexels(FaceLayerBlock* block) { return block ? block->Data : nullptr; }

// The texel data that a disc sample of face g reads: the snapshot of the
// current layer (mode A through the face's cached snapshot, mode B by
// lookup), or the live current-layer texels, made when missing.
const LayerMicroVertex* DiscTexels(PaintScene& s, int g, bool fromSnapshot, bool cached) {
    if (fromSnapshot)
        return static_cast<const LayerMicroVertex*>(cached ? s.GetCachedFaceLayerData(g) : s.FindFaceLayerData(g));
    return BlockTexels(paint::GetFaceLayerData(s, g, s.CurrentLayerId, true));
}

// Running sums of a disc average.
struct DiscSums {
    cVec3 position{0.0f, 0.0f, 0.0f};
    int count = 0;
    float opacity = 0.0f;  // sum of the colour samples' opacities
    int colourSamples = 0;

    // Adds the sample's normal and opacity-weighted colour where asked for;
    // answers its opacity.
    float AddShading(const PatchMicroVertex& m, const LayerMicroVertex& t, cVec3* normalOut, float* colourOut) {
        if (normalOut) *normalOut += m.Normal;
        if (!colourOut) return 0.0f;
        float c[4];
        paint::UnpackColor(t.Color, c);
        const float o = t.Opacity;
        for (int ch = 0; ch < 3; ++ch) colourOut[ch] += c[ch] * o;
        colourOut[3] += c[3];
        opacity += o;
        ++colourSamples;
        return o;
    }
};

}  // namespace

void PaintScene::CaptureFaceLayerSnapshot(int f, FaceLayerSnapshot& s, bool skipWhenNoData) {
    const bool editsVertices = paint::ActiveToolQuery(ToolQuery::EditsVertices);
    s.face = f;
    s.written = 0;
    s.layerId = CurrentLayerId;
    // A reused snapshot gives up its copies; the work area is kept.
    FreeBlock(s.layerTexels);
    FreeBlock(s.baseNormals);
    FreeBlock(s.coverage);
    if (f < 0 || f >= Faces.NValues) return;
    FacePatch& face = Faces[f];
    const size_t n = face.MicroVertices && face.Width > 0 && face.Height > 0 ? size_t(face.Width) * size_t(face.Height) : 0;
    if (!s.scratch && n > 0) s.scratch = ZeroedBlock(n * 3 * sizeof(float));

    int corners[4];
    if (FirstFourLoopEntries(*this, f, corners)) {
        for (int k = 0; k < 4; ++k) {
            const FaceCorner& c = Corners[corners[k]];
            if (c.VertexIndex < uint32_t(Vertices.NValues)) {
                const cVec3& p = Vertices[int(c.VertexIndex)].Position;
                s.cornerPositions[k][0] = p.x, s.cornerPositions[k][1] = p.y, s.cornerPositions[k][2] = p.z;
            }
            if (c.NormalIndex < uint32_t(Normals.NValues)) {
                const cVec3& q = Normals[int(c.NormalIndex)];
                s.cornerNormals[k][0] = q.x, s.cornerNormals[k][1] = q.y, s.cornerNormals[k][2] = q.z;
            }
        }
    }
    // A face without micro-vertices has nothing to copy.
    if (n == 0) return;

    const LayerMicroVertex* texels = BlockTexels(paint::GetFaceLayerData(*this, f, CurrentLayerId, false));
    if (!texels) {
        if (skipWhenNoData) return;
        texels = BlockTexels(paint::GetFaceLayerData(*this, f, CurrentLayerId, true));
        if (!texels) return;
    }
    s.layerTexels = ::operator new(n * sizeof(LayerMicroVertex));
    std::memcpy(s.layerTexels, texels, n * sizeof(LayerMicroVertex));
    auto* coverage = static_cast<float*>(::operator new(n * sizeof(float)));
    for (size_t i = 0; i < n; ++i) coverage[i] = face.MicroVertices[i].Freeze;
    s.coverage = coverage;
    if (editsVertices) {
        auto* normals = static_cast<cVec3*>(::operator new(n * sizeof(cVec3)));
        for (size_t i = 0; i < n; ++i) normals[i] = face.MicroVertices[i].BaseNormal;
        s.baseNormals = normals;
    }
}

cVec3 PaintScene::AverageTexelDisc(int f, int c, int r0, int radius, cVec3* normalOut, float* colourOut,
                                   float& opacityOut, bool fromSnapshot) {
    opacityOut = 0.0f;
    if (normalOut) *normalOut = cVec3(0.0f, 0.0f, 0.0f);
    if (colourOut) colourOut[0] = colourOut[1] = colourOut[2] = colourOut[3] = 0.0f;
    DiscSums sum;
    const cVec3 zero(0.0f, 0.0f, 0.0f);
    if (f < 0 || f >= Faces.NValues || radius < 0) return zero;
    const int limit = radius * (radius + 1);

    if (CurrentLayerId == 0) {
        // Mode A: the mean of the layer's own positions.
        for (int j = -radius; j <= radius; ++j)
            for (int i = -radius; i <= radius; ++i) {
                if (i * i + j * j >= limit) continue;
                const PatchTexelRef ref = ResolvePatchTexel(f, c + i, r0 + j, nullptr, true);
                if (!ref.Point) continue;
                const LayerMicroVertex* t = DiscTexels(*this, ref.Face, fromSnapshot, true);
                if (!t) continue;
                const LayerMicroVertex& texel = t[ref.Row * ref.Width + ref.Column];
                sum.position += texel.Displacement;
                ++sum.count;
                const float o = sum.AddShading(*ref.Point, texel, normalOut, colourOut);
                if (colourOut) opacityOut += o * o;
            }
        if (sum.count == 0) return zero;
        sum.position = sum.position / float(sum.count);
        if (normalOut) normalOut->Normalize();
        if (colourOut) {
            if (sum.opacity > 0.0f) {
                for (int ch = 0; ch < 3; ++ch) colourOut[ch] /= sum.opacity;
                opacityOut /= sum.opacity;
            }
            if (sum.colourSamples > 0) colourOut[3] /= float(sum.colourSamples);
        }
        return sum.position;
    }

    // Mode B: the layer's positions carried by the base layer's offsets from
    // the centre, over mirrored groups that are used whole or not at all.
    const FacePatch& face = Faces[f];
    if (c < 0 || r0 < 0 || c >= face.Width || r0 >= face.Height) return zero;
    const LayerMicroVertex* base = BlockTexels(paint::GetFaceLayerData(*this, f, 0, true));
    if (!base) return zero;
    const cVec3 p0 = base[r0 * face.Width + c].Displacement;
    for (int j = -radius; j <= radius; ++j)
        for (int i = -radius; i <= radius; ++i) {
            if (i * i + j * j >= limit) continue;
            const int members = i == 0 && j == 0 ? 1 : 4;
            const int offsets[4][2] = {{i, j}, {-i, j}, {i, -j}, {-i, -j}};
            PatchTexelRef group[4];
            bool whole = true;
            for (int g = 0; g < members && whole; ++g) {
                group[g] = ResolvePatchTexel(f, c + offsets[g][0], r0 + offsets[g][1], nullptr, true);
                whole = group[g].Point != nullptr;
            }
            if (!whole) continue;
            for (int g = 0; g < members; ++g) {
                const PatchTexelRef& ref = group[g];
                const int k = ref.Row * ref.Width + ref.Column;
                const LayerMicroVertex* baseHere = BlockTexels(paint::GetFaceLayerData(*this, ref.Face, 0, true));
                const LayerMicroVertex* t = DiscTexels(*this, ref.Face, fromSnapshot, false);
                if (!t) continue;
                const cVec3 offset = baseHere ? baseHere[k].Displacement - p0 : zero - p0;
                sum.position += t[k].Displacement + offset;
                ++sum.count;
                opacityOut += sum.AddShading(*ref.Point, t[k], normalOut, colourOut);
            }
        }
    if (sum.count == 0) return zero;
    sum.position = sum.position / float(sum.count);
    if (normalOut) normalOut->Normalize();
    if (colourOut) {
        if (sum.opacity > 0.0f)
            for (int ch = 0; ch < 3; ++ch) colourOut[ch] /= sum.opacity;
        if (sum.colourSamples > 0) {
            colourOut[3] /= float(sum.colourSamples);
            opacityOut /= float(sum.colourSamples);
        }
    }
    return sum.position;
}

}  // namespace scene
