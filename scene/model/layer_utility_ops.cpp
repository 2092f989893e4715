// The layer utilities on the paint model: the channel copy between layers,
// the depth clamp and the spike removal, on faces and in the texel stores,
// each with its undo step.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/layer_channels.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"

namespace scene {

namespace {

// Zero stands for a face without micro-vertices or with an empty size; the loops below use it to
// pass over such faces.
int TexelCount(const FacePatch& f) { return f.MicroVertices && f.Width > 0 && f.Height > 0 ? f.Width * f.Height : 0; }

// Records the face's data of a layer for the undo step; a face without a
// block of it is recorded as having none, so that undo takes away a block
// made afterwards.
void RecordFace(PaintScene& s, int layerId, int face) {
    // Saved only while no list is held, so the later faces of a step keep the one taken first.
    if (s.LayerListXml.c_str()[0] == '\0') paint::SaveLayerListXml(s, s.LayerListXml);
    const int current = s.CurrentLayerId;
    // The snapshot call takes no layer id and works on the current layer, so the wanted layer is
    // made current for the call and the user's one put back.
    s.CurrentLayerId = layerId;
    s.EnsureFaceLayerDataIfPainted(face);
    s.CurrentLayerId = current;
}

// Backs up a layer's entry of a tile (an empty one when it has none) for the
// undo step.
void RecordTile(MicroVertexGrid& grid, MicroVertexTile& tile, int layerId) {
    tile.BackupLayer(layerId, true);
    grid.SnapshotTaken = true;
}

// Render targets without a grid are passed over, so f can rely on its reference.
template <class F>
void ForEachGrid(PaintScene& s, F&& f) {
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) f(*grid);
}

// Brings changed faces up to date: composite, dirty mark and cells, then the
// patches.
void RefreshFaces(PaintScene& s, const DynArray<int>& faces) {
    // Every listed face is composited before the first patch is built, so no patch is built while
    // another face of the list still has its old composite.
    for (int face : faces) {
        s.SetFaceDirty(face);
        paint::CompositeFaceLayers(s, face);
        s.InvalidateFaceCells(face);
    }
    for (int face : faces) s.BuildFacePatch(face, false);
}

}  // namespace

