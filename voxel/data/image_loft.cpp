// A closed mesh lofted between two grey-scale images seen along the same
// axis at the two ends of a slab: a temporary volume takes a power-curve
// blend of the two images across the depth plus a bevel, and its surface,
// normalised into the cube -0.5..0.5, becomes the mesh.
#include <algorithm>
#include <cmath>
#include <memory>

#include "ClassEngine/hooks.h"
#include "comms/core/image.h"
#include "comms/io/polymesh.h"
#include "voxel/data/volume_ops.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/brush/polymesh_services.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cVec3;

// The value is centred on mid grey: black gives -0.5, white 0.5. A point beyond the image also
// gives 0, so the smaller of two images reads as mid grey outside its own area.
float ImageValueField::At(int x, int z) const {
    if (!image || !image->data || x < 0 || z < 0 || x >= image->width || z >= image->height) return 0;
    const int bytes = comms::cImage::GetBytesPerTexel(image->format);
    const int channels = comms::cImage::GetChannelCount(image->format);
    // Eight-bit texels only; the value of other formats is 0.
    if (bytes <= 0 || channels <= 0 || bytes != channels) return 0;
    const uint8_t* p = image->data + (int64_t(z) * image->width + x) * bytes;
    const float grey = channels >= 3 ? (float(p[0]) + float(p[1]) + float(p[2])) / 3.0f : float(p[0]);
    return grey / 255.0f - 0.5f;
}

// The exponent is (1 - c) / c after the clamp, which keeps it between about 1/99 and 99. With c =
// 0.25 it is 3, so t = 0.5 weighs 0.125. The ends t = 0 and t = 1 keep their weights for each c.
float LoftBlendWeight(float t, float c) {
    c = std::clamp(c, 0.01f, 0.99f);
    const float h = 1.0f - c;
    if (h == 0.5f) return t;
    return std::pow(t, h / (1.0f - h));
}

// The second image rules near Y = 0 and the first near Y = depth. Beyond one lattice step past
// either end the sample is 0, which closes the slab. The bevel term fades out towards the first
// image and vanishes at depth 4. A zero field lands on 32767, a field of -0.5 on 32255.
uint16_t LoftSample(float f1, float f2, float Y, int depth, float bevel, float c) {
    const float a = float(std::max(1, depth));
    if (Y < -1 || Y > a + 1) return 0;
    const float t = std::clamp((Y + 0.05f) / (a + 0.1f), 0.0f, 1.0f);
    const float w = LoftBlendWeight(t, c);
    const float v = f1 * w + (1 - w) * f2 + (1 - t) * bevel * (a - 4);
    const float s = std::clamp(v * 1024.0f + 32767.999f, 0.0f, 65535.0f);
    return uint16_t(std::floor(s));
}

void LoftMeshBetweenImages(const comms::cImage& first, const comms::cImage& second, comms::PolyMesh& out, int depth,
                           float bevel, float c) {
    // 1.
    const int a = std::max(1, depth);
    const int W = std::max(first.width, second.width), H = std::max(first.height, second.height);
    if (W <= 0 || H <= 0) return;
    // std::clamp hands a NaN through, so neither value would be caught further down before the
    // conversion to an integer.
    if (!std::isfinite(bevel) || !std::isfinite(c)) {
        hooks::Log("Image loft: the bevel or the blend shape is not a number; nothing made");
        return;
    }
    // 3.
    const ImageValueField f1{&first}, f2{&second};
    // 4.
    auto volume = std::make_unique<VolumeObject>();
    for (int cz = -3; cz <= (H + 7) / 8 + 3; ++cz)
        for (int cy = -1; cy <= (a + 9) / 8 + 1; ++cy)
            for (int cx = -3; cx <= (W + 7) / 8 + 3; ++cx) {
                VoxelCell* cell = volume->GetCell(cx, cy, cz, true);
                if (!cell) continue;
                cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
                if (!cell->samples) continue;
                int n = 0;
                // n counts up with i innermost, so the loops must stay nested as k, j, i to match
                // the x, y, z order of the sample block.
                for (int k = 0; k < kSamplesPerEdge; ++k)
                    for (int j = 0; j < kSamplesPerEdge; ++j)
                        for (int i = 0; i < kSamplesPerEdge; ++i, ++n) {
                            const int X = cx * 8 + i, Y = cy * 8 + j, Z = cz * 8 + k;
                            cell->samples[n] = LoftSample(f1.At(X, Z), f2.At(X, Z), float(Y), a, bevel, c);
                        }
                cell->flags = uint8_t((cell->flags & ~kCellEqualKept) | kCellInside | kCellOutside);
                volume->MarkCellChanged(cx, cy, cz, false, false);
            }
    // 5.
    volume->SetTransform(comms::cMat4::Identity);
    volume->RefreshSurface(true);
    ExtractedMesh surface;
    volume->ExtractSurfaceMesh(surface);
    // The mesh may already hold vertices; only those appended from here on are normalised.
    const int base = out.positions.count;
    AppendToPolyMesh(surface, out);
    // 6.
    for (int i = base; i < out.positions.count; ++i) {
        cVec3& p = out.positions[i];
        // The surface is scaled by the image size: p.x = 2 becomes -0.5 and p.x = W + 2 becomes
        // 0.5. The z axis is turned round, so p.z = 1 becomes 0.5.
        const float x = ((p.x - 2) / float(W) * 2 - 1) / 2;
        const float z = (1 - (p.z - 1) / float(H) * 2) / 2;
        const float y = std::clamp((p.y + 0.05f) * 2 / (float(a) + 0.1f) - 1, -1.0f, 1.0f) / 2;
        p.Set(x, y, z);
    }
    // 7.
    EnsureDefaultObjectEntries(out);
}

}  // namespace voxel
