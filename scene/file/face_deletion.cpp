// Deleting faces of the paint model and dropping the elements no face uses:
// every array that refers to faces, corners, positions and normals by index
// is compacted and renumbered, so that afterwards indices are dense again.

#include <algorithm>

#include "ClassEngine/bitarray.h"
#include "comms/render/render.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/elements.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/scene_list_panels.h"
#include "ui/panels/texture_editor.h"

namespace scene {

namespace {

// Rewrites a list through a remap; false when an entry falls outside it or
// maps to nothing.
bool RemapList(comms::cList<int>& list, const DynArray<int>& remap) {
    // An entry that cannot be mapped keeps its old index while the rest are still rewritten, so
    // after false the list mixes old and new indices and must not be used.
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

// The table holds owning pointers: the entries are deleted first, then the table is reset so that
// none of them is left dangling.
void DropAllCellMeshes(PaintScene& s) {
    decltype(s.CellDrawEntries)::Iterator it;
    s.CellDrawEntries.Begin(it);
    while (CellDrawEntry** entry = s.CellDrawEntries.NextValue(it)) delete *entry;
    s.CellDrawEntries.Reset();
}

// Negative values mean no element and pass through unchanged; an index that was removed or is out
// of range becomes 0. With the remap {0, -1, 1}, 2 becomes 1, 1 becomes 0 and -1 stays -1.
int16_t Renumbered16(int value, const DynArray<int>& remap) {
    if (value < 0 || value >= remap.Count() || remap[value] < 0) return int16_t(value < 0 ? value : 0);
    return int16_t(remap[value]);
}

// The elements the kept faces still use, and where each kept element moves.
struct KeptElements {
    // Set by CompactFaces, read by the three element passes and freed at the end of
    // CompactCorners.
    BitArray corners, positions, normals;
    // Old index to new index, with -1 for an element that is dropped.
    DynArray<int> faceRemap, positionRemap, normalRemap, cornerRemap;
    // A triangle with corners 7, 8, 9 is stored as 3, 7, 8, 9. The loops have to be kept here
    // because the corner table is cleared before the new corner numbers are written to it.
    DynArray<int> flat;  // per kept face: its loop size, then its old corners
};

// A Ptex face goes with all its sub-faces.
void AddPtexSubFaces(PaintScene& s, DynArray<int>& list, int F) {
    BitArray marked;
    for (int f : list) {
        const int group = f >= 0 && f < F ? s.MapFaceIndex(f) : -1;
        if (group >= 0 && group < s.SubFaceLists.Count()) marked.Set(group, true);
    }
    DynArray<int> expanded;
    // A sweep over all faces finds the members of the marked groups, including those the caller
    // did not list.
    for (int f = 0; f < F; ++f) {
        const int group = s.MapFaceIndex(f);
        if (group >= 0 && marked.Test(group)) expanded.Add(f);
    }
    // Faces outside any group are taken over as they are; indices outside the face array are left
    // out.
    for (int f : list)
        if (f >= 0 && f < F && s.MapFaceIndex(f) < 0) expanded.Add(f);
    // Sorting puts duplicates next to each other, so the loop below can drop them by comparing
    // with the last entry kept.
    std::sort(expanded.begin(), expanded.end());
    list.NValues = 0;
    for (int f : expanded)
        if (list.Count() == 0 || list[list.Count() - 1] != f) list.Add(f);
    // From the last group down, so that a removal does not shift the groups still to be tested
    // against their old numbers.
    for (int g = s.SubFaceLists.Count() - 1; g >= 0; --g)
        if (marked.Test(g)) s.SubFaceLists.RemoveMember(g);
    marked.Free();
}

// The record of a kept face moved down to its new index, with its buffers.
void MoveFaceRecord(FacePatch& from, FacePatch& to) {
    // The destination is a deleted face or one whose record has already moved down, so whatever it
    // still holds can be released.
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
    // Ownership moves with the pointer. Without the null in the source, freeing the old record
    // later would release buffers the kept face now uses.
    to.MicroVertices = from.MicroVertices, from.MicroVertices = nullptr;
    to.TexelList = from.TexelList, from.TexelList = nullptr;
    to.CachedSnapshot = from.CachedSnapshot, from.CachedSnapshot = nullptr;
    to.LayerBlocks = std::move(from.LayerBlocks);
    from.LayerBlocks = DynArray<FaceLayerBlock>();
}

// Faces that still have corners stay, moved down to their new index; their
// loops go to the flat list and their elements are marked used.
void CompactFaces(PaintScene& s, int F, KeptElements& k) {
    k.faceRemap.AddCopies(-1, F);
    DynArray<int> loop;
    int kept = 0;
    for (int f = 0; f < F; ++f) {
        loop.NValues = 0;
        ForEachLoopEntry(s, f, [&](int c) { loop.Add(c); });
        // An empty loop is the sign of a deleted face, so RemoveFaceTopology must have run for the
        // listed faces before this. A face that had no corners to begin with is dropped as well.
        if (loop.Count() == 0) continue;
        k.flat.Add(loop.Count());
        for (int c : loop) {
            k.flat.Add(c);
            // An index outside the corner array stays in the flat list to keep the loop size
            // right, but marks nothing as used.
            if (c < 0 || c >= s.Corners.Count()) continue;
            k.corners.Set(c, true);
            k.positions.Set(int(s.Corners[c].VertexIndex), true);
            k.normals.Set(int(s.Corners[c].NormalIndex), true);
        }
        k.faceRemap[f] = kept;
        // kept is never above f, so a move overwrites only records that have already been handled.
        if (kept != f) MoveFaceRecord(s.Faces[f], s.Faces[kept]);
        ++kept;
    }
    // Records past the kept ones are cut off by the new count, so their remaining buffers are
    // freed first.
    for (int f = kept; f < F; ++f) s.Faces[f].FreeBuffers();
    s.Faces.NValues = kept;
    // Only an array that runs parallel to the faces can be moved along with them; one of another
    // length is left alone.
    if (s.FaceSourceMaterials.Count() == F) {
        for (int f = 0; f < F; ++f)
            if (k.faceRemap[f] >= 0) s.FaceSourceMaterials[k.faceRemap[f]] = s.FaceSourceMaterials[f];
        s.FaceSourceMaterials.NValues = kept;
    }
}

// Positions with their unshifted copies.
void CompactPositions(PaintScene& s, KeptElements& k) {
    k.positionRemap.AddCopies(-1, s.Vertices.Count());
    // Compared before the vertex count shrinks, since afterwards the two lengths would no longer
    // match.
    const bool withSources = s.SourcePositions.Count() == s.Vertices.Count();
    int np = 0;
    for (int v = 0; v < s.Vertices.Count(); ++v) {
        if (!k.positions.Test(v)) continue;
        k.positionRemap[v] = np;
        // The write index never passes the read index, so compacting in place loses no position
        // that is still to be read.
        s.Vertices[np] = s.Vertices[v];
        if (withSources) s.SourcePositions[np] = s.SourcePositions[v];
        ++np;
    }
    s.Vertices.NValues = np;
    if (withSources) s.SourcePositions.NValues = np;
}

// Normals with their locked bits.
void CompactNormals(PaintScene& s, KeptElements& k) {
    k.normalRemap.AddCopies(-1, s.Normals.Count());
    const bool withSmooth = s.SmoothNormals.Count() == s.Normals.Count();
    const int oldNormals = s.Normals.Count();
    int nn = 0;
    for (int n = 0; n < oldNormals; ++n) {
        if (!k.normals.Test(n)) continue;
        k.normalRemap[n] = nn;
        s.Normals[nn] = s.Normals[n];
        if (withSmooth) s.SmoothNormals[nn] = s.SmoothNormals[n];
        // The lock bit has to follow its normal to the new index, or the lock would end up on
        // another normal.
        s.LockedNormals.Set(nn, s.LockedNormals.Test(n));
        ++nn;
    }
    // Clears the bits past the new end, so that normals added later do not start out locked.
    for (int n = nn; n < oldNormals; ++n) s.LockedNormals.Set(n, false);
    s.Normals.NValues = nn;
    if (withSmooth) s.SmoothNormals.NValues = nn;
}

// Corners, naming the moved positions and normals.
void CompactCorners(PaintScene& s, KeptElements& k) {
    // Runs after the position and normal passes, because the corners are rewritten through the
    // remaps those passes fill.
    k.cornerRemap.AddCopies(-1, s.Corners.Count());
    int nc = 0;
    for (int c = 0; c < s.Corners.Count(); ++c) {
        if (!k.corners.Test(c)) continue;
        k.cornerRemap[c] = nc;
        FaceCorner corner = s.Corners[c];
        const uint32_t p = corner.VertexIndex, n = corner.NormalIndex;
        // A corner naming a position or normal without a new index falls back to element 0, which
        // keeps the stored index from pointing past the compacted array.
        corner.VertexIndex = p < uint32_t(k.positionRemap.Count()) && k.positionRemap[int(p)] >= 0 ? uint32_t(k.positionRemap[int(p)]) : 0;
        corner.NormalIndex = n < uint32_t(k.normalRemap.Count()) && k.normalRemap[int(n)] >= 0 ? uint32_t(k.normalRemap[int(n)]) : 0;
        s.Corners[nc++] = corner;
    }
    s.Corners.NValues = nc;
    k.corners.Free(), k.positions.Free(), k.normals.Free();
}

// Ptex groups follow the remaps; groups that cannot are dropped whole.
void RemapPtexGroups(PaintScene& s, const KeptElements& k) {
    if (s.SubFaceLists.Count() == 0) return;
    bool consistent = true, holdsFaces = false;
    for (int g = 0; g < s.SubFaceLists.Count(); ++g) {
        SubFaceList* group = s.SubFaceLists[g];
        if (!group) {
            // One missing group is enough to give up on all of them, so the rest are not looked
            // at.
            consistent = false;
            break;
        }
        // The call stands to the left of && so that it runs even after an earlier list has failed.
        consistent = RemapList(group->Faces, k.faceRemap) && consistent;
        holdsFaces = holdsFaces || group->Faces.count > 0;
        consistent = RemapList(group->Vertices, k.positionRemap) && consistent;
        consistent = RemapList(group->NormalIndices, k.normalRemap) && consistent;
        consistent = RemapList(group->CornerIndices, k.cornerRemap) && consistent;
    }
    // Groups refer to faces, positions, normals and corners together, so one list that fails to
    // map discards the whole set. Groups without a single face among them are discarded too.
    if (!consistent || !holdsFaces) s.SubFaceLists.Free();
}

// The first table again, from the flat list.
void RefillFaceCorners(PaintScene& s, const KeptElements& k) {
    // The flat list was filled in the order the kept faces were numbered, so counting its loops
    // gives their new face indices.
    int f = 0;
    for (int at = 0; at < k.flat.Count(); ++f) {
        const int n = k.flat[at++];
        for (int i = 0; i < n; ++i) {
            const int c = k.flat[at++];
            s.FaceCorners.Add(f, c >= 0 && c < k.cornerRemap.Count() && k.cornerRemap[c] >= 0 ? k.cornerRemap[c] : 0);
        }
        // The edges are entered once the face's whole loop is in the table.
        s.AddFaceEdges(f);
    }
}

// A link to a deleted face becomes -1, meaning no neighbour, as does any link that was negative or
// out of range.
void RenumberNeighbours(PaintScene& s, const DynArray<int>& faceRemap) {
    for (FacePatch& face : s.Faces) {
        for (int* link : {&face.NeighbourBelow, &face.NeighbourAbove, &face.NeighbourLeft, &face.NeighbourRight})
            *link = *link >= 0 && *link < faceRemap.Count() ? faceRemap[*link] : -1;
    }
}

// The second table: keys in order, entries through the corner remap; a
// polygon with a corner gone is dropped, the others renumbered densely.
void RenumberPolygonCorners(PaintScene& s, const DynArray<int>& cornerRemap) {
    // The highest key is found first so that the polygons can be visited in ascending order. An
    // empty table leaves it at -1 and the loop below does nothing.
    int lastKey = -1;
    {
        UniHash<int, int>::Iterator it;
        s.PolygonCorners.Begin(it);
        while (const auto* node = s.PolygonCorners.NextNode(it)) lastKey = std::max(lastKey, node->key);
    }
    // Loops are gathered here as size followed by corners, because the table cannot be refilled
    // while it is still being read.
    DynArray<int> loop, polygons;
    for (int key = 0; key <= lastKey; ++key) {
        loop.NValues = 0;
        bool keep = true;
        UniHash<int, int>::Iterator it;
        s.PolygonCorners.BeginKey(key, it);
        while (const int* c = s.PolygonCorners.NextValue(it)) {
            const int mapped = *c >= 0 && *c < cornerRemap.Count() ? cornerRemap[*c] : -1;
            if (mapped < 0) keep = false;
            loop.Add(mapped);
        }
        // A dropped polygon leaves no gap: if key 1 of 0, 1, 2 loses a corner, key 2 is written
        // back as key 1.
        if (!keep || loop.Count() == 0) continue;
        polygons.Add(loop.Count());
        for (int c : loop) polygons.Add(c);
    }
    s.PolygonCorners.Clear();
    for (int at = 0, key = 0; at < polygons.Count(); ++key) {
        const int n = polygons[at++];
        for (int i = 0; i < n; ++i) s.PolygonCorners.Add(key, polygons[at++]);
    }
}

}  // namespace

// Deletes the listed faces and renumbers everything that refers to them. The order matters:
// topology is removed first so that deleted faces show empty loops, the arrays are compacted next,
// and the lookup tables are rebuilt from the remaps last. With Ptex groups present, the caller's
// list is itself extended to whole groups, sorted and freed of duplicates.
void PaintScene::DeleteFaces(DynArray<int>& list) {
    if (list.Count() == 0) return;
    const int F = Faces.Count();
    if (SubFaceLists.Count() > 0) AddPtexSubFaces(*this, list, F);

    // The entries are old face indices, which mean nothing once the faces are renumbered.
    DirtyFaces.Clear();
    for (int f : list) {
        if (f < 0 || f >= F) continue;
        RemoveFaceTopology(f);
        Faces[f].FreeBuffers();
    }

    KeptElements kept;
    CompactFaces(*this, F, kept);
    CompactPositions(*this, kept);
    CompactNormals(*this, kept);
    CompactCorners(*this, kept);

    // Cleared only now, because CompactFaces still read the old loops; RefillFaceCorners fills
    // both tables again.
    FaceCorners.Clear();
    EdgeFaces.Clear();
    RemapPtexGroups(*this, kept);
    RefillFaceCorners(*this, kept);
    RenumberNeighbours(*this, kept.faceRemap);
    RenumberPolygonCorners(*this, kept.cornerRemap);

    // These lookups are keyed to the old numbering, so they are emptied before the faces are put
    // into cells and the meshes are created again.
    CellFaces.Clear();
    CoarseCellFaces.Clear();
    UVGridFaces.Clear();
    FaceIndexMap.Free();
    FaceIndexUnmap.Free();
    DiscardFaceLayerData();
    DropAllCellMeshes(*this);
    PutFacesInCells();
    CreateMeshes();

    // The UV tool keeps nothing of the faces before the deletion; while it is
    // in use its mesh is built again from what is left.
    retopo::ClearUVToolMesh();
    if (retopo::ClusteredMesh* uv = retopo::UVToolMesh()) uv->DropDrawMeshes();
    retopo::RebuildUVToolMeshFromScene();
    // Comes last, since only the faces that are left show which materials, objects, UV sets and
    // targets are still in use.
    RemoveUnusedElements();
}

void PaintScene::DeleteSubObjectFaces(int subObject) {
    DynArray<int> list;
    for (int f = 0; f < Faces.Count(); ++f)
        if (Faces[f].SubObject == subObject) list.Add(f);
    DeleteFaces(list);
    // DeleteFaces returns at once for an empty list, so this call is what removes a sub-object
    // that had no faces. After a real deletion it finds nothing more to remove.
    RemoveUnusedElements();
}

void PaintScene::DeleteMaterialFaces(int material) {
    DynArray<int> list;
    for (int f = 0; f < Faces.Count(); ++f)
        if (Faces[f].Material == material) list.Add(f);
    DeleteFaces(list);
    // Needed for a material without faces, for which DeleteFaces does nothing.
    RemoveUnusedElements();
}

// Drops the UV sets, render targets, materials and sub-objects that no face names, then renumbers
// those that refer to them. Usage is collected from the faces alone, so with no faces left all
// four lists are emptied.
void PaintScene::RemoveUnusedElements() {
    BitArray usedSets, usedTargets, usedMaterials, usedObjects;
    for (const FacePatch& face : Faces) {
        if (face.TextureSet >= 0) usedSets.Set(face.TextureSet, true);
        if (face.RenderTarget >= 0) usedTargets.Set(face.RenderTarget, true);
        usedMaterials.Set(face.Material, true);
        usedObjects.Set(face.SubObject, true);
    }
    bool changed = false;
    // Computes the remap first, then removes from the end so that the indices below stay valid.
    // With 0 and 2 used out of three elements the remap is 0, -1, 1, which matches their positions
    // after the removal. beforeRemove runs while the element is still in the array.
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
    // Taken before the sets are compacted; it is the limit for valid old indices in the UV tool's
    // mesh.
    const int oldSets = UVSets.Count();
    DynArray<int> setRemap, targetRemap, materialRemap, objectRemap;
    compact(UVSets, usedSets, setRemap, [](int) {});
    compact(RenderTargets, usedTargets, targetRemap, [&](int i) {
        MRenderTarget& rt = *RenderTargets[i];
        // Textures marked as external are not deleted here; for the others, -1 marks a slot
        // without a texture.
        if (!rt.UseExternalTexture)
            for (int& t : rt.Textures)
                if (t != -1) comms::cRender::DeleteTexture(t), t = -1;
        // The low-poly meshes share vertex buffers: all go, and the next
        // draw builds them again.
        for (int m = RenderTargetMeshes.Count() - 1; m >= 0; --m) delete RenderTargetMeshes[m];
        // Emptied at the first removed target, so further removals in the same pass find nothing
        // to delete twice.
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
                    // A new index is never larger than the old one, so it fits the same narrow
                    // field again.
                    t.Material = uint8_t(materialRemap[m]);
                    t.SubObject = uint8_t(objectRemap[o]);
                } else {
                    // A texel whose material or object is gone is reset completely, as a
                    // half-valid one would name the wrong element.
                    t = GridTexel{};
                }
            }
        }
    }
    for (RTUVSet* set : UVSets) {
        if (!set) continue;
        // Backwards, so that removing an entry does not skip the one after it.
        for (int i = set->MtlsList.Count() - 1; i >= 0; --i) {
            OneMtlInUVSet& entry = *set->MtlsList[i];
            const int m = entry.MtlIndex;
            if (m >= 0 && m < materialRemap.Count() && materialRemap[m] >= 0)
                entry.MtlIndex = materialRemap[m];
            else
                set->MtlsList.RemoveMember(i);
        }
    }
    // If nothing was removed, all remaps are the identity and the renumbering and panel rebuilds
    // can be left out.
    if (changed) {
        ChangeMark = 1;
        // The UV tool's mesh names the scene's UV sets by index: renumbered
        // when all of its indices belong to the old list.
        if (retopo::ClusteredMesh* uv = retopo::UVToolMesh()) {
            // The whole mesh is checked before anything is written, so it is either renumbered
            // completely or left untouched. Negative indices pass the check and stay negative.
            bool inRange = true;
            for (const retopo::ClusteredFace& f : uv->Faces) inRange = inRange && f.UVSet < oldSets;
            for (const retopo::UVVertex& v : uv->UVVerts) inRange = inRange && v.UVSet < oldSets;
            if (inRange) {
                for (retopo::ClusteredFace& f : uv->Faces) f.UVSet = Renumbered16(f.UVSet, setRemap);
                for (retopo::UVVertex& v : uv->UVVerts) v.UVSet = Renumbered16(v.UVSet, setRemap);
                uv->Changed = true;
            }
        }
        // Only now may the faces change, because their old indices decided what was in use. Each
        // element a face names was kept, so it has a new index; -1 for no UV set or target stays
        // -1.
        for (FacePatch& face : Faces) {
            face.TextureSet = Renumbered16(face.TextureSet, setRemap);
            face.RenderTarget = Renumbered16(face.RenderTarget, targetRemap);
            face.Material = uint16_t(Renumbered16(face.Material, materialRemap));
            face.SubObject = uint16_t(Renumbered16(face.SubObject, objectRemap));
        }
        RebuildMaterialTypeList(*this);
        // The list may have become shorter than the active index, which then goes back to the
        // first material.
        if (ActiveMaterial >= Materials.Count()) ActiveMaterial = 0;
        ui::RebuildMaterialsPanel();
        ui::RebuildSubObjectsPanel();
    }
    // Checked even when nothing was removed; an index still in range is kept.
    if (PreviewImageIndex < 0 || PreviewImageIndex >= RenderTargets.Count()) {
        PreviewImageIndex = 0;
        // An open texture view is built again for the target it shows now.
        ui::RebuildOpenTextureEditor();
    }
    usedSets.Free(), usedTargets.Free(), usedMaterials.Free(), usedObjects.Free();
}

// Kind 0 takes index as a material and kind 1 as a sub-object; other kinds do nothing.
void DeleteElementFaces(int kind, int index) {
    if (kind == 0)
        AppScene.DeleteMaterialFaces(index);
    else if (kind == 1)
        AppScene.DeleteSubObjectFaces(index);
}

}  // namespace scene
