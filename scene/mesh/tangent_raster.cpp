/*
 * Receives the covered pixels of a triangle one at a time and turns their barycentric weights into
 * stored geometry. The caller fills in the corner values or planes, then starts the rasteriser,
 * which calls OnPixel. RasterTBN finds the texel's tile, creates the record set if needed, and
 * recomputes a record only when its stamps are out of date. TriRast3D has no such test and writes
 * straight into the caller's array.
 */
#include "scene/mesh/tangent_raster.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/frame/frame_stamp.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/surface_frames.h"
#include "ui/options/option_values.h"

namespace scene {

using comms::cVec3;

namespace {

cVec3 Blend(const cVec3& a, const cVec3& b, const cVec3& c, float w0, float b1, float b2) {
    return a * w0 + b * b1 + c * b2;
}

void Store(float out[3], const cVec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The low 31 bits of a stamp into a record's stamp word, bit 31 kept.
void SetStamp(FrameRecord& r, int stamp) {
    // The readers' bit 31 survives a new stamp, and StampIs masks it out on both sides, so setting
    // it does not make a record look stale.
    r.Stamp = int32_t((uint32_t(r.Stamp) & 0x80000000u) | (uint32_t(stamp) & 0x7FFFFFFFu));
}
bool StampIs(const FrameRecord& r, int stamp) {
    return (uint32_t(r.Stamp) & 0x7FFFFFFFu) == (uint32_t(stamp) & 0x7FFFFFFFu);
}

}  // namespace

// All nonzero modes share the second set. The zero fill matters, because IsWritten takes a zero
// mapped normal as not written. The memory comes from the plain operator new, so it has to be
// released with the matching operator delete.
FrameRecord* TileFrameRecords(MicroVertexTile& tile, int mode) {
    FrameRecord*& set = mode == 0 ? tile.FrameRecords : tile.FrameRecords2;
    if (!set) {
        set = static_cast<FrameRecord*>(::operator new(kTileTexels * sizeof(FrameRecord)));
        std::memset(static_cast<void*>(set), 0, kTileTexels * sizeof(FrameRecord));
    }
    return set;
}

void RasterTBN::OnPixel(int x, int y, float, float b1, float b2) {
    if (!grid || !grid->Scene) return;
    cursor.LayerId = grid->Scene->CurrentLayerId;
    if (!grid->GetTile(cursor, x, y, true, false, false)) return;
    FrameRecord& r = TileFrameRecords(*cursor.Tile, mode)[cursor.Index];

    // Mode 0 records carry the face and layer they were computed for, the
    // shading records the frame stamp: an up-to-date record is kept.
    if (mode == 0) {
        // On an edge shared by two fan triangles of one face, the first to reach the texel wins.
        if (r.IsWritten() && StampIs(r, layerStamp) && r.FaceStamp == faceStamp) return;
        r.FaceStamp = faceStamp;
        SetStamp(r, layerStamp);
    } else {
        if (r.IsWritten() && StampIs(r, app::FrameRecordStamp)) return;
        SetStamp(r, app::FrameRecordStamp);
    }

    const float w0 = 1.0f - b1 - b2;
    cVec3 tangent = Blend(tangent0, tangent1, tangent2, w0, b1, b2);
    cVec3 bitangent = Blend(bitangent0, bitangent1, bitangent2, w0, b1, b2);
    cVec3 normal = Blend(normal0, normal1, normal2, w0, b1, b2);
    if (mode == 0) {
        normal.Normalize();
        // Only mode 0 makes the tangents perpendicular to the normal; the shading modes keep their
        // blended tilt.
        RemoveAxisComponent(tangent, normal);
        RemoveAxisComponent(bitangent, normal);
    } else {
        normal.Normalize();
    }
    tangent.Normalize();
    bitangent.Normalize();
    if (ui::opt::TBN_Normalisation == 0) {
        RemoveAxisComponent(bitangent, tangent);
        bitangent.Normalize();
    } else {
        RemoveAxisComponent(tangent, bitangent);
        tangent.Normalize();
    }

    // Starts from the stored value, so in mode 0 a texel without a layer entry keeps its mapped
    // normal. If that is zero, the record still counts as unwritten and is computed again next
    // time.
    cVec3 mapped(r.MappedNormal[0], r.MappedNormal[1], r.MappedNormal[2]);
    if (mode == 0) {
        // The colour the current layer holds at the texel, as a
        // tangent-space direction.
        if (cursor.Entry) {
            SurfaceFrame frame;
            frame.T = tangent;
            frame.B = bitangent;
            frame.N = normal;
            mapped = FrameColourToObject(frame, cursor.Sample().Colour);
        }
    } else {
        // The flipped tangent is also what gets stored, so the two record sets hold opposite
        // tangent directions.
        tangent = -tangent;
        const GridTexel& t = cursor.Texel();
        float nx = float(t.MapNormalX) - 128.0f + float(t.DepthNormalX);
        float ny = float(t.MapNormalY) - 128.0f + float(t.DepthNormalY);
        ClampToDisc126(nx, ny);
        nx = (nx - 128.0f) / 127.0f;
        ny = (ny - 128.0f) / 127.0f;
        // The remaining length for a unit vector, held at 0 so that rounding cannot produce the
        // root of a negative number.
        const float zz = 1.0f - nx * nx - ny * ny;
        const float nz = zz > 0.0f ? std::sqrt(zz) : 0.0f;
        mapped = (tangent * nx - bitangent * ny + normal * nz).Normalized();
    }

    Store(r.Tangent, tangent);
    Store(r.Bitangent, bitangent);
    Store(r.Normal, normal);
    Store(r.MappedNormal, mapped);
    Store(r.Position, Blend(position0, position1, position2, w0, b1, b2));
}

void TriRast3D::OnPixel(int x, int y, float, float b1, float b2) {
    if (!records || x < 0 || y < 0 || x >= width || y >= height) return;
    // Row by row: x = 5, y = 2 in a width of 100 is record 205.
    TexelGeometry& g = records[size_t(x) + size_t(y) * size_t(width)];
    const auto at = [&](const AttributePlane& p) { return p.base + p.perB1 * b1 + p.perB2 * b2; };
    Store(g.Attribute0, at(attribute0));
    Store(g.Attribute1, at(attribute1).Normalized());
    Store(g.Attribute2, at(attribute2));
    Store(g.Attribute3, at(attribute3));
    g.FaceIndex = faceIndex;
}

}  // namespace scene
