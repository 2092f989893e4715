// The cut of a surface-mode volume by the stroke's screen area: the
// triangles under the area go to the mesh boolean with a cutter built from
// the area, and the result goes back into the cells it came from.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "comms/render/batches.h"
#include "paint/strokes/projection_scope.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/tool/area_dab.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/cells/field_surface.h"
#include "voxel/settings/outline.h"
#include "voxel/core/rect_cutter.h"
#include "voxel/cells/surface_cut.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

bool BrushShiftFlag = false;

namespace {

using comms::cVec3;

constexpr float kCutScale = 2048.0f;
constexpr float kNear = 5.0f;
// Largest coordinate that stays within 32 bits once scaled.
constexpr double kLargestScaled = 2147483000.0;

// Volume to world of the field.
comms::cMat4 FieldMatrix = [] {
    comms::cMat4 m;
    m.SetIdentity();
    return m;
}();
// The depth limit takes part.
bool FieldLimited = true;

struct CutVertex {
    int32_t index;  // in the cut mesh
};

// A vertex of the cut mesh keyed by its volume-wide id.
using CutVertexTable = UniHash<uint32_t, CutVertex>;

// The signed field of a shape drawn from the stroke's points (negative
// outside the outline); the shape buffer itself holds inside distances
// only, 0 everywhere outside.
paint::CurveBuffer SignedOutline;

bool DrawnFromPoints() {
    const int shape = paint::ShapeMode;
    return shape == paint::kShapeLasso || shape == paint::kShapeContour || shape == paint::kShapeSpline;
}

float FieldThrough(const comms::cMat4& toWorld, const cVec3& volumePoint, bool limited) {
    cVec3 p = volumePoint;
    TransformPoint(toWorld, p);
    // While drawing on the outline's plane the area keeps to its side of it
    // (a quarter of the plane distance, world units).
    const float onPlane = limited && DrawOnPlane && Outline.shape ? 0.25f * Outline.Field(p) : INFINITY;
    paint::WorldToScreen(p);
    // Shapes drawn from points read the signed outline field.
    float f = DrawnFromPoints() && SignedOutline.Data ? SignedOutline.Sample(p.x, p.y)
                                                      : paint::MaskShapeDistance(p.x, p.y);
    if (limited && paint::EnableFarPlane)
        f = std::min(f + paint::MaskBorderMargin(), (paint::FarPlaneDepth - p.z) / 0.01f);
    f = std::min(f, onPlane);
    if (BrushShiftFlag) f = -f;
    return f;
}

float FieldAt(const cVec3& volumePoint, bool limited) { return FieldThrough(FieldMatrix, volumePoint, limited); }

float PlainField(const cVec3& p) { return FieldAt(p, false); }

struct TakingPart {
    int32_t x, y, z;
    VoxelCell* cell;
};

// The result triangles put back into the cells: the tag names the cell of
// the cut list (0: the cell that holds the triangle's centre).
void PutBack(VolumeObject& volume, const CsgMesh& result, const std::vector<TakingPart>& cut) {
    struct Local {
        UniHash<int32_t, int32_t> vertexOf{257};  // result vertex -> cell-mesh index
    };
    UniHash<UniKey3, int32_t> cellIndex(1021);
    std::vector<TakingPart> touched;
    std::vector<Local*> locals;
    auto destination = [&](int32_t x, int32_t y, int32_t z) -> int {
        if (const int32_t* i = cellIndex.Get(KeyOf(x, y, z))) return *i;
        VoxelCell* cell = volume.GetCell(x, y, z, true, true);
        if (!cell) return -1;
        cell->EnsureMesh();
        const int i = int(touched.size());
        touched.push_back({x, y, z, cell});
        locals.push_back(new Local());
        cellIndex.Add(KeyOf(x, y, z), i);
        cell->flags |= kCellInEdit;
        return i;
    };
    for (int t = 0; t < result.triangles.Count(); ++t) {
        const CsgTriangle& tri = result.triangles[t];
        if (tri.tag < 0) continue;
        int d = -1;
        if (tri.tag > 0 && size_t(tri.tag - 1) < cut.size()) {
            const TakingPart& c = cut[size_t(tri.tag - 1)];
            d = destination(c.x, c.y, c.z);
        } else {
            cVec3 sum(0, 0, 0);
            for (int k = 0; k < 3; ++k) sum = sum + result.vertices[tri.corners[k]].position;
            const cVec3 centre = sum * (1.0f / 6144.0f);
            d = destination(int32_t(std::lround(centre.x)) >> 3, int32_t(std::lround(centre.y)) >> 3,
                            int32_t(std::lround(centre.z)) >> 3);
        }
        if (d < 0) continue;
        CellMesh& mesh = *touched[size_t(d)].cell->mesh;
        uint16_t corner[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            const int32_t rv = tri.corners[k];
            if (const int32_t* local = locals[size_t(d)]->vertexOf.Get(rv)) {
                corner[k] = uint16_t(*local);
                continue;
            }
            if (mesh.vertices.Count() >= 65535) {
                ok = false;
                break;
            }
            const CsgVertex& src = result.vertices[rv];
            CellVertex v{};
            const cVec3 p = src.position * (1.0f / kCutScale);
            v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
            cVec3 n = src.normal;
            n.NormalizeOr(cVec3(0, 0, 0));
            v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
            v.edgeCode = kNoLatticeEdge;
            v.freeze = 0;
            const int index = mesh.vertices.Add(v);
            const uint32_t id = src.sourceId > 0 ? uint32_t(src.sourceId) : uint32_t(volume.vertexIdPool.Take());
            while (mesh.vertexIds.Count() < index) mesh.vertexIds.Add(0);
            mesh.vertexIds.Add(id & kVertexIdMask);
            locals[size_t(d)]->vertexOf.Add(rv, index);
            corner[k] = uint16_t(index);
        }
        if (!ok) continue;
        for (uint16_t c : corner) mesh.indices.Add(c);
    }
    for (size_t i = 0; i < touched.size(); ++i) {
        TakingPart& c = touched[i];
        c.cell->flags &= uint8_t(~kCellInEdit);
        for (int l = 0; l < c.cell->mesh->layers.Count(); ++l)
            CellMeshLayer::FitToVertexCount(*c.cell->mesh, c.cell->mesh->layers[l]);
        volume.MarkCellChanged(c.x, c.y, c.z, true, false);
        delete locals[i];
    }
}

bool UsesRectCutter(int shape) { return shape == paint::kShapeSquare || shape == paint::kShapeRectangle; }

// The rectangle cutter of the area rectangle over the box (volume space):
// the projection takes volume points through the field's matrix while it is
// built. As built its triangles face into the tube (the window's y axis
// runs downwards), so they are turned over to face out for the boolean; once
// more when that matrix mirrors, and once more (inside out) while Shift is
// held.
void BuildRectCutter(CsgMesh& cutter, const cVec3& boxMin, const cVec3& boxMax) {
    const float* r = paint::ShapeState().rect;
    CutterRect rect{r[0], r[1], r[2], r[3]};
    if (rect.w < 0) rect.x += rect.w, rect.w = -rect.w;
    if (rect.h < 0) rect.y += rect.h, rect.h = -rect.h;
    {
        const paint::ProjectionScope view(FieldMatrix);
        BuildRectCutterMesh(cutter, rect, boxMin, boxMax, kCutScale);
    }
    if ((FieldMatrix.Determinant() < 0) == BrushShiftFlag) cutter.Invert();
}

}  // namespace

