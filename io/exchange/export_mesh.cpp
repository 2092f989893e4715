/*
 * Turns the paint model into a PolyMesh in two calls that share an ExportMeshState.
 * BuildExportMesh chooses the corner table, settles the counts and fills positions, UVs, normals,
 * morph targets and vertex maps. FinishExportMesh must follow with the same mesh and state: it
 * writes the polygons, then applies the steps that need them or the finished positions, such as
 * weight maps, the coarse cage and UV tiles. Both walk tables that map a face number to its loop
 * of corner indices, and a corner's index doubles as its UV index unless the imported polygon list
 * was taken.
 */
#include "io/exchange/export_mesh.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "comms/core/log.h"
#include "comms/io/polymesh.h"
#include "io/exchange/export_options.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/mesh/limit_surface.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/commands/commands.h"
#include "voxel/tool/tool_services.h"

namespace io {

namespace {

using comms::cVec3;
using scene::PaintScene;

// Face parameters of the first four entries of a corner loop.
constexpr float kCornerU[4] = {0, 1, 1, 0};
// Read together with kCornerU: entries 0 to 3 lie at (0,0), (1,0), (1,1) and (0,1), once round the
// face. The texel indices in step 11 list the corners in the same order, so the two must change
// together.
constexpr float kCornerV[4] = {0, 0, 1, 1};

const UniHash<int, int>& WorkingTable(const PaintScene& s, bool lowPoly) {
    return lowPoly ? s.PolygonCorners : s.FaceCorners;
}

// k is the entry's place among the values of one key, and callers rely on that being the order
// round the face. A loop carries one closing entry after its corners, so a face of four corners
// yields five calls.
template <class Fn>
void ForEachEntry(const UniHash<int, int>& table, int key, Fn&& fn) {
    UniHash<int, int>::Iterator it;
    table.BeginKey(key, it);
    int k = 0;
    while (const int* c = table.NextValue(it)) fn(k++, *c);
}

bool HasPerFaceGrids(const PaintScene& s) {
    for (int i = 0; i < s.RenderTargets.Count(); ++i)
        if (s.RenderTargets[i] && s.RenderTargets[i]->PtexOccupancy) return true;
    return false;
}

// The first four loop entries of every face whose corner names a position
// below count, as (face, k, position).
template <class Fn>
void ForEachFaceCornerPosition(const PaintScene& s, int count, Fn&& fn) {
    // A position is reported once for every face corner that names it, so fn must either
    // accumulate or accept that the last face wins. The k >= 4 test drops the closing entry of a
    // four-cornered face.
    for (int f = 0; f < s.Faces.NValues; ++f)
        ForEachEntry(s.FaceCorners, f, [&](int k, int c) {
            if (k >= 4 || c < 0 || c >= s.Corners.NValues) return;
            const uint32_t p = s.Corners[c].VertexIndex;
            if (p < uint32_t(count)) fn(f, k, int(p));
        });
}

// Everything is checked before the first write, so a false return leaves mesh and st untouched and
// the caller falls back to the corner table. On success the counts made from that table are
// replaced, because the list has its own polygon and UV numbering.
bool TakeImportedList(PaintScene& s, comms::PolyMesh& mesh, ExportMeshState& st) {
    const int n = s.SourceCornerRefs.NValues;
    int largest[3] = {-1, -1, -1};
    int polygons = 0;
    for (int i = 0; i < n;) {
        // A header holds the corner count, a word with the material in the low 16 bits and the
        // render target in the high 16, and the sub-object. {4, 0x00020001, 0} means four corners,
        // material 1, target 2, sub-object 0, with the next header five records on.
        const scene::SourceCornerRef& h = s.SourceCornerRefs[i];
        const int count = h.Index[0];
        const uint32_t word = uint32_t(h.Index[1]);
        if (count < 0 || i + 1 + count > n) return false;
        if (h.Index[2] < 0 || h.Index[2] >= s.SubObjects.Count()) return false;
        if (int(word & 0xFFFFu) >= s.Materials.Count()) return false;
        if (int(word >> 16) >= s.RenderTargets.Count()) return false;
        for (int k = 1; k <= count; ++k)
            for (int j = 0; j < 3; ++j)
                if (s.SourceCornerRefs[i + k].Index[j] > largest[j]) largest[j] = s.SourceCornerRefs[i + k].Index[j];
        ++polygons;
        i += count + 1;
    }
    // Every corner must name a position of the model and a UV of the list.
    if (largest[0] >= s.Vertices.NValues || largest[1] >= s.SourceUVs.NValues || largest[2] >= s.Normals.NValues)
        return false;
    for (const comms::cVec2& uv : s.SourceUVs) mesh.uvs.Add(uv);
    for (const scene::SourceCornerRef& r : s.SourceCornerRefs)
        mesh.polygons.Add(comms::RawPolyRecord{r.Index[0], r.Index[1], r.Index[2]});
    st.faces = polygons;
    // Highest index plus one: corners naming positions up to 7 give 8. A column that holds only -1
    // gives 0, so a list without normals exports none.
    st.positions = largest[0] + 1;
    st.uvs = largest[1] + 1;
    st.normals = largest[2] + 1;
    return true;
}

// Two corner records of the model that name one position.
bool SamePosition(const PaintScene& s, int a, int b) {
    // An index outside the corner list matches nothing, so the polygon writer never merges such a
    // corner away.
    if (a < 0 || b < 0 || a >= s.Corners.NValues || b >= s.Corners.NValues) return false;
    return s.Corners[a].VertexIndex == s.Corners[b].VertexIndex;
}

}  // namespace

// Expects an empty mesh: positions, UVs and vertex map channels are appended here and later
// addressed by their model index, which holds only if they start at 0.
ExportMeshState BuildExportMesh(PaintScene& s, comms::PolyMesh& mesh, int mode, const ExportOpt& o) {
    ExportMeshState st;
    st.lowPoly = o.ExportResolution == 0;
    const UniHash<int, int>& table = WorkingTable(s, st.lowPoly);

    // 1. Counts of the working table.
    {
        UniHash<int, int>::Iterator it;
        table.Begin(it);
        while (const auto* node = table.NextNode(it)) {
            const int c = node->value;
            // Counts are the highest index plus one, not the number of nodes, so gaps keep their
            // slots: faces 0, 1 and 5 give 6, and the polygon writer passes over the numbers
            // without entries.
            if (node->key + 1 > st.faces) st.faces = node->key + 1;
            if (c + 1 > st.uvs) st.uvs = c + 1;
            if (c < 0 || c >= s.Corners.NValues) continue;
            const scene::FaceCorner& corner = s.Corners[c];
            if (int(corner.VertexIndex) + 1 > st.positions) st.positions = int(corner.VertexIndex) + 1;
            if (int(corner.NormalIndex) + 1 > st.normals) st.normals = int(corner.NormalIndex) + 1;
        }
        // A corner past the lists cannot be written.
        if (st.uvs > s.Corners.NValues) st.uvs = s.Corners.NValues;
        if (st.positions > s.Vertices.NValues) st.positions = s.Vertices.NValues;
        if (st.normals > s.Normals.NValues) st.normals = s.Normals.NValues;
    }
    // 2. The imported polygons, when they fit the model.
    if (s.SourceUVs.NValues > 0 && !HasPerFaceGrids(s) && (mode == 1 || (st.lowPoly && scene::UVSource)))
        st.importedList = TakeImportedList(s, mesh, st);

    // 3, 4. UV-set names and objects.
    for (int i = 0; i < s.UVSets.Count(); ++i)
        mesh.textureNames.Add(comms::cStr(s.UVSets[i] ? s.UVSets[i]->Name.string.TextOr("") : ""));
    s.AssignFacesToUVSets();
    for (int i = 0; i < s.SubObjects.Count(); ++i) {
        comms::MeshObjectInfo info;
        info.Name.Set(s.SubObjects[i] ? s.SubObjects[i]->Name.string.TextOr("") : "");
        mesh.objects.Add(info);
    }

    // 5. Positions and their sources.
    const bool allSources = s.SourcePositions.NValues >= st.positions;
    for (int i = 0; i < st.positions; ++i) {
        const cVec3 p = s.Vertices[i].Position + s.ModelShift;
        mesh.positions.Add(p);
        // A position beyond the source list falls back to its shifted model position, so
        // st.sources has st.positions entries in every case and step 11 can index it without a
        // check.
        st.sources.Add(i < s.SourcePositions.NValues ? s.SourcePositions[i] : p);
    }
    (void)allSources;

    // 6. Morph targets from layers.
    const bool marked = ui::AnyUVSetMarked();
    if (!marked) {
        for (int m = 0; m < o.Morphs.Count(); ++m) {
            const OneMorphInfo* morph = o.Morphs[m];
            if (!morph) continue;
            // The stored number is one below the layer's place in the list, so -1 selects the
            // first layer. The LayerID read from the layer further down is a separate number, and
            // it is the one the sampling call takes.
            const int layerIndex = morph->LayerID + 1;
            if (layerIndex < 0 || layerIndex >= s.Layers.Count() || !s.Layers[layerIndex]) {
                comms::LogMessage("Export: morph \"%s\" has no layer any more and is left out",
                                  morph->MrName.string.TextOr(""));
                continue;
            }
            const int layerId = s.Layers[layerIndex]->LayerID;
            auto* target = new comms::MorphTarget();
            target->name.Set(morph->MrName.string.TextOr(""));
            // Starting from zero offsets keeps positions that no sampled corner reaches unmoved.
            // Where faces meet, the last one sampled sets the offset; nothing is averaged here,
            // unlike in step 11.
            target->offsets.AddValues(cVec3(0, 0, 0), st.positions);
            ForEachFaceCornerPosition(s, st.positions, [&](int f, int k, int p) {
                scene::LayerMicroVertex point{};
                if (s.MicroVertexLayerAt(f, kCornerU[k], kCornerV[k], layerId, point))
                    target->offsets[p] = point.Displacement;
            });
            mesh.morphTargets.Add(target);
        }
    }

    // 7, 8. UVs and normals.
    if (!st.importedList)
        for (int i = 0; i < st.uvs; ++i) {
            // One UV for each corner record, in record order, is what lets FinishExportMesh write
            // the corner index as the UV index. Skipping or merging records here would shift the
            // UVs of all later corners.
            const scene::FaceCorner& c = s.Corners[i];
            mesh.uvs.Add(scene::UVSource ? comms::cVec2(c.SourceU, c.SourceV) : comms::cVec2(c.U, c.V));
        }
    for (int i = 0; i < st.normals; ++i) mesh.normals.Add(s.Normals[i]);

    // 9, 10. Vertex maps.
    for (int m = 0; m < s.VMapTypes.Count(); ++m) {
        // A missing type still adds a nameless channel, so that channel m stays vertex map m and
        // the values added below keep pointing at the right one.
        comms::MeshChannel channel;
        channel.name.Set(s.VMapTypes[m] ? s.VMapTypes[m]->Name.string.TextOr("") : "");
        channel.type = s.VMapTypes[m] ? uint32_t(s.VMapTypes[m]->Type) : 0u;
        mesh.channels.Add(channel);
    }
    auto addValue = [&](int position, const scene::VertexMapValue& v) {
        comms::ChannelValue value;
        value.vertex = position;
        // Copies the stored words over everything after the 4-byte vertex number, so the fields of
        // ChannelValue behind it must match the order and size of Words. Reordering either struct
        // would still compile and scramble the values.
        std::memcpy(reinterpret_cast<uint8_t*>(&value) + 4, v.Words, sizeof v.Words);
        mesh.channelValues.Add(value);
    };
    // The low-poly values are stored sparsely with the position as key. The other branch gets a
    // dense list for each map, in which the place in the list is the position.
    if (st.lowPoly) {
        UniHash<uint32_t, scene::VertexMapValue>::Iterator it;
        s.VertexMapValues.Begin(it);
        while (const auto* node = s.VertexMapValues.NextNode(it)) addValue(int(node->key), node->value);
    } else {
        DynArray<scene::VertexMapValue> values;
        for (int m = 0; m < s.VMapTypes.Count(); ++m) {
            s.GetVertexMapValues(values, uint32_t(m));
            for (int i = 0; i < values.NValues; ++i) addValue(i, values[i]);
        }
    }

    // 11. Position refinement.
    if (o.PickSourcePositions && st.lowPoly)
        for (int i = 0; i < st.positions; ++i) mesh.positions[i] = st.sources[i];
    // Source positions survive only if there is one for every vertex. With a shorter list, the
    // values just written are replaced by the surface averages below.
    const bool keepSources =
        o.PickSourcePositions && st.lowPoly && s.SourcePositions.NValues == s.Vertices.NValues;
    if (!marked && !keepSources && st.positions > 0) {
        std::vector<float> weight(size_t(st.positions), 0.0f);
        // Cleared because the loop below sums into the positions: each face corner adds its own
        // sample, and faces that meet at a position can differ slightly there.
        for (int i = 0; i < st.positions; ++i) mesh.positions[i] = cVec3(0, 0, 0);
        ForEachFaceCornerPosition(s, st.positions, [&](int f, int k, int p) {
            cVec3 q;
            if (o.PickDepthFromLayer0) {
                scene::FacePatch& face = s.Faces[f];
                scene::FaceLayerBlock* block = face.FindLayerBlock(0);
                const int W = face.Width, H = face.Height;
                if (!block || !block->Data || W <= 0 || H <= 0) return;
                // Corner texels of the row-major W by H block, in the order of kCornerU and
                // kCornerV. For 8 by 8 they are 0, 7, 63 and 56.
                const int t[4] = {0, W - 1, (H - 1) * W + W - 1, (H - 1) * W};
                q = block->Data[t[k]].Displacement + s.ModelShift;
            } else {
                q = s.SampleFaceSurface(f, kCornerU[k], kCornerV[k], nullptr) + s.ModelShift;
            }
            mesh.positions[p] += q;
            weight[size_t(p)] += 1.0f;
        });
        // Sum to mean: x samples of 1.0, 1.0 and 1.3 from three faces give 3.3 / 3 = 1.1. The test
        // avoids dividing by zero where no face contributed.
        for (int i = 0; i < st.positions; ++i)
            if (weight[size_t(i)] > 0) mesh.positions[i] *= 1.0f / weight[size_t(i)];
    }
    // 12.
    s.AssignFacesToUVSets();
    return st;
}

// Freeing the materials' extra blocks touches only materials already in the mesh, so they have to
// be added before this call.
void FinishExportMesh(PaintScene& s, comms::PolyMesh& mesh, ExportMeshState& st, const char* path,
                      const ExportOpt& o) {
    // 13. Polygons.
    if (!st.importedList) {
        const UniHash<int, int>& table = WorkingTable(s, st.lowPoly);
        DynArray<int> entries, kept;
        for (int f = 0; f < st.faces; ++f) {
            entries.NValues = 0;
            ForEachEntry(table, f, [&](int, int c) { entries.Add(c); });
            if (entries.NValues < 2) continue;
            // The closing entry is left out, so five entries make a quad.
            const int n = entries.NValues - 1;
            int record = f;
            // The low-poly table is keyed by polygon number, while material, UV set and sub-object
            // live in the face records. A polygon that maps to no face uses its own number as the
            // record.
            if (st.lowPoly) {
                record = s.UnmapFaceIndex(f);
                if (record < 0) record = f;
            }
            int material = 0, set = 0, object = 0;
            if (record >= 0 && record < s.Faces.NValues) {
                const scene::FacePatch& face = s.Faces[record];
                material = face.Material;
                set = face.TextureSet < 0 ? 0 : face.TextureSet;
                object = face.SubObject;
            }
            // A corner that names the position of the corner before it (a
            // pole quad of a welded sphere) is left out: the face is written
            // as the polygon it is drawn as, which the model readers keep,
            // where they drop a polygon that names one position twice.
            kept.NValues = 0;
            // kept holds places in the loop, not corner indices. Positions 5, 5, 8, 9 keep places
            // 0, 2, 3 and become a triangle. In 5, 8, 9, 5 the repeat spans the loop's end, so the
            // while loop below removes it. 5, 5, 8, 8 leaves two places and is written with all
            // four.
            for (int k = 0; k < n; ++k)
                if (kept.NValues == 0 || !SamePosition(s, entries[kept[kept.NValues - 1]], entries[k])) kept.Add(k);
            while (kept.NValues > 1 && SamePosition(s, entries[kept[kept.NValues - 1]], entries[kept[0]])) --kept.NValues;
            if (kept.NValues < 3) {  // nothing of a polygon is left: the face as it is
                kept.NValues = 0;
                for (int k = 0; k < n; ++k) kept.Add(k);
            }
            mesh.AddHeader(kept.NValues, comms::MakeMaterialWord(material, set), object);
            for (int k : kept) {
                const int c = entries[k];
                const bool valid = c >= 0 && c < s.Corners.NValues;
                // A corner outside the list still gets a record, with position 0 and normal -1.
                // Leaving it out would make the header's count wrong, and readers step from header
                // to header by that count.
                mesh.AddCorner(valid ? int(s.Corners[c].VertexIndex) : 0, c, valid ? int(s.Corners[c].NormalIndex) : -1);
            }
        }
    }
    // Writers group the polygons by object: a model without sub-objects
    // gets one, so that no polygon is left out.
    if (mesh.objects.count == 0 && mesh.polygons.count > 0) {
        comms::MeshObjectInfo info;
        // TextOr covers an absent name, and the test of the first character covers an empty one;
        // both end up as "Object".
        info.Name.Set(s.ObjectName.string.TextOr("Object")[0] ? s.ObjectName.string.TextOr("Object") : "Object");
        mesh.objects.Add(info);
    }
    // 14, 15.
    if (o.ApplyMeasurementScale)
        for (cVec3& p : mesh.positions) p *= o.MeasurementScale;
    if (!o.PreserveInitialNodes)
        for (comms::cMeshMaterial& m : mesh.materials) m.ExtraBlocks.Free();

    // 16. Weight maps from layers.
    for (int l = 0; l < s.Layers.Count(); ++l) {
        const scene::OneLayerInfo* layer = s.Layers[l];
        if (!layer || layer->UseAsWeightmap == 0) continue;
        // Mode 2 writes signed weights from colour and opacity; any other non-zero mode writes
        // opacity alone.
        const bool isSigned = layer->UseAsWeightmap == 2;
        comms::MeshChannel channel;
        channel.name.Set(layer->Name.string.TextOr(""));
        channel.type = uint32_t('W') << 24 | uint32_t('G') << 16 | uint32_t('H') << 8 | uint32_t('T');
        const int g = mesh.channels.Add(channel);
        // Samples are gathered by vertex index, not by corner, so corners split by a UV seam still
        // give one weight for their shared position.
        std::vector<float> sum(size_t(s.Vertices.NValues), 0.0f);
        std::vector<int> count(size_t(s.Vertices.NValues), 0);
        auto add = [&](int c, float value) {
            if (c < 0 || c >= s.Corners.NValues) return;
            const uint32_t p = s.Corners[c].VertexIndex;
            if (p >= uint32_t(s.Vertices.NValues)) return;
            sum[p] += value;
            count[p] += 1;
        };
        // Red counts up and blue counts down: 0xFF0000 gives 1, 0x0000FF gives -1, any grey gives
        // 0, and 0x400080 gives (64 - 128) / 255, about -0.25.
        auto redMinusBlue = [](uint32_t colour) {
            return (float((colour >> 16) & 0xFF) - float(colour & 0xFF)) / 255.0f;
        };
        for (int f = 0; f < s.Faces.NValues; ++f) {
            const scene::FacePatch& face = s.Faces[f];
            int loop[8];
            int entries = 0;
            ForEachEntry(s.FaceCorners, f, [&](int k, int c) {
                if (k < 8) loop[k] = c;
                entries = k + 1;
            });
            // Five entries mean four corners plus the closing one, the only shape whose corners
            // match the kCornerU and kCornerV parameters. Other faces are sampled through their
            // UVs in the render target's grid.
            if (face.MicroVertices && entries == 5) {
                for (int k = 0; k < 4; ++k) {
                    scene::LayerMicroVertex point{};
                    // A face without data of this layer counts as 0 and is not skipped, so it
                    // pulls the mean down: opacity 1 on one face and nothing on its neighbour
                    // gives 0.5 at a position they share.
                    if (!s.MicroVertexLayerAt(f, kCornerU[k], kCornerV[k], layer->LayerID, point)) {
                        point.Opacity = 0;
                        point.Color = 0;
                    }
                    add(loop[k], isSigned ? redMinusBlue(point.Color) * point.Opacity : point.Opacity);
                }
            } else if (face.RenderTarget >= 0 && face.RenderTarget < s.RenderTargets.Count()) {
                scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(face.RenderTarget);
                if (!grid) continue;
                ForEachEntry(s.FaceCorners, f, [&](int, int c) {
                    if (c < 0 || c >= s.Corners.NValues) return;
                    scene::TileLayerTexel texel{};
                    grid->SampleUV(s.Corners[c].U, s.Corners[c].V, layer->LayerID, &texel, false);
                    // The top byte is the alpha and plays the part Opacity has in the other
                    // branch: 128 becomes about 0.5.
                    const float alpha = float(texel.Colour >> 24) / 255.0f;
                    add(c, isSigned ? redMinusBlue(texel.Colour) * alpha : alpha);
                });
            }
        }
        // An unsigned weight is written where it is above 0; a signed one
        // wherever it is not 0, so that its negative half is kept.
        for (int i = 0; i < mesh.positions.count && i < s.Vertices.NValues; ++i) {
            // Vertices that were never sampled get no value at all; this also keeps the division
            // below from being by zero.
            if (count[size_t(i)] == 0) continue;
            const float mean = sum[size_t(i)] / float(count[size_t(i)]);
            if (isSigned ? mean == 0.0f : sum[size_t(i)] <= 0.0f) continue;
            comms::ChannelValue value;
            value.vertex = i;
            value.channel = g;
            value.dimension = 1;
            value.values[0] = mean;
            mesh.channelValues.Add(value);
        }
    }

    // 17. An empty model: the voxel surfaces.
    if (mesh.positions.count == 0) voxel::VoxelSurfacesToMesh(mesh, !(path && std::strstr(path, ".stl")));

    // 18. Per-face texel grids.
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const scene::FacePatch& face = s.Faces[f];
        if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0) continue;
        if (face.RenderTarget < 0 || face.RenderTarget >= s.RenderTargets.Count()) continue;
        const scene::MRenderTarget* target = s.RenderTargets[face.RenderTarget];
        if (!target || !target->PtexOccupancy) continue;
        comms::FaceGrid grid;
        grid.width = face.Width;
        grid.height = face.Height;
        const int n = int(face.Width) * int(face.Height);
        // Texels go in row by row as the face stores them, Width * Height values, so width and
        // height are enough to read the grid back.
        grid.values.SetCapacity(n);
        for (int i = 0; i < n; ++i) grid.values.Add(face.MicroVertices[i].Color);
        mesh.faceGrids.Add(grid);
    }

    // 19. The coarse cage: the control positions whose limit surface is the
    // exported surface, the same fit as the UV tool's mesh export.
    if (o.CoarseMesh) scene::FitCoarseMesh(mesh);

    // 20. Each UV set into its own tile.
    if (o.ExportUVSetsAsTiles && mesh.uvs.count > 0) {
        // Marks the UVs already moved for the current set. Several corners can name one UV, and
        // without the mark it would be shifted once for each of them.
        std::vector<uint8_t> shifted;
        for (int set = 0; set < mesh.textureNames.count; ++set) {
            double su = 0, sv = 0;
            int n = 0;
            auto forCorners = [&](auto&& fn) {
                for (int i = 0; i < mesh.polygons.count;) {
                    const comms::RawPolyRecord h = mesh.polygons[i];
                    // A negative count or one that runs past the list ends the walk, so the reads
                    // below stay inside the polygon array.
                    if (h.a < 0 || i + 1 + h.a > mesh.polygons.count) break;
                    if (comms::TextureOfWord(h.b) == set)
                        for (int k = 1; k <= h.a; ++k) {
                            const int uv = mesh.polygons[i + k].b;
                            if (uv >= 0 && uv < mesh.uvs.count) fn(uv);
                        }
                    i += h.a + 1;
                }
            };
            forCorners([&](int uv) {
                su += mesh.uvs[uv].x;
                sv += mesh.uvs[uv].y;
                ++n;
            });
            if (n == 0) continue;
            // Rounding the mean less almost a half acts as a floor: 1.3 gives 1, 0.5 gives 0 and
            // exactly 1.0 gives 1. The mean decides which tile the set occupies now, so a few UVs
            // across a tile border do not change the answer.
            const double tileU = std::round(su / n - 0.49999999999);
            const double tileV = std::round(sv / n - 0.49999999999);
            shifted.assign(size_t(mesh.uvs.count), 0);
            forCorners([&](int uv) {
                if (shifted[size_t(uv)]) return;
                shifted[size_t(uv)] = 1;
                // Whole-tile moves keep the layout inside the tile. Set 2 with a mean of (1.3,
                // 1.4) moves by +1 in u and -1 in v, which puts it in column 2 of row 0.
                mesh.uvs[uv].x += float(set - tileU);
                mesh.uvs[uv].y -= float(tileV);
            });
        }
    }
}

}  // namespace io
