// New faces from an outline the user drew: one face through a loop of
// existing vertices, one face through a chain of clicked points (free
// points become vertices) and a fan of triangles that caps a hole. Each
// builds its mirror copy first under symmetry, winds the new face towards
// the viewer and ends with the topology upkeep.
#include <algorithm>
#include <cmath>

#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "retopo/uv/uv_map_tool.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec3;

namespace {

cVec3 CameraDirection() {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    return camera ? camera->forward : cVec3(0, 0, -1);
}

// The loop normal about c; true when the loop faces away from the viewer
// looking along view, so its order is to be reversed.
bool FacesAway(const DynArray<cVec3>& corners, const cVec3& c, const cVec3& view) {
    cVec3 n(0, 0, 0);
    const int count = corners.NValues;
    for (int i = 0; i < count; ++i) n += cVec3::Cross(corners[i] - c, corners[(i + 1) % count] - c);
    return n.Dot(view) > 0;
}

// The mirror partners of the loop walked from its end, or false when one
// entry has none.
bool MirrorLoop(const ClusteredMesh& mesh, const DynArray<int>& loop, DynArray<int>& out) {
    out.NValues = 0;
    for (int i = loop.NValues - 1; i >= 0; --i) {
        const int m = mesh.GetMirrorVert(loop[i]);
        if (m < 0) return false;
        out.Add(m);
    }
    return true;
}

void RunUpkeep(ClusteredMesh& mesh) {
    mesh.RebuildConnectivity();
    mesh.UpdateNormals(true);
    mesh.ValidateTopology(false);
    mesh.RebuildFaceIndex();
    mesh.Changed = true;
}

}  // namespace

void ClusteredMesh::AddPolygon(DynArray<int>& loop, bool isMirrorCall) {
    if ((paint::SymmetryFlags & 7) != 0 && !isMirrorCall) {
        DynArray<int> mirrored;
        if (MirrorLoop(*this, loop, mirrored)) AddPolygon(mirrored, true);
    }
    for (int v : loop)
        if (v < 0 || v >= Positions.NValues) return;
    if (loop.NValues == 0) return;
    DynArray<cVec3> corners;
    cVec3 c(0, 0, 0);
    for (int v : loop) corners.Add(Positions[v]), c += Positions[v];
    c = c / float(loop.NValues);
    if (FacesAway(corners, c, CameraDirection())) ReverseIntList(loop);
    SelFaces.NValues = 0;
    const int f = AddFace(0, -1, -1);
    DynArray<int> ring;
    for (int v : loop) ring.Add(v);
    ring.Add(loop[0]);
    SetFaceVerts(f, ring);
    RunUpkeep(*this);
}

void ClusteredMesh::AddCap(DynArray<int>& loop, int centre, bool isMirrorCall) {
    if (centre < 0 || centre >= Positions.NValues) return;
    for (int v : loop)
        if (v < 0 || v >= Positions.NValues) return;
    if ((paint::SymmetryFlags & 7) != 0 && !isMirrorCall) {
        DynArray<int> mirrored;
        if (MirrorLoop(*this, loop, mirrored)) {
            const int mc = AddMirrorVert(centre);
            if (mc >= 0) AddCap(mirrored, mc, true);
        }
    }
    const int n = loop.NValues;
    if (n == 0) return;
    cVec3 view = CameraDirection();
    if (isMirrorCall) MirrorDirection(view);
    DynArray<cVec3> corners;
    for (int v : loop) corners.Add(Positions[v]);
    if (FacesAway(corners, Positions[centre], view)) ReverseIntList(loop);
    SelFaces.NValues = 0;
    for (int k = 0; k < n; ++k) {
        const int f = AddFace(0, -1, -1);
        const int ring[4] = {loop[k], loop[(k + 1) % n], centre, loop[k]};
        SetFaceVerts(f, ring, 4);
    }
    if (isMirrorCall) return;
    RunUpkeep(*this);
}

void UV_map_Tool::AddChainPolygon(DynArray<CutPoint>& chain, bool isMirrorCall) {
    ClusteredMesh& mesh = Mesh;
    const int flags = paint::SymmetryFlags & 7;
    for (const CutPoint& p : chain)
        if (p.Vertex >= mesh.Positions.NValues) return;
    if (flags != 0 && !isMirrorCall && !ui::opt::ShowMirrored) {
        DynArray<CutPoint> mirrored;
        bool whole = true;
        for (const CutPoint& p : chain) {
            CutPoint m;
            if (p.Vertex < 0) {
                m.Position = p.Position;
                MirrorPoint(m.Position);
            } else {
                m.Vertex = mesh.GetMirrorVert(p.Vertex);
                if (m.Vertex < 0) {
                    whole = false;
                    break;
                }
                m.Position = mesh.Positions[m.Vertex];
            }
            mirrored.Add(m);
        }
        if (whole) AddChainPolygon(mirrored, true);
    }
    if (chain.NValues < 4) return;
    // Near-duplicates count as one corner.
    for (int i = 1; i < chain.NValues;) {
        if ((chain[i].Position - chain[i - 1].Position).Length() < 0.01f) {
            for (int j = i + 1; j < chain.NValues; ++j) chain[j - 1] = chain[j];
            chain.NValues -= 1;
        } else {
            ++i;
        }
    }
    const int n = chain.NValues;
    if (n < 4) return;
    chain[n - 1] = chain[0];
    cVec3 c(0, 0, 0);
    for (int i = 1; i < n; ++i) c += chain[i].Position;
    c = c / float(n - 1);
    cVec3 view = CameraDirection();
    if (isMirrorCall) MirrorDirection(view);
    DynArray<cVec3> corners;
    for (int i = 0; i < n - 1; ++i) corners.Add(chain[i].Position);
    const bool reversed = FacesAway(corners, c, view);
    if (reversed) std::reverse(chain.Values, chain.Values + n);
    const int f = mesh.AddFace(0, -1, -1);
    DynArray<int> ring;
    for (int k = 0; k < n; ++k) {
        CutPoint& p = chain[k % (n - 1)];
        if (p.Vertex < 0) p.Vertex = mesh.AddVertex(p.Position, cVec3(0, 0, 1));
        ring.Add(p.Vertex);
    }
    chain[n - 1] = chain[0];
    if (reversed) std::reverse(chain.Values, chain.Values + n);
    mesh.SetFaceVerts(f, ring);
    RunUpkeep(mesh);
}

}  // namespace retopo
