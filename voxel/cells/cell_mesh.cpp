// The colour layers of a cell mesh and the cell set record.
#include "voxel/cells/cell_mesh.h"

#include "paint/strokes/packed_colour.h"
#include "voxel/core/cell_set.h"

namespace voxel {

namespace {

// Value i of an array, or `fallback` beyond its end.
template <class T>
T ValueAt(const PtrDynArray<T>& a, int i, T fallback) {
    return i >= 0 && i < a.Count() ? a[i] : fallback;
}

// Fits the list to n values, padding with `pad`.
template <class T>
void FitTo(PtrDynArray<T>& a, int n, T pad) {
    if (a.Count() > n)
        a.Truncate(n);
    else if (a.Count() < n)
        a.AddValues(pad, n - a.Count());
}

// (1 - t) A + t B per byte of two packed words, rounded.
uint32_t MixBytes(uint32_t a, uint32_t b, float t) {
    float ca[4], cb[4], mixed[4];
    paint::UnpackColor(a, ca);
    paint::UnpackColor(b, cb);
    for (int i = 0; i < 4; ++i) mixed[i] = (1 - t) * ca[i] + t * cb[i];
    paint::ClampColor255(mixed);
    return paint::PackColor(mixed);
}

uint8_t MixEmissive(uint8_t a, uint8_t b, float t) {
    const float v = (1 - t) * float(a) + t * float(b);
    return uint8_t(v > 0 ? (v < 255 ? v : 255) : 0);
}

// Appends one value to the arrays of an entry: a colour, and the specular
// and emissive values to the arrays that are not empty.
void AppendValues(CellMeshLayer& e, uint32_t colour, uint32_t specular, uint8_t emissive) {
    e.Colors.AddValues(colour, 1);
    if (e.Specular.Count() > 0) e.Specular.AddValues(specular, 1);
    if (e.Emissive.Count() > 0) e.Emissive.AddValues(emissive, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Colour layers

void CellMeshLayer::FitToVertexCount(const CellMesh& mesh, CellMeshLayer& entry) {
    const int n = mesh.VertexCount();
    FitTo(entry.Colors, n, entry.DefaultColour());
    if (entry.Specular.Count() > 0) FitTo(entry.Specular, n, 0u);
    if (entry.Emissive.Count() > 0) FitTo(entry.Emissive, n, uint8_t(0));
}

int CompareByPosition(const LayerOrderEntry& a, const LayerOrderEntry& b) {
    return a.position < b.position ? -1 : a.position > b.position ? 1 : 0;
}

CellMeshLayer* CellMesh::GetLayer(int32_t key) {
    const int n = VertexCount();
    if (n == 0) return nullptr;
    if (layers.Count() == 0) {
        for (int32_t k : {-1, 0}) {
            CellMeshLayer e{};
            e.Key = k;
            const int i = layers.AddValues(e, 1);
            layers[i].Colors.AddValues(kLayerGrey, n);
        }
    }
    if (CellMeshLayer* found = FindLayer(key)) return found;
    CellMeshLayer e{};
    e.Key = key;
    const int i = layers.AddValues(e, 1);
    layers[i].Colors.AddValues(0u, n);
    return &layers[i];
}

CellMeshLayer* CellMesh::FindLayer(int32_t key) {
    if (VertexCount() == 0) return nullptr;
    for (int i = 0; i < layers.Count(); ++i) {
        if (layers[i].Key != key) continue;
        CellMeshLayer::FitToVertexCount(*this, layers[i]);
        return &layers[i];
    }
    return nullptr;
}

void CellMesh::AppendInterpolatedVertexValues(int a, int b, float t) {
    if (a == -1 || b == -1) return;
    for (int i = 0; i < layers.Count(); ++i) {
        CellMeshLayer& e = layers[i];
        const uint32_t d = e.DefaultColour();
        const uint32_t colour = MixBytes(ValueAt(e.Colors, a, d), ValueAt(e.Colors, b, d), t);
        const uint32_t specular = MixBytes(ValueAt(e.Specular, a, 0u), ValueAt(e.Specular, b, 0u), t);
        const uint8_t emissive =
            MixEmissive(ValueAt(e.Emissive, a, uint8_t(0)), ValueAt(e.Emissive, b, uint8_t(0)), t);
        AppendValues(e, colour, specular, emissive);
    }
}

void CellMesh::AppendCopiedVertexValues(const CellMesh& source, int v) {
    for (int i = 0; i < layers.Count(); ++i) {
        CellMeshLayer& e = layers[i];
        const CellMeshLayer* from = nullptr;
        if (&source == this) {
            from = &e;
        } else {
            for (int j = 0; j < source.layers.Count() && !from; ++j)
                if (source.layers[j].Key == e.Key) from = &source.layers[j];
        }
        if (!from) {
            AppendValues(e, e.DefaultColour(), 0u, 0);
            continue;
        }
        // Read before appending: `from` may be `e` itself.
        const uint32_t colour = ValueAt(from->Colors, v, e.DefaultColour());
        const uint32_t specular = ValueAt(from->Specular, v, 0u);
        const uint8_t emissive = ValueAt(from->Emissive, v, uint8_t(0));
        AppendValues(e, colour, specular, emissive);
    }
}

void CellMesh::AppendVertexValues(const uint32_t* colours, int count) {
    for (int i = 0; i < layers.Count(); ++i) {
        CellMeshLayer& e = layers[i];
        uint32_t colour = e.DefaultColour();
        if (e.Key > 0 && i < count && colours) colour = colours[i];
        AppendValues(e, colour, 0u, 0);
    }
}

void CellMesh::AppendDefaultVertexValues() {
    for (int i = 0; i < layers.Count(); ++i) AppendValues(layers[i], layers[i].DefaultColour(), 0u, 0);
}

void CellMesh::RemoveLayer(int32_t key) {
    for (int i = 0; i < layers.Count();) {
        if (layers[i].Key != key) {
            ++i;
            continue;
        }
        layers[i].FreeArrays();
        layers.RemoveAt(i);
    }
}

// ---------------------------------------------------------------------------
// Cell set

void CellTriSet::AddCell(VolumeObject*, int32_t x, int32_t y, int32_t z, VoxelCell* cell) {
    cells.Add(CellSetEntry{cell, x, y, z});
}

void CellTriSet::Reset() {
    cells.NValues = 0;
    total = 0;
    weldTable.Clear();
}

void CellTriSet::Free() {
    cells.Free();
    total = 0;
    weldTable.Free();
}

}  // namespace voxel
