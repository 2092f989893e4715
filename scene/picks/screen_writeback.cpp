// An edited screen image of the screen bake back into a paint layer: every
// texel-store micro-vertex and patch point of the visible, paintable faces
// (and with "ShowBetaTools" every cell-mesh vertex of the shown volumes)
// is projected into the image; where its depth agrees with the bake's, it
// faces the eye and its pixel changed, the image colour is blended in.
#include <algorithm>
#include <cmath>
#include <vector>

#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/progress_box.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/picks/screen_bake.h"
#include "ui/options/option_values.h"
#include "comms/widgets/values.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/voxel_tool.h"

namespace scene {

using comms::cVec3;

float RastZ::FacingWeight(const cVec3& position, const cVec3& normal) {
    if (eyePending) {
        eyePending = false;
        comms::cMat4 inverse;
        if (comms::cMat4::Invert(projector.view, inverse)) {
            const comms::cVec4 e = inverse.GetRow(3);
            if (e.w != 0.0f) eye = comms::FromHomogeneous(e);  // a point at infinity keeps the last eye
        }
    }
    cVec3 dir = position - eye;
    dir.Normalize();
    return std::clamp(-4.0f * dir.Dot(normal) - 1.0f, 0.0f, 1.0f);
}

void RastZ::OnPixel(int column, int row, float z, float w1, float w2) {
    if (!colourBuffer || !depth) return;
    const int sw = projector.screenWidth, sh = projector.screenHeight;
    if (column < 0 || row < 0 || column >= sw || row >= sh) return;
    const size_t i = size_t(sh - 1 - row) * size_t(sw) + size_t(column);
    if (depth[i] + 0.00001f < z) return;
    depth[i] = z;
    float c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = std::clamp(colour[0][k] + (colour[1][k] - colour[0][k]) * w1 + (colour[2][k] - colour[0][k]) * w2,
                          0.0f, 255.0f);
    colourBuffer[i] = paint::PackColor(c);
}

float SampleDepthBuffer(const float* buffer, int width, int height, float x, float y) {
    constexpr float kMissing = 1000000.0f;
    if (!buffer || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e8f || std::fabs(y) > 1e8f)
        return kMissing;
    const int i0 = CellOf(x), j0 = CellOf(y);
    if (i0 < 0 || j0 < 0 || i0 >= width - 1 || j0 >= height - 1) return kMissing;
    // Sample k at (i0 + (k & 1), j0 + (k >> 1)): its edge neighbours are
    // k ^ 1 and k ^ 2, its diagonal opposite k ^ 3.
    auto at = [&](int i, int j) { return buffer[size_t(j) * size_t(width) + size_t(i)]; };
    float start[4], d[4];
    bool valid[4];
    for (int k = 0; k < 4; ++k) {
        start[k] = d[k] = at(i0 + (k & 1), j0 + (k >> 1));
        valid[k] = start[k] < kMissing;
    }
    for (int k = 0; k < 4; ++k) {
        if (valid[k]) continue;
        if (valid[k ^ 1] && valid[k ^ 2] && valid[k ^ 3]) {
            d[k] = start[k ^ 1] + start[k ^ 2] - start[k ^ 3];
            continue;
        }
        // Mirrored through a valid sample q: q + (q - the value beyond it).
        const int pi = i0 + (k & 1), pj = j0 + (k >> 1);
        float best = -1.0f;
        for (int q = 0; q < 4; ++q) {
            if (q == k || !valid[q]) continue;
            const int qi = i0 + (q & 1), qj = j0 + (q >> 1);
            const int mi = 2 * qi - pi, mj = 2 * qj - pj;
            if (mi < 0 || mj < 0 || mi >= width || mj >= height) continue;
            const float step = start[q] - at(mi, mj);
            if (best < 0.0f || std::fabs(step) < best) {
                best = std::fabs(step);
                d[k] = start[q] + step;
            }
        }
    }
    const float fx = x - float(i0), fy = y - float(j0);
    return d[0] + (d[1] - d[0]) * fx + (d[2] - d[0]) * fy + (d[3] - d[1] - d[2] + d[0]) * fx * fy;
}

namespace {

// One write-back pass: the image, its bake's depth and the mapping of
// points into it.
struct WriteBack {
    RastZ rast;
    int width = 0, height = 0;
    const float* depth = nullptr;
    const uint32_t* after = nullptr;
    const uint32_t* before = nullptr;
    float k = 1.0f;  // screen pixels to image pixels
    float originX = 0.0f, originY = 0.0f;
    bool through = false;

    // Where a point falls: pixel (column, row) counted from the bottom,
    // its index, the colour there (blue, green, red, alpha 0..255) and the
    // weight; false when the point is not written.
    struct Hit {
        int column, row;
        size_t index;
        float colour[4];
        float weight;
    };