void SetScreenAreaFieldMatrix(const comms::cMat4& volumeToWorld) { FieldMatrix = volumeToWorld; }

float ScreenAreaField(const comms::cVec3& volumePoint) { return FieldAt(volumePoint, FieldLimited); }

float PrimitiveFieldAt(float x, float y, float z) {
    const comms::cMat4* shape = comms::RenderSystem::GetSceneParams();
    return FieldThrough(shape ? *shape : comms::cMat4::Identity, cVec3(x, y, z), FieldLimited);
}

bool ScreenAreaIsEmpty() { return DrawnFromPoints() && !paint::SelectionShapeBuffer.Data; }

void PrepareScreenAreaField() {
    SignedOutline.Free();
    if (DrawnFromPoints()) SignedOutline.BuildSmooth(paint::StrokePointList, false);
    Outline.Refresh();
}

void ReleaseScreenAreaField() { SignedOutline.Free(); }

namespace {

// The field prepared for one operation and released after it.
struct FieldScope {
    FieldScope() { PrepareScreenAreaField(); }
    ~FieldScope() { ReleaseScreenAreaField(); }
    FieldScope(const FieldScope&) = delete;
    FieldScope& operator=(const FieldScope&) = delete;
};

}  // namespace

bool CutSurfaceCells(VolumeObject& volume) {
    if (ScreenAreaIsEmpty()) return true;
    FieldScope field;
    volume.DropSurfaceCache();
    volume.surfaceMode = 1;
    volume.AssignVertexIds();
    cVec3 boxMin(1e30f, 1e30f, 1e30f), boxMax(-1e30f, -1e30f, -1e30f);
    // The gathering runs with the limits off; the limited field keeps them.
    const bool farPlane = paint::EnableFarPlane;

    CsgMesh cutMesh, cutter, result;
    CutVertexTable vertexOf(50000);
    std::vector<TakingPart> cut;
    bool overflow = false;
    bool wholeOutside = false;
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (cell->samples) {
            volume.FreeSampleBlock(cell->samples);
            cell->samples = nullptr;
        }
        cell->uniform = 0;
        cell->flags = uint8_t(cell->flags & ~(kCellOutside | kCellInside));
        CellMesh* mesh = cell->mesh;
        if (!mesh) return;
        const int n = mesh->vertices.Count();
        if (n == 0 || mesh->vertexIds.Count() < n) return;
        std::vector<float> plain(static_cast<size_t>(n)), limited(static_cast<size_t>(n));
        bool takesPart = false;
        paint::EnableFarPlane = false;
        for (int i = 0; i < n; ++i) {
            const CellVertex& v = mesh->vertices[i];
            plain[size_t(i)] = PlainField(cVec3(v.position[0], v.position[1], v.position[2]));
            takesPart = takesPart || plain[size_t(i)] > -kNear;
        }
        paint::EnableFarPlane = farPlane;
        if (!takesPart) return;
        for (int i = 0; i < n; ++i) {
            const CellVertex& v = mesh->vertices[i];
            limited[size_t(i)] = farPlane ? FieldAt(cVec3(v.position[0], v.position[1], v.position[2]), true)
                                          : plain[size_t(i)];
        }
        volume.GetCell(x, y, z, false, true);
        volume.MarkCellChanged(x, y, z, true, false);
        const int tag = int(cut.size()) + 1;
        cut.push_back({x, y, z, cell});
        DynArray<uint16_t> kept;
        const int corners = mesh->indices.Count() / 3 * 3;
        for (int t = 0; t < corners; t += 3) {
            const int c[3] = {mesh->indices[t], mesh->indices[t + 1], mesh->indices[t + 2]};
            if (c[0] >= n || c[1] >= n || c[2] >= n) continue;
            bool allIn = true, someLimited = false, somePlain = false, allOut = true;
            for (int k : c) {
                allIn = allIn && limited[size_t(k)] >= kNear;
                someLimited = someLimited || limited[size_t(k)] > -kNear;
                somePlain = somePlain || plain[size_t(k)] > -kNear;
                allOut = allOut && plain[size_t(k)] <= -kNear;
            }
            if (allOut) wholeOutside = true;
            if (allIn) continue;  // inside the area: cut away
            if (!(someLimited && somePlain)) {
                for (int k : c) kept.Add(uint16_t(k));
                continue;
            }
            int index[3];
            for (int k = 0; k < 3; ++k) {
                const uint32_t id = mesh->vertexIds[c[k]] & kVertexIdMask;
                if (const CutVertex* found = vertexOf.Get(id)) {
                    index[k] = found->index;
                    continue;
                }
                const CellVertex& v = mesh->vertices[c[k]];
                for (int a = 0; a < 3; ++a) {
                    const double s = double(v.position[a]) * kCutScale;
                    if (!(std::fabs(s) <= kLargestScaled)) overflow = true;
                }
                const cVec3 p(v.position[0], v.position[1], v.position[2]);
                boxMin = cVec3::Min(boxMin, p);
                boxMax = cVec3::Max(boxMax, p);
                index[k] = cutMesh.AddVertex(p.x * kCutScale, p.y * kCutScale, p.z * kCutScale, -1, int(id), 0, 0);
                vertexOf.Add(id, CutVertex{index[k]});
            }
            cutMesh.AddTriangle(index[0], index[1], index[2], tag);
        }
        mesh->indices.Free();
        for (int i = 0; i < kept.Count(); ++i) mesh->indices.Add(kept[i]);
    });

    bool failed = overflow;
    if (!failed && cutMesh.triangles.Count() > 0) {
        const cVec3 grow(4, 4, 4);
        boxMin = boxMin - grow;
        boxMax = boxMax + grow;
        if (UsesRectCutter(paint::ShapeMode)) {
            BuildRectCutter(cutter, boxMin, boxMax);
        } else {
            comms::cMat4 grid = comms::cMat4::FromMat3(comms::cMat3::RotationY(float(comms::RandomIntInRange(0, 32768)) / 1000.0f), cVec3(0, 0, 0)) *
                                comms::cMat4::RotationX(float(comms::RandomIntInRange(0, 32768)) / 1000.0f);
            BuildFieldSurface(cutter, grid, ScreenAreaField, boxMin, boxMax, kCutScale);
        }
        CsgMesh::Boolean(result, cutMesh, cutter, true, true);
        failed = result.failed != 0 || (result.triangles.Count() == 0 && !wholeOutside);
    } else if (!failed) {
        failed = !wholeOutside && !cut.empty();
    }
    if (failed) {
        // Nothing is cut: the cells that took part get their meshes back from
        // the snapshots their backup made.
        for (const TakingPart& c : cut) {
            CellMesh* mesh = c.cell->mesh;
            if (!mesh) continue;
            if (mesh->referenceVertices.Count() > 0) mesh->referenceVertices.CopyTo(mesh->vertices);
            mesh->referenceIndices.CopyTo(mesh->indices);
            volume.MarkCellChanged(c.x, c.y, c.z, true, false);
        }
        ShowBooleanFailure();
        return false;
    }
    // A cell left without triangles loses its mesh (only now: until the cut
    // holds, the mesh keeps the snapshots the undo step restores from). The
    // snapshots go to the cell's backup first, or the undo step would find
    // the cell without its mesh once the result has been put back into it.
    for (const TakingPart& c : cut) {
        CellMesh* mesh = c.cell->mesh;
        if (!mesh || mesh->indices.Count() != 0) continue;
        if (VoxelCell* b = c.cell->backup; b && mesh->referenceIndices.Count() > 0) {
            b->EnsureMesh();
            if (b->mesh->indices.Count() == 0 && b->mesh->vertices.Count() == 0) {
                mesh->referenceIndices.CopyTo(b->mesh->indices);
                mesh->referenceVertices.CopyTo(b->mesh->vertices);
            }
        }
        c.cell->FreeMesh();
    }
    // Vertex normals as the cell meshes keep them (against the boolean's
    // face normals).
    result.ComputeNormals();
    PutBack(volume, result, cut);
    volume.changedMark = 1;
    volume.octreeRebuild = 1;
    return true;
}

