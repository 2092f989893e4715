/*
 * Gathers the current layer's displacement, colour and opacity over a disc of micro-vertices. Each
 * mirrored group is first resolved across the face links, then its records are summed, and the
 * division comes last.
 */
#include "scene/model/neighbourhood.h"

#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/patch_texel.h"

namespace scene {

using comms::cVec3;

cVec3 AverageNeighbourhood(PaintScene& s, int face, int column, int row, int radius, float* colourOut,
                           float& opacityOut) {
    opacityOut = 0;
    if (colourOut) colourOut[0] = colourOut[1] = colourOut[2] = colourOut[3] = 0;
    cVec3 sum(0, 0, 0);
    if (face < 0 || face >= s.Faces.NValues || radius < 0) return sum;
    const LayerMicroVertex blank{cVec3(0, 0, 0), 0x00808080u, 0.0f, 0.0f};
    // Radius 1 gives limit 2: the centre and its four edge neighbours pass, the diagonals (1 + 1 =
    // 2) do not. Radius 0 gives limit 0, which rejects even the centre, so the results stay zero.
    const int limit = radius * (radius + 1);
    float plain[4] = {0, 0, 0, 0}, weighted[4] = {0, 0, 0, 0};
    float opacity = 0;
    int count = 0;
    for (int j = -radius; j <= radius; ++j)
        for (int i = -radius; i <= radius; ++i) {
            if (i * i + j * j >= limit) continue;
            // The loops also visit the mirror images, so each off-centre position is added four
            // times and the centre once: 17 samples for radius 1 when all resolve.
            const int members = i == 0 && j == 0 ? 1 : 4;
            const int offsets[4][2] = {{i, j}, {-i, j}, {i, -j}, {-i, -j}};
            PatchTexelRef group[4];
            bool whole = true;
            for (int g = 0; g < members && whole; ++g) {
                group[g] = s.ResolvePatchTexel(face, column + offsets[g][0], row + offsets[g][1], nullptr, true);
                whole = group[g].Point != nullptr;
            }
            if (!whole) continue;
            for (int g = 0; g < members; ++g) {
                const PatchTexelRef& ref = group[g];
                const FaceLayerBlock* block = paint::GetFaceLayerData(s, ref.Face, s.CurrentLayerId, false);
                // The texel may lie on a neighbouring face, so the index uses that face's own
                // width.
                const LayerMicroVertex& t = block && block->Data ? block->Data[ref.Row * ref.Width + ref.Column] : blank;
                sum += t.Displacement;
                opacity += t.Opacity;
                ++count;
                if (!colourOut) continue;
                float c[4];
                paint::UnpackColor(t.Color, c);
                for (int k = 0; k < 4; ++k) {
                    plain[k] += c[k];
                    weighted[k] += c[k] * t.Opacity;
                }
            }
        }
    if (count == 0) return sum;
    // Components 200 and 100 with opacities 1 and 0 give 200, not 150.
    if (colourOut)
        for (int k = 0; k < 4; ++k) colourOut[k] = opacity > 0 ? weighted[k] / opacity : plain[k] / float(count);
    opacityOut = opacity / float(count);
    return sum / float(count);
}

}  // namespace scene