    bool Map(const cVec3& world, const cVec3& normal, float freeze, int columnLimit, int rowLimit, Hit& h) {
        const cVec3 p = rast.projector.Project(world);
        const float X = (p.x - originX) * k, Y = (p.y - originY) * k;
        if (!std::isfinite(X) || !std::isfinite(Y) || std::fabs(X) > 1e8f || std::fabs(Y) > 1e8f) return false;
        h.column = CellOf(X - 0.5f);
        h.row = CellOf(Y + 0.5f);
        if (h.column < 0 || h.row < 0 || h.column >= columnLimit || h.row >= rowLimit) return false;
        h.index = size_t(height - 1 - h.row) * size_t(width) + size_t(h.column);
        const float facing = through ? 1.0f : rast.FacingWeight(world, normal);
        const float zs = SampleDepthBuffer(depth, width, height, X - 0.5f, float(height) - (Y + 0.5f));
        const float d = std::fabs(zs - p.z);
        if (!through && !(d < 10.0f)) return false;
        float w = through ? 1.0f : std::min((10.0f - d) / 5.0f, 1.0f) * facing;
        if (before && before[h.index] == after[h.index]) return false;
        w *= 1.0f - freeze;
        // Points that face away or are frozen are not touched.
        if (!(w > 0.0f)) return false;
        h.weight = w;
        SampleImageWrapped(after, width, height, X / float(width), 1.0f - Y / float(height), h.colour);
        return true;
    }
};

// The image colour over an old colour of coverage oldCoverage at weight w:
// the new colour (blue, green, red) and coverage.
float BlendOver(const float old[3], float oldCoverage, const float image[4], float w, float out[3]) {
    const float an = image[3] / 255.0f * w;
    const float ao = (1.0f - an) * oldCoverage;
    const float sum = ao + an;
    for (int c = 0; c < 3; ++c) out[c] = sum > 0.0f ? (old[c] * ao + image[c] * an) / sum : 0.0f;
    return sum;
}

void WriteTexelStoreFace(PaintScene& s, WriteBack& wb, int f, OneLayerInfo* layer) {
    const FacePatch& face = s.Faces[f];
    MicroVertexGrid* grid = s.GetRenderTargetGrid(face.RenderTarget);
    if (!grid || !face.TexelList) return;
    const FaceTexel* texels = face.TexelList->Texels();
    TileCursor cursor(layer->LayerID);
    for (int t = 0; t < face.TexelList->Count; ++t) {
        const FaceTexel& ft = texels[t];
        const GridTexel* gt = grid->TexelAt(ft.X, ft.Y);
        const float freeze = gt ? float(gt->Freeze) / 65535.0f : 0.0f;
        WriteBack::Hit h;
        // The rightmost column and the top row are not used for these points.
        if (!wb.Map(cVec3(ft.Position[0], ft.Position[1], ft.Position[2]) * s.DisplayScale,
                    cVec3(ft.Normal[0], ft.Normal[1], ft.Normal[2]), freeze, wb.width - 1, wb.height - 1, h))
            continue;
        if (!grid->GetTile(cursor, ft.X, ft.Y, true, true, false) || !cursor.Tile) continue;
        TileLayerEntry* entry = cursor.Tile->FindLayer(s, layer, true);
        if (!entry) continue;
        uint32_t& colour = entry->Texels[cursor.Index].Colour;
        if (h.weight < 1.0f) {
            float old[4], rgb[3];
            paint::UnpackColor(colour, old);
            const float coverage = BlendOver(old, old[3] / 255.0f, h.colour, h.weight, rgb);
            colour = paint::PackColor(rgb[0], rgb[1], rgb[2], coverage * 255.0f);
        } else {
            colour = paint::PackColor(h.colour);
        }
        cursor.Tile->MarkChanged();
    }
}

bool HoldsAnything(const LayerMicroVertex& m) {
    return m.Opacity > 0.0001f || m.Displacement.LengthSq() > 0.0f || (m.Color >> 24) != 0;
}

void WritePatchFace(PaintScene& s, WriteBack& wb, int f, int layerId) {
    const FacePatch& face = s.Faces[f];
    const int W = face.Width, H = face.Height;
    bool touched = false;
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const PatchMicroVertex& m = face.MicroVertices[j * W + i];
            WriteBack::Hit h;
            if (!wb.Map(m.Position * s.DisplayScale, m.Normal, std::clamp(m.Freeze, 0.0f, 1.0f), wb.width, wb.height,
                        h))
                continue;
            if (!touched) {
                // The undo snapshots of the face and its neighbours, before
                // the first change.
                s.EnsureFaceLayerDataOfLayer(layerId, f, true);
                s.SetFaceDirty(f);
                touched = true;
            }
            FaceLayerBlock* block = paint::GetFaceLayerData(s, f, layerId, true);
            if (!block || !block->Data) return;
            LayerMicroVertex& lp = block->Data[j * W + i];
            if (h.weight < 1.0f) {
                float old[4], rgb[3];
                paint::UnpackColor(lp.Color, old);
                lp.Opacity = BlendOver(old, std::clamp(lp.Opacity, 0.0f, 1.0f), h.colour, h.weight, rgb);
                lp.Color = (lp.Color & 0xFF000000u) | (paint::PackColor(rgb[0], rgb[1], rgb[2], 0.0f) & 0x00FFFFFFu);
            } else {
                lp.Color = (lp.Color & 0xFF000000u) |
                           (paint::PackColor(h.colour[0], h.colour[1], h.colour[2], 0.0f) & 0x00FFFFFFu);
                lp.Opacity = h.colour[3] / 255.0f;
            }
        }
    if (!touched) return;
    FaceLayerBlock* block = paint::GetFaceLayerData(s, f, layerId, false);
    if (!block || !block->Data) return;
    for (int k = 0; k < W * H; ++k)
        if (HoldsAnything(block->Data[k])) return;
    s.RemoveFaceLayerBlock(f, layerId);
}

// The cell-mesh vertices of the shown volumes. A cell is backed up for undo
// and marked changed before its first change; its vertices take the image
// by the same rule as the micro-vertices, never replaced outright.
void WriteVolumes(WriteBack& wb, int layerId) {
    for (int e = 0; e < voxel::VisibleInstances.Count(); ++e) {
        const voxel::VolumeInstance& entry = voxel::VisibleInstances[e];
        voxel::VolumeObject* volume = entry.volume;
        if (!volume) continue;
        // The cells first: the backups below change the table's cells.
        struct Cell {
            int32_t x, y, z;
        };
        std::vector<Cell> cells;
        voxel::ForEachVolumeCell(*volume, [&](voxel::VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            if (cell->mesh && cell->mesh->vertices.Count() > 0) cells.push_back({x, y, z});
        });
        for (const Cell& c : cells) {
            voxel::VoxelCell* cell = volume->FindCell(c.x, c.y, c.z);
            if (!cell || !cell->mesh) continue;
            voxel::CellMeshLayer* entryOfLayer = nullptr;
            bool touched = false;
            for (int j = 0; j < cell->mesh->vertices.Count(); ++j) {
                const voxel::CellVertex& v = cell->mesh->vertices[j];
                cVec3 world(v.position[0], v.position[1], v.position[2]);
                entry.InstanceToWorld(world);
                cVec3 normal(-v.normal[0], -v.normal[1], -v.normal[2]);
                entry.InstanceDirToWorld(normal);
                WriteBack::Hit h;
                if (!wb.Map(world, normal, float(v.freeze) / 65535.0f, wb.width, wb.height, h)) continue;
                if (!touched) {
                    touched = true;
                    cell = volume->GetCell(c.x, c.y, c.z, false, true);
                    if (!cell || !cell->mesh) break;
                    volume->MarkCellChanged(c.x, c.y, c.z, true, false);
                    volume->DropSurfaceCache();
                    volume->changedMark = 1;
                    entryOfLayer = cell->mesh->GetLayer(layerId);
                    if (!entryOfLayer) break;
                }
                if (j >= entryOfLayer->Colors.Count()) continue;
                uint32_t& colour = entryOfLayer->Colors[j];
                float old[4], rgb[3];
                paint::UnpackColor(colour, old);
                const float coverage = BlendOver(old, old[3] / 255.0f, h.colour, h.weight, rgb);
                colour = paint::PackColor(rgb[0], rgb[1], rgb[2], coverage * 255.0f);
            }
            if (touched && cell && cell->mesh) cell->mesh->SyncColorLayers();
        }
    }
}

}  // namespace