// Works in up to three stages: replace and move first clear the destination channel, then the
// source is copied over, and move finally clears the source channel. Each stage handles the face
// blocks and then the texel stores, and records a block or tile before changing it. The
// destination is left as the current layer.
void PaintScene::CopyLayerChannel(int src, int srcChannel, int dst, int dstChannel, int method, float factor) {
    paint::FreeFaceBufferCache();
    // Taken before the current layer changes; RecordFace then finds a list present and does not
    // save another.
    paint::SaveLayerListXml(*this, LayerListXml);
    paint::SetCurrentLayer(*this, dst);
    const float ds = DisplayScale;
    OneLayerInfo* dstLayer = GetLayerById(dst);
    const bool clears = method == 0 || method == 1;
    // The destination channel is cleared first for replace and move.
    if (clears) {
        // This goes over the destination's blocks, not the source's, so that paint is also cleared
        // where the source has none.
        for (int face = 0; face < Faces.NValues; ++face) {
            FacePatch& f = Faces[face];
            const int n = TexelCount(f);
            if (!n || !f.FindLayerBlock(dst)) continue;
            RecordFace(*this, dst, face);
            // A move changes both layers, so the source goes into the undo step along with the
            // destination.
            if (method == 1) RecordFace(*this, src, face);
            // Looked up only after the recording calls, so that no pointer is held across them.
            FaceLayerBlock* d = f.FindLayerBlock(dst);
            // Setting value 0 with weight 0 empties the channel. The frozen share remains: alpha
            // 0.8 at freeze 0.5 becomes 0.4. For a colour channel the opacity stays.
            for (int k = 0; k < n; ++k)
                if (f.MicroVertices[k].Freeze < 1.0f)
                    WriteFaceTexelChannel(f.MicroVertices[k], d->Data[k], dstChannel, 0, 0.0f, 0.0f, 1.0f, ds);
        }
        ForEachGrid(*this, [&](MicroVertexGrid& grid) {
            grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
                TileLayerEntry* e = tile->EntryOf(dst);
                if (!e) return;
                RecordTile(grid, *tile, dst);
                if (method == 1) RecordTile(grid, *tile, src);
                grid.MarkTileChanged(tx, ty, *tile);
                // The method is 0 or 1 here and both simply set, so the zero value and weight
                // clear the channel whatever the factor is.
                for (int k = 0; k < kTileTexels; ++k)
                    if (tile->Texels[k].Freeze < 65535)
                        WriteGridSampleChannel(tile->Texels[k], e->Texels[k], dstChannel, method, 0.0f, 0.0f, factor,
                                               ds);
            });
        });
    }
    // The copy.
    DynArray<int> changed;
    for (int face = 0; face < Faces.NValues; ++face) {
        FacePatch& f = Faces[face];
        const int n = TexelCount(f);
        const FaceLayerBlock* from = n ? f.FindLayerBlock(src) : nullptr;
        if (!from || !from->Data) continue;
        // Looks for something to copy before a destination block is made, so that faces with
        // nothing to give do not get an empty one. Channels 4 to 6 read with weight 1, so for them
        // a single texel that is not fully frozen is enough.
        bool any = false;
        for (int k = 0; k < n && !any; ++k) {
            if (f.MicroVertices[k].Freeze >= 1.0f) continue;
            const ChannelValue c = ReadFaceTexelChannel(f.MicroVertices[k], from->Data[k], srcChannel, ds);
            any = c.value != 0.0f || c.weight != 0.0f;
        }
        if (!any) continue;
        // Must come before the block is created, or undo could not tell that the face had none.
        RecordFace(*this, dst, face);
        paint::GetFaceLayerData(*this, face, dst, true);
        paint::OrderFaceBlocks(*this, face);
        from = f.FindLayerBlock(src);  // the block list may have moved
        FaceLayerBlock* to = f.FindLayerBlock(dst);
        // The two are the same block when source and destination are one layer; there is nothing
        // to copy then.
        if (!to || !to->Data || to == from) continue;
        bool wrote = false;
        for (int k = 0; k < n; ++k) {
            const ChannelValue c = ReadFaceTexelChannel(f.MicroVertices[k], from->Data[k], srcChannel, ds);
            // The |= matters: a short-circuiting || would stop calling the write after the first
            // changed texel.
            wrote |= WriteFaceTexelChannel(f.MicroVertices[k], to->Data[k], dstChannel, method, c.value, c.weight,
                                           factor, ds);
        }
        if (wrote) changed.Add(face);
    }
    RefreshFaces(*this, changed);
    ForEachGrid(*this, [&](MicroVertexGrid& grid) {
        grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            const TileLayerEntry* from = tile->EntryOf(src);
            if (!from) return;
            bool open = false;
            // A tile with every texel fully frozen would take no paint, so it is left without a
            // backup, a change mark or a new entry.
            for (const GridTexel& t : tile->Texels) open |= t.Freeze < 65535;
            if (!open) return;
            RecordTile(grid, *tile, dst);
            grid.MarkTileChanged(tx, ty, *tile);
            // A tile holds its entries by pointer, unlike a face's list of blocks, so from is not
            // looked up again after an entry is added.
            TileLayerEntry* to = tile->FindLayer(*this, dstLayer, true);
            if (!to || to == from) return;
            for (int k = 0; k < kTileTexels; ++k) {
                if (tile->Texels[k].Freeze >= 65535) continue;
                const ChannelValue c = ReadGridSampleChannel(from->Texels[k], srcChannel, ds);
                WriteGridSampleChannel(tile->Texels[k], to->Texels[k], dstChannel, method, c.value, c.weight, factor,
                                       ds);
            }
        });
    });
    // Move clears the source channel after.
    if (method == 1) {
        // This has to wait until both the faces and the stores have been copied, since the copy
        // reads the source channel.
        for (int face = 0; face < Faces.NValues; ++face) {
            FacePatch& f = Faces[face];
            const int n = TexelCount(f);
            if (!n || !f.FindLayerBlock(src)) continue;
            RecordFace(*this, src, face);
            FaceLayerBlock* from = f.FindLayerBlock(src);
            for (int k = 0; k < n; ++k)
                if (f.MicroVertices[k].Freeze < 1.0f)
                    WriteFaceTexelChannel(f.MicroVertices[k], from->Data[k], srcChannel, 0, 0.0f, 0.0f, 1.0f, ds);
            // Added without a check, so a face already listed by the copy is refreshed once for
            // each time it appears.
            changed.Add(face);
        }
        // The cleared source is composited again too: left alone, the faces
        // would go on showing the moved paint in both layers until their
        // next change.
        RefreshFaces(*this, changed);
        ForEachGrid(*this, [&](MicroVertexGrid& grid) {
            grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
                TileLayerEntry* from = tile->EntryOf(src);
                if (!from) return;
                RecordTile(grid, *tile, src);
                grid.MarkTileChanged(tx, ty, *tile);
                for (int k = 0; k < kTileTexels; ++k)
                    if (tile->Texels[k].Freeze < 65535)
                        WriteGridSampleChannel(tile->Texels[k], from->Texels[k], srcChannel, method, 0.0f, 0.0f,
                                               factor, ds);
            });
        });
    }
    // One push at the end, so the clearing and the copy are undone as a single step.
    PushSurfaceUndo(true);
}

