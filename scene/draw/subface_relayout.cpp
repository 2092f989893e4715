// Moving the sub-face lists of faces whose texel sizes changed into fresh
// texture pages: the pages, texture sets and materials those faces used are
// dropped, the lists' rectangles packed into new pages, the grid corners
// given their new texture coordinates and the faces rendered again.
#include "ClassEngine/bitarray.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/ptex_occupancy.h"

namespace scene {

namespace {

// Old index → new index over a compacted array; marked elements map to -1.
void BuildRemap(int count, const BitArray& marked, DynArray<int>& remap) {
    remap.NValues = 0;
    remap.ReserveExact(count);
    int next = 0;
    for (int i = 0; i < count; ++i) remap.Add(marked.Test(i) ? -1 : next++);
}

int Remapped(const DynArray<int>& remap, int index) {
    return index >= 0 && index < remap.NValues ? remap[index] : -1;
}

template <class Array, class BeforeRemove>
void RemoveMarked(Array& array, const BitArray& marked, BeforeRemove&& beforeRemove) {
    for (int i = array.Count() - 1; i >= 0; --i) {
        if (!marked.Test(i)) continue;
        beforeRemove(i);
        array.RemoveMember(i);
    }
}

}  // namespace

void PaintScene::RelayoutSubFaceLists(DynArray<int>& faceList) {
    BitArray targets, sets, materials, faces;
    auto markFace = [&](int f) {
        const FacePatch& face = Faces[f];
        if (face.RenderTarget >= 0) targets.Set(face.RenderTarget, true);
        if (face.TextureSet >= 0) sets.Set(face.TextureSet, true);
        materials.Set(face.Material, true);
        faces.Set(f, true);
    };
    for (int i = 0; i < faceList.Count(); ++i)
        if (faceList[i] >= 0 && faceList[i] < Faces.NValues) markFace(faceList[i]);

    // Every face that shares a dropped page, texture set or material moves
    // with them.
    for (int f = 0; f < Faces.NValues; ++f) {
        if (faces.Test(f)) continue;
        const FacePatch& face = Faces[f];
        if ((face.RenderTarget >= 0 && targets.Test(face.RenderTarget)) ||
            (face.TextureSet >= 0 && sets.Test(face.TextureSet)) || materials.Test(face.Material)) {
            faces.Set(f, true);
            faceList.Add(f);
        }
    }

    DynArray<int> targetRemap, setRemap, materialRemap;
    BuildRemap(RenderTargets.Count(), targets, targetRemap);
    BuildRemap(UVSets.Count(), sets, setRemap);
    BuildRemap(Materials.Count(), materials, materialRemap);
    bool dropsTarget = false;
    for (int i = 0; i < RenderTargets.Count() && !dropsTarget; ++i) dropsTarget = targets.Test(i);
    if (dropsTarget) {
        // The low-poly meshes follow the render targets by index.
        for (int m = RenderTargetMeshes.Count() - 1; m >= 0; --m) delete RenderTargetMeshes[m];
        RenderTargetMeshes.Free();
        MeshesDirty = true;
    }
    RemoveMarked(RenderTargets, targets, [&](int i) {
        MRenderTarget& rt = *RenderTargets[i];
        if (!rt.UseExternalTexture)
            for (int& t : rt.Textures)
                if (t != -1) comms::cRender::DeleteTexture(t), t = -1;
    });
    RemoveMarked(UVSets, sets, [](int) {});
    RemoveMarked(Materials, materials, [](int) {});

    // Every face takes the new indices; a face whose render target moved
    // has cell meshes that name the old one.
    for (int f = 0; f < Faces.NValues; ++f) {
        FacePatch& face = Faces[f];
        const int target = Remapped(targetRemap, face.RenderTarget);
        const int set = Remapped(setRemap, face.TextureSet);
        const int material = Remapped(materialRemap, face.Material);
        if (target != face.RenderTarget && !faces.Test(f)) InvalidateFaceCells(f);
        face.RenderTarget = int16_t(target);
        face.TextureSet = int16_t(set);
        // A face outside every list keeps a valid material: the first one.
        face.Material = uint16_t(material >= 0 ? material : 0);
    }

    // The affected lists, each asking for a rectangle of its faces' texels.
    BitArray affected;
    for (int f = 0; f < Faces.NValues; ++f) {
        if (!faces.Test(f)) continue;
        const int list = MapFaceIndex(f);
        if (list >= 0 && list < SubFaceLists.Count()) affected.Set(list, true);
    }
    DynArray<int> order;
    DynArray<PtexTileSize> requests;
    for (int g = 0; g < SubFaceLists.Count(); ++g) {
        const SubFaceList* list = SubFaceLists[g];
        if (!list || !affected.Test(g) || list->Faces.count == 0) continue;
        const int n = list->GridWidth;
        const int last = list->Faces[list->Faces.count - 1];
        if (n <= 0 || last < 0 || last >= Faces.NValues) continue;
        const int64_t w = int64_t(Faces[last].Width) * n, h = int64_t(Faces[last].Height) * n;
        if (w <= 0 || h <= 0 || w > (1 << 20) || h > (1 << 20)) continue;
        order.Add(g);
        requests.Add(PtexTileSize{int32_t(w), int32_t(h)});
    }
    DynArray<PtexTilePlacement> placements;
    if (requests.Count() > 0) PackPtexTiles(requests, placements);

    for (int k = 0; k < order.Count() && k < placements.Count(); ++k) {
        const SubFaceList& list = *SubFaceLists[order[k]];
        const PtexTilePlacement& p = placements[k];
        const int n = list.GridWidth;
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c) {
                const int at = r * (n + 1) + c;
                if (at >= list.CornerIndices.count) continue;
                const int corner = list.CornerIndices[at];
                if (corner < 0 || corner >= Corners.NValues) continue;
                FaceCorner& fc = Corners[corner];
                fc.U = fc.SourceU = p.UMin + (p.UMax - p.UMin) * float(c) / float(n);
                fc.V = fc.SourceV = p.VMin + (p.VMax - p.VMin) * float(r) / float(n);
            }
        for (int i = 0; i < list.Faces.count; ++i) {
            const int f = list.Faces[i];
            if (f < 0 || f >= Faces.NValues) continue;
            FacePatch& face = Faces[f];
            face.RenderTarget = int16_t(p.RenderTarget);
            face.Material = uint16_t(p.Material);
            face.TextureSet = int16_t(p.UVSet);
            SetFaceDirty(f);
            InvalidateFaceCells(f);
        }
    }

    CreateRenderTargets(-1);
    UpdateDirtyFaces(false, -1);
}

}  // namespace scene