void PaintScene::ProjectImageToLayer(int layerId, int width, int height, const comms::cMat4& view, const float* depth,
                                     const uint32_t* after, const uint32_t* before) {
    if (width <= 0 || height <= 0 || !depth || !after) return;
    const paint::ScreenProjection pr = paint::CurrentScreenProjection();
    WriteBack wb;
    wb.rast.projector.view = view;
    wb.rast.projector.screenWidth = std::max(1, int(pr.width));
    wb.rast.projector.screenHeight = std::max(1, int(pr.height));
    wb.rast.projector.depthScale = pr.orthographic ? pr.orthoScale : 1.0f;
    wb.width = width;
    wb.height = height;
    wb.depth = depth;
    wb.after = after;
    wb.before = before;
    wb.k = float(ui::opt::ProjScaleFactor) / 100.0f;
    wb.through = ui::opt::ProjectionThrough;
    OneLayerInfo* layer = GetLayerById(layerId);
    layerId = layer->LayerID;

    for (int f = 0; f < Faces.NValues; ++f) {
        if ((f & 0xFFF) == 0x7FF) paint::ShowProgressText("LOADCOLOR_PROGRESS", f, Faces.NValues);
        const FacePatch& face = Faces[f];
        if (!face.Visible || !face.Paintable) continue;
        if (face.TexelList) {
            WriteTexelStoreFace(*this, wb, f, layer);
        } else if (face.MicroVertices && face.Width > 0 && face.Height > 0 &&
                   ForEachLoopEntry(*this, f, [](int) {}) == 5) {
            WritePatchFace(*this, wb, f, layerId);
        }
    }
    if (ui::opt::ShowBetaTools) WriteVolumes(wb, layerId);
}

}  // namespace scene
