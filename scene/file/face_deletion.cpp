// Deleting faces of the paint model and dropping the elements no face uses:
// every array that refers to faces, corners, positions and normals by index
// is compacted and renumbered, so that afterwards indices are dense again.

#include <algorithm>

#include "ClassEngine/bitarray.h"
#include "comms/render/render.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/elements.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

// Rewrites a list through a remap; false when an entry falls outside it or
// maps to nothing.
bool RemapList(comms::cList<int>& list, const DynArray<int>& remap) {
    bool ok = true;
    for (int& v : list) {
        if (v < 0 || v >= remap.Count() || remap[v] < 0) {
            ok = false;
            continue;
        }
        v = remap[v];
    }
    return ok;
}

void DropAllCellMeshes(PaintScene& s) {
    decltype(s.CellDrawEntries)::Iterator it;
    s.CellDrawEntries.Begin(it);
    while (CellDrawEntry** entry = s.CellDrawEntries.NextValue(it)) delete *entry;
    s.CellDrawEntries.Reset();
}

int16_t Renumbered16(int value, const DynArray<int>& remap) {
    if (value < 0 || value >= remap.Count() || remap[value] < 0) return int16_t(value < 0 ? value : 0);
    return int16_t(remap[value]);
}

}  // namespace

void PaintScene::DeleteFaces(DynArray<int>& list) {
    if (list.Count() == 0) return;
    const int F = Faces.Count();

    // A Ptex face goes with all its sub-faces.
    if (SubFaceLists.Count() > 0) {
        BitArray marked;
        for (int f : list) {
            const int group = f >= 0 && f < F ? MapFaceIndex(f) : -1;
            if (group >= 0 && group < SubFaceLists.Count()) marked.Set(group, true);
        }
        DynArray<int> expanded;
        for (int f = 0; f < F; ++f) {
            const int group = MapFaceIndex(f);
            if (group >= 0 && marked.Test(group)) expanded.Add(f);
        }
        for (int f : list)
            if (f >= 0 && f < F && MapFaceIndex(f) < 0) expanded.Add(f);
        std::sort(expanded.begin(), expanded.end());
        list.NValues = 0;
        for (int f : expanded)
            if (list.Count() == 0 || list[list.Count() - 1] != f) list.Add(f);
        for (int g = SubFaceLists.Count() - 1; g >= 0; --g)
            if (marked.Test(g)) SubFaceLists.RemoveMember(g);
        marked.Free();
    }

    DirtyFaces.Clear();
    for (int f : list) {
        if (f < 0 || f >= F) continue;
        RemoveFaceTopology(f);
        Faces[f].FreeBuffers();
    }

    // Faces that still have corners stay, moved down to their new index.
    DynArray<int> faceRemap, flat;
    faceRemap.AddCopies(-1, F);
    BitArray usedCorners, usedPositions, usedNormals;
    DynArray<int> loop;
    int kept = 0;
    for (int f = 0; f < F; ++f) {
        loop.NValues = 0;
        ForEachLoopEntry(*this, f, [&](int c) { loop.Add(c); });
        if (loop.Count() == 0) continue;
        flat.Add(loop.Count());
        for (int c : loop) {
            flat.Add(c);
            if (c < 0 || c >= Corners.Count()) continue;
            usedCorners.Set(c, true);
            usedPositions.Set(int(Corners[c].VertexIndex), true);
            usedNormals.Set(int(Corners[c].NormalIndex), true);
        }
        faceRemap[f] = kept;
        if (kept != f) {
            FacePatch& to = Faces[kept];
            FacePatch& from = Faces[f];
            to.FreeBuffers();
            to.Level = from.Level, to.SeamMask = from.SeamMask, to.FreezeState = from.FreezeState;
            to.NeighbourBelow = from.NeighbourBelow, to.NeighbourAbove = from.NeighbourAbove;
            to.NeighbourLeft = from.NeighbourLeft, to.NeighbourRight = from.NeighbourRight;
            to.Material = from.Material, to.SubObject = from.SubObject, to.Flags = from.Flags;
            to.RenderTarget = from.RenderTarget, to.TextureSet = from.TextureSet;
            to.Width = from.Width, to.Height = from.Height, to.Value = from.Value;
            to.Visible = from.Visible, to.Paintable = from.Paintable, to.DrawFlag = from.DrawFlag;
            to.MarkerU = from.MarkerU, to.MarkerV = from.MarkerV;
            std::copy(from.Cell, from.Cell + 3, to.Cell);
            to.MicroVertices = from.MicroVertices, from.MicroVertices = nullptr;
            to.TexelList = from.TexelList, from.TexelList = nullptr;
            to.CachedSnapshot = from.CachedSnapshot, from.CachedSnapshot = nullptr;
            to.LayerBlocks = std::move(from.LayerBlocks);
            from.LayerBlocks = DynArray<FaceLayerBlock>();
        }
        ++kept;
    }
    for (int f = kept; f < F; ++f) Faces[f].FreeBuffers();
    Faces.NValues = kept;
    if (FaceSourceMaterials.Count() == F) {
        for (int f = 0; f < F; ++f)
            if (faceRemap[f] >= 0) FaceSourceMaterials[faceRemap[f]] = FaceSourceMaterials[f];
        FaceSourceMaterials.NValues = kept;
    }

    // Positions with their unshifted copies.
    DynArray<int> positionRemap;
    positionRemap.AddCopies(-1, Vertices.Count());
    const bool withSources = SourcePositions.Count() == Vertices.Count();
    int np = 0;
    for (int v = 0; v < Vertices.Count(); ++v) {
        if (!usedPositions.Test(v)) continue;
        positionRemap[v] = np;
        Vertices[np] = Vertices[v];
        if (withSources) SourcePositions[np] = SourcePositions[v];
        ++np;
    }
    Vertices.NValues = np;
    if (withSources) SourcePositions.NValues = np;

    // Normals with their locked bits.
    DynArray<int> normalRemap;
    normalRemap.AddCopies(-1, Normals.Count());
    const bool withSmooth = SmoothNormals.Count() == Normals.Count();
    const int oldNormals = Normals.Count();
    int nn = 0;
    for (int n = 0; n < oldNormals; ++n) {
        if (!usedNormals.Test(n)) continue;
        normalRemap[n] = nn;
        Normals[nn] = Normals[n];
        if (withSmooth) SmoothNormals[nn] = SmoothNormals[n];
        LockedNormals.Set(nn, LockedNormals.Test(n));
        ++nn;
    }
    for (int n = nn; n < oldNormals; ++n) LockedNormals.Set(n, false);
    Normals.NValues = nn;
    if (withSmooth) SmoothNormals.NValues = nn;

    // Corners.
    DynArray<int> cornerRemap;
    cornerRemap.AddCopies(-1, Corners.Count());
    int nc = 0;
    for (int c = 0; c < Corners.Count(); ++c) {
        if (!usedCorners.Test(c)) continue;
        cornerRemap[c] = nc;
        FaceCorner corner = Corners[c];
        const uint32_t p = corner.VertexIndex, n = corner.NormalIndex;
        corner.VertexIndex = p < uint32_t(positionRemap.Count()) && positionRemap[int(p)] >= 0 ? uint32_t(positionRemap[int(p)]) : 0;
        corner.NormalIndex = n < uint32_t(normalRemap.Count()) && normalRemap[int(n)] >= 0 ? uint32_t(normalRemap[int(n)]) : 0;
        Corners[nc++] = corner;
    }
    Corners.NValues = nc;
    usedCorners.Free(), usedPositions.Free(), usedNormals.Free();

    FaceCorners.Clear();
    EdgeFaces.Clear();

    // Ptex groups follow the remaps; groups that cannot are dropped whole.
    if (SubFaceLists.Count() > 0) {
        bool consistent = true, holdsFaces = false;
        for (int g = 0; g < SubFaceLists.Count(); ++g) {
            SubFaceList* group = SubFaceLists[g];
            if (!group) {
                consistent = false;
                break;
            }
            consistent = RemapList(group->Faces, faceRemap) && consistent;
            holdsFaces = holdsFaces || group->Faces.count > 0;
            consistent = RemapList(group->Vertices, positionRemap) && consistent;
            consistent = RemapList(group->NormalIndices, normalRemap) && consistent;
            consistent = RemapList(group->CornerIndices, cornerRemap) && consistent;
        }
        if (!consistent || !holdsFaces) SubFaceLists.Free();
    }

    // The first table again, from the flat list.
    int f = 0;
    for (int at = 0; at < flat.Count(); ++f) {
        const int n = flat[at++];
        for (int k = 0; k < n; ++k) {
            const int c = flat[at++];
            FaceCorners.Add(f, c >= 0 && c < cornerRemap.Count() && cornerRemap[c] >= 0 ? cornerRemap[c] : 0);
        }
        AddFaceEdges(f);
    }

    for (FacePatch& face : Faces) {
        for (int* link : {&face.NeighbourBelow, &face.NeighbourAbove, &face.NeighbourLeft, &face.NeighbourRight})
            *link = *link >= 0 && *link < faceRemap.Count() ? faceRemap[*link] : -1;
    }

    // The second table: keys in order, entries through the corner remap; a
    // polygon with a corner gone is dropped, the others renumbered densely.
    int lastKey = -1;
    {
        UniHash<int, int>::Iterator it;
        PolygonCorners.Begin(it);
        while (const auto* node = PolygonCorners.NextNode(it)) lastKey = std::max(lastKey, node->key);
    }
    DynArray<int> polygons;
    for (int key = 0; key <= lastKey; ++key) {
        loop.NValues = 0;
        bool keep = true;
        UniHash<int, int>::Iterator it;
        PolygonCorners.BeginKey(key, it);
        while (const int* c = PolygonCorners.NextValue(it)) {
            const int mapped = *c >= 0 && *c < cornerRemap.Count() ? cornerRemap[*c] : -1;
            if (mapped < 0) keep = false;
            loop.Add(mapped);
        }
        if (!keep || loop.Count() == 0) continue;
        polygons.Add(loop.Count());
        for (int c : loop) polygons.Add(c);
    }
    PolygonCorners.Clear();
    for (int at = 0, key = 0; at < polygons.Count(); ++key) {
        const int n = polygons[at++];
        for (int k = 0; k < n; ++k) PolygonCorners.Add(key, polygons[at++]);
    }

    CellFaces.Clear();
    CoarseCellFaces.Clear();
    UVGridFaces.Clear();
    FaceIndexMap.Free();
    FaceIndexUnmap.Free();
    DiscardFaceLayerData();
    DropAllCellMeshes(*this);
    PutFacesInCells();
    CreateMeshes();

    if (retopo::ClusteredMesh* uv = retopo::UVToolMesh()) {
        uv->DropDrawMeshes();
        uv->BuildFromPaintScene(AppScene, 1);
    }
    RemoveUnusedElements();
}