bool CutSurfaceByScreenArea(VolumeObject& volume, const comms::cMat4& matrix) {
    SetScreenAreaFieldMatrix(matrix);
    bool done = false;
    VolumeObject* keep = CurrentVolume;
    CurrentVolume = &volume;
    ApplyDabToCurrentVolume([&](const comms::cMat4&) {
        if (!CurrentVolume) return;
        const paint::ProjectionScope view;
        SetScreenAreaFieldMatrix(CurrentVolume->volumeToWorld);
        done = CutSurfaceCells(*CurrentVolume) || done;
    });
    CurrentVolume = keep;
    return done;
}

namespace {

float AreaFieldAt(float x, float y, float z) { return ScreenAreaField(cVec3(x, y, z)); }

}  // namespace

void CloseSurfaceByScreenArea(VolumeObject& volume, const comms::cMat4& matrix) {
    if (ScreenAreaIsEmpty()) return;
    FieldScope field;
    SetScreenAreaFieldMatrix(matrix);
    VolumeObject* keep = CurrentVolume;
    CurrentVolume = &volume;
    ApplyDabToCurrentVolume([&](const comms::cMat4&) {
        VolumeObject* v = CurrentVolume;
        if (!v) return;
        // The field sees the volume as the alternate volume is placed (under
        // the symmetry driver: the copy's mirrored placement).
        const VolumeObject* placed = CurrentVolumeAlt ? CurrentVolumeAlt : v;
        const paint::ProjectionScope view;
        SetScreenAreaFieldMatrix(placed->volumeToWorld);
        v->SubtractShapeFromSurface(AreaFieldAt);
        SetScreenAreaFieldMatrix(matrix);
    });
    CurrentVolume = keep;
    volume.changedMark = 1;
}

}  // namespace voxel
