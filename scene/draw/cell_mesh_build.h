#pragma once
// The cell mesh builders' shared parts: the scratch lists every build
// reuses (process-wide, main thread only), the face walk of a cell with its
// checks, and the hand-over of a finished mesh to the cell mesh table.

#include <cstdint>
#include <vector>

#include "ClassEngine/unihash.h"
#include "scene/mesh/triangulate.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/paint_scene.h"

namespace scene {

// A quantity at patch parameters (s, r) between its values at corners 0..3
// (at (0, 0), (1, 0), (1, 1), (0, 1)).
template <class T>
T Bilinear(const T q[4], float s, float r) {
    return q[0] + (q[1] - q[0]) * s + (q[3] - q[0]) * r + (q[0] + q[2] - q[1] - q[3]) * (s * r);
}

// Indices of one mesh are 32-bit above these vertex counts.
constexpr int kPatchMeshWideAbove = 40000;
constexpr int kGeometryMeshWideAbove = 64000;

struct CellMeshScratch {
    std::vector<PreviewVertex> preview;
    std::vector<TangentFrameVertex> tangent;
    std::vector<uint32_t> indices;
    std::vector<int> codes;
    std::vector<int> loop;  // one face's corner loop, the closing repeat included
    // Both grow as they fill (GrowIfLoaded after each insertion): one cell
    // may hold most of a large model.
    UniHash<uint32_t, int> cornerVertex{3517};  // corner (or tagged edge) → vertex
    UniHash<UniKey3, int> edgePoints{3517};     // (corner, corner, code) → vertex
    int grid[16 * 16] = {};
    // The texel-store and geometry builder: corners in order of first use,
    // one polygon's slots, the polygon and the quads to tessellate.
    std::vector<int> slotCorners;
    std::vector<int> polygonSlots;
    app::TriangulatedPolygon polygon;
    std::vector<int> quads;

    // Empties the lists and maps for the next mesh, keeping their memory.
    void Begin();
};
CellMeshScratch& Scratch();

// The scene's face cell table's faces under the cell key whose render
// target is renderTarget and that are visible, in table order, each with its
// corner loop in scratch.loop; faces whose loop names a corner, vertex or
// normal outside the scene's arrays are passed over.
template <class Fn>
void ForEachCellFace(PaintScene& scene, const UniKey3& cell, int renderTarget, Fn&& fn);

bool LoadFaceLoop(const PaintScene& scene, int face, std::vector<int>& loop);

// Gives the mesh its data, uploads it and adds it to the table under the
// cell key. Vertices of the mesh's stride; 32-bit indices when wide.
void FinishCellMesh(PaintScene& scene, const UniKey3& cell, CellDrawEntry* mesh, int format, const void* vertices,
                    int vertexCount, int vertexSize, const std::vector<uint32_t>& indices, bool wide);

// The two halves of PaintScene::BuildCellMeshes.
void BuildPatchCellMesh(PaintScene& scene, const UniKey3& cell, int renderTarget);
void BuildGeometryCellMesh(PaintScene& scene, const UniKey3& cell, int renderTarget);

template <class Fn>
void ForEachCellFace(PaintScene& scene, const UniKey3& cell, int renderTarget, Fn&& fn) {
    std::vector<int>& loop = Scratch().loop;
    UniHash<UniKey3, int>::Iterator it;
    scene.CoarseCellFaces.BeginKey(cell, it);
    while (const int* f = scene.CoarseCellFaces.NextValue(it)) {
        if (*f < 0 || *f >= scene.Faces.NValues) continue;
        const FacePatch& face = scene.Faces[*f];
        if (face.RenderTarget != renderTarget || !face.Visible) continue;
        if (!LoadFaceLoop(scene, *f, loop)) continue;
        fn(*f, face, loop);
    }
}

}  // namespace scene