// Limits depth along the base normal to a range given in display units, on one layer or, with
// layerId -1, on many. Freeze holds a texel back: at scale 2 a maximum of 3 becomes 1.5, and a
// height of 2 with freeze 0.25 ends at 1.5 x 0.75 + 2 x 0.25 = 1.625.
void PaintScene::ClampLayerDepth(float minDepth, float maxDepth, int layerId) {
    paint::FreeFaceBufferCache();
    // Bounds given the wrong way round are accepted; std::clamp requires the lower one first.
    if (minDepth > maxDepth) std::swap(minDepth, maxDepth);
    const float ds = DisplayScale != 0.0f ? DisplayScale : 1.0f;
    const float lo = minDepth / ds, hi = maxDepth / ds;
    auto outside = [&](float h) { return h < lo || h > hi; };
    DynArray<int> layers;
    // With -1 the list takes in each layer except the one with id 0.
    if (layerId != -1) layers.Add(layerId);
    else
        for (int i = 0; i < Layers.NValues; ++i)
            if (Layers[i] && Layers[i]->LayerID != 0) layers.Add(Layers[i]->LayerID);
    DynArray<int> changed;
    for (int face = 0; face < Faces.NValues; ++face) {
        FacePatch& f = Faces[face];
        const int n = TexelCount(f);
        if (!n) continue;
        bool faceChanged = false;
        for (int id : layers) {
            FaceLayerBlock* b = f.FindLayerBlock(id);
            if (!b || !b->Data) continue;
            bool any = false;
            // Only a texel that is out of range and not fully frozen counts, so a block that would
            // stay the same is neither recorded nor refreshed.
            for (int k = 0; k < n && !any; ++k)
                any = f.MicroVertices[k].Freeze < 1.0f &&
                      outside(f.MicroVertices[k].BaseNormal.Dot(b->Data[k].Displacement));
            if (!any) continue;
            RecordFace(*this, id, face);
            // Fetched again because recording may have touched the face's blocks.
            b = f.FindLayerBlock(id);
            for (int k = 0; k < n; ++k) {
                const PatchMicroVertex& m = f.MicroVertices[k];
                const float h = m.BaseNormal.Dot(b->Data[k].Displacement);
                if (!outside(h)) continue;
                const float a = std::clamp(h, lo, hi), c = m.Freeze;
                // A clamped texel is set onto the base normal and loses its sideways part in
                // proportion to 1 - c. Texels within the range were passed over above and keep
                // their displacement whole.
                b->Data[k].Displacement = m.BaseNormal * a * (1.0f - c) + b->Data[k].Displacement * c;
            }
            faceChanged = true;
        }
        if (faceChanged) changed.Add(face);
    }
    RefreshFaces(*this, changed);
    ForEachGrid(*this, [&](MicroVertexGrid& grid) {
        grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            for (TileLayerEntry* e : tile->Entries) {
                if (layerId != -1 && e->LayerID != layerId) continue;
                bool any = false;
                // The store keeps depth as one number, so it is compared with the bounds directly,
                // without a projection.
                for (int k = 0; k < kTileTexels && !any; ++k)
                    any = tile->Texels[k].Freeze < 65535 && outside(e->Texels[k].Depth);
                if (!any) continue;
                RecordTile(grid, *tile, e->LayerID);
                grid.MarkTileChanged(tx, ty, *tile);
                for (int k = 0; k < kTileTexels; ++k) {
                    const float u = e->Texels[k].Depth;
                    if (!outside(u)) continue;
                    const float w = float(tile->Texels[k].Freeze) / 65535.0f;
                    e->Texels[k].Depth = (1.0f - w) * std::clamp(u, lo, hi) + u * w;
                }
            }
        });
    });
    PushSurfaceUndo(true);
}