void PaintScene::DeleteSubObjectFaces(int subObject) {
    DynArray<int> list;
    for (int f = 0; f < Faces.Count(); ++f)
        if (Faces[f].SubObject == subObject) list.Add(f);
    DeleteFaces(list);
    RemoveUnusedElements();
}

void PaintScene::DeleteMaterialFaces(int material) {
    DynArray<int> list;
    for (int f = 0; f < Faces.Count(); ++f)
        if (Faces[f].Material == material) list.Add(f);
    DeleteFaces(list);
    RemoveUnusedElements();
}

void PaintScene::RemoveUnusedElements() {
    BitArray usedSets, usedTargets, usedMaterials, usedObjects;
    for (const FacePatch& face : Faces) {
        if (face.TextureSet >= 0) usedSets.Set(face.TextureSet, true);
        if (face.RenderTarget >= 0) usedTargets.Set(face.RenderTarget, true);
        usedMaterials.Set(face.Material, true);
        usedObjects.Set(face.SubObject, true);
    }
    bool changed = false;
    auto compact = [&](auto& array, BitArray& used, DynArray<int>& remap, auto&& beforeRemove) {
        remap.AddCopies(-1, array.Count());
        int next = 0;
        for (int i = 0; i < array.Count(); ++i)
            if (used.Test(i)) remap[i] = next++;
        for (int i = array.Count() - 1; i >= 0; --i) {
            if (remap[i] >= 0) continue;
            beforeRemove(i);
            array.RemoveMember(i);
            changed = true;
        }
    };
    const int oldSets = UVSets.Count();
    DynArray<int> setRemap, targetRemap, materialRemap, objectRemap;
    compact(UVSets, usedSets, setRemap, [](int) {});
    compact(RenderTargets, usedTargets, targetRemap, [&](int i) {
        MRenderTarget& rt = *RenderTargets[i];
        if (!rt.UseExternalTexture)
            for (int& t : rt.Textures)
                if (t != -1) comms::cRender::DeleteTexture(t), t = -1;
        // The low-poly meshes share vertex buffers: all go, and the next
        // draw builds them again.
        for (int m = RenderTargetMeshes.Count() - 1; m >= 0; --m) delete RenderTargetMeshes[m];
        RenderTargetMeshes.Free();
        MeshesDirty = true;
    });
    compact(Materials, usedMaterials, materialRemap, [](int) {});
    compact(SubObjects, usedObjects, objectRemap, [](int) {});

    // Texels of the kept stores name the kept materials and objects.
    for (MRenderTarget* rt : RenderTargets) {
        if (!rt || !rt->Grid) continue;
        decltype(rt->Grid->Tiles)::Iterator it;
        rt->Grid->Tiles.Begin(it);
        while (MicroVertexTile** tile = rt->Grid->Tiles.NextValue(it)) {
            if (!*tile) continue;
            for (GridTexel& t : (*tile)->Texels) {
                const int m = t.Material, o = t.SubObject;
                if (m < materialRemap.Count() && materialRemap[m] >= 0 && o < objectRemap.Count() &&
                    objectRemap[o] >= 0) {
                    t.Material = uint8_t(materialRemap[m]);
                    t.SubObject = uint8_t(objectRemap[o]);
                } else {
                    t = GridTexel{};
                }
            }
        }
    }
    for (RTUVSet* set : UVSets) {
        if (!set) continue;
        for (int i = set->MtlsList.Count() - 1; i >= 0; --i) {
            OneMtlInUVSet& entry = *set->MtlsList[i];
            const int m = entry.MtlIndex;
            if (m >= 0 && m < materialRemap.Count() && materialRemap[m] >= 0)
                entry.MtlIndex = materialRemap[m];
            else
                set->MtlsList.RemoveMember(i);
        }
    }
    if (changed) {
        ChangeMark = 1;
        (void)oldSets;
        for (FacePatch& face : Faces) {
            face.TextureSet = Renumbered16(face.TextureSet, setRemap);
            face.RenderTarget = Renumbered16(face.RenderTarget, targetRemap);
            face.Material = uint16_t(Renumbered16(face.Material, materialRemap));
            face.SubObject = uint16_t(Renumbered16(face.SubObject, objectRemap));
        }
        RebuildMaterialTypeList(*this);
        if (ActiveMaterial >= Materials.Count()) ActiveMaterial = 0;
    }
    if (PreviewImageIndex < 0 || PreviewImageIndex >= RenderTargets.Count()) PreviewImageIndex = 0;
    usedSets.Free(), usedTargets.Free(), usedMaterials.Free(), usedObjects.Free();
}

void DeleteElementFaces(int kind, int index) {
    if (kind == 0)
        AppScene.DeleteMaterialFaces(index);
    else if (kind == 1)
        AppScene.DeleteSubObjectFaces(index);
}

}  // namespace scene