// Replaces a displacement that towers over its 3 x 3 neighbourhood by the average of the shorter
// ones around it, on the face blocks. The neighbourhood is read through ResolvePatchTexel and can
// reach into other faces. Changes are made in place, so later texels of the same pass already see
// them. minDepth is in display units.
void PaintScene::RemoveDepthSpikes(float minDepth, int layerId, bool takeSnapshots) {
    paint::FreeFaceBufferCache();
    const float ds = DisplayScale != 0.0f ? DisplayScale : 1.0f;
    const float t = minDepth / ds;
    DynArray<int> changed;
    // One flag per face keeps it from being listed again by another layer or a later pass.
    std::vector<uint8_t> listed(size_t(Faces.NValues), 0);
    // Repeated because taking down one spike lowers the means around it and can expose another;
    // three passes are the limit.
    for (int pass = 0; pass < 3; ++pass) {
        bool replaced = false;
        for (int face = 0; face < Faces.NValues; ++face) {
            FacePatch& f = Faces[face];
            const int n = TexelCount(f);
            if (!n) continue;
            for (int bi = 0; bi < f.LayerBlocks.NValues; ++bi) {
                const int id = f.LayerBlocks[bi].LayerID;
                if (id == 0 || (layerId != -1 && id != layerId) || !f.LayerBlocks[bi].Data) continue;
                bool blockChanged = false;
                for (int i = 0; i < f.Width; ++i)
                    for (int j = 0; j < f.Height; ++j) {
                        comms::cVec3 positions[9];
                        float lengths[9];
                        for (int q = 0; q < 9; ++q) {
                            // q runs over the offsets -1 to 1 in both directions, so q = 4 is the
                            // texel itself and q = 5 is (0, 1).
                            const int di = q / 3 - 1, dj = q % 3 - 1;
                            lengths[q] = 0.0f;
                            positions[q] = comms::cVec3(0, 0, 0);
                            // A position that does not resolve, or whose face has no data of this
                            // layer, keeps length 0 and is left out of both means.
                            const PatchTexelRef ref = ResolvePatchTexel(face, i + di, j + dj, nullptr, true);
                            if (!ref.Point || ref.Face < 0) continue;
                            const FaceLayerBlock* nb = Faces[ref.Face].FindLayerBlock(id);
                            if (!nb || !nb->Data) continue;
                            positions[q] = nb->Data[ref.Row * ref.Width + ref.Column].Displacement;
                            lengths[q] = positions[q].Length();
                        }
                        float sum = 0.0f;
                        int count = 0;
                        for (float l : lengths)
                            if (l > 0.0f) sum += l, ++count;
                        if (!count) continue;
                        // The first mean includes the spike and only serves to sort it out. With
                        // eight lengths of 1 and a centre of 20 it is about 3.1; the eight lie
                        // below it, so the second mean is 1 and the centre exceeds ten times that.
                        const float mean1 = sum / float(count);
                        float sum2 = 0.0f;
                        comms::cVec3 mean(0, 0, 0);
                        int n2 = 0;
                        for (int q = 0; q < 9; ++q)
                            if (lengths[q] > 0.0f && lengths[q] <= mean1) sum2 += lengths[q], mean += positions[q], ++n2;
                        // The shortest length cannot exceed the true mean, so this is reached only
                        // if rounding puts mean1 just below equal lengths; it guards the division.
                        if (!n2) continue;
                        const float mean2 = sum2 / float(n2);
                        // The surroundings must themselves be deeper than the threshold, so a lone
                        // peak on almost flat ground is left standing.
                        if (!(mean2 > t && lengths[4] > 10.0f * mean2)) continue;
                        // Recorded ahead of the block's first change in this pass, while it still
                        // holds the values from before it.
                        if (takeSnapshots && !blockChanged) RecordFace(*this, id, face);
                        FaceLayerBlock* b = f.FindLayerBlock(id);
                        b->Data[j * f.Width + i].Displacement = mean / float(n2);
                        blockChanged = replaced = true;
                    }
                if (blockChanged && (changed.NValues == 0 || changed[changed.NValues - 1] != face) &&
                    !listed[size_t(face)])
                    changed.Add(face), listed[size_t(face)] = 1;
            }
        }
        // A pass that replaced nothing would find the same values again, so the rest are skipped.
        if (!replaced) break;
    }
    RefreshFaces(*this, changed);
    // Without snapshots nothing was recorded here, so no undo step is pushed.
    if (takeSnapshots) PushSurfaceUndo(true);
}

}  // namespace scene
