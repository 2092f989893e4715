// Renders the composited texels of the dirty faces into the colour, normal
// and specular textures of their render targets: every face becomes a grid of
// quads in texture space, one vertex per texel centre plus a one-texel ring,
// drawn in batches with blending off. Render targets kept in a texel store are
// handed to the store's tile upload instead.
#include "scene/draw/dirty_faces.h"

#include <cstring>

#include "app/startup/app_flags.h"
#include "comms/core/log.h"
#include "comms/core/math.h"
#include "comms/render/lifetime.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/scene_render.h"
#include "ui/options/option_values.h"

namespace scene {

namespace {

namespace R = comms::cRender;

// A patch of w by h texels takes (w + 2) * (h + 2) vertices and (w + 1) * (h + 1) * 6 indices, and
// must fit both limits. For square patches the index limit comes first: 222 x 222 needs 298374
// indices and fits, 223 x 223 needs 301056 and does not. The vertex limit is also the most that
// the 16-bit indices written by EmitFace can address.
constexpr int kQuadBatchVertices = 65536;
constexpr int kQuadBatchIndices = 300000;
// With the one-texel ring counted in, this holds a single square patch of 514 x 514 texels.
constexpr int kPointBatchVertices = 516 * 516;
constexpr int kPointBatchIndices = 16;

// Every pass shares this state without a lock. Handles start negative and meshes null, which means
// not made yet; ResetDirtyFaceRenderer goes back to exactly these values.
struct DirtyFaceRenderer {
    bool shadersLoaded = false;
    int colourShader = -1, normalShader = -1, specularShader = -1;
    int mrtShader = -2;  // -2 not tried yet, -1 unavailable
    int deviceTargets = 0;
    int vertexFormat = -1;
    comms::BaseMesh* quadBatch = nullptr;
    comms::BaseMesh* pointBatch = nullptr;
    // The displacement option as the last update of all targets saw it, kept so that
    // UpdateDirtyFaces notices a change.
    bool lastDisplace = false;
};

DirtyFaceRenderer& State() {
    static DirtyFaceRenderer state;
    return state;
}

// Both batches and all the shaders take their format from here, so the layout the vertices are
// written in and the one the shaders read stay the same.
int RenderPassVertexFormat() {
    DirtyFaceRenderer& st = State();
    if (st.vertexFormat < 0) {
        comms::VertexFormatDesc desc;
        comms::BuildSceneUvColorSpecularFormat(desc);
        st.vertexFormat = R::RegisterVertexFormat(&desc);
    }
    return st.vertexFormat;
}

// The mesh is bound by reference to the pointer in the state, so the one created here is stored
// there and reused by later passes.
comms::BaseMesh* Batch(bool points) {
    DirtyFaceRenderer& st = State();
    comms::BaseMesh*& mesh = points ? st.pointBatch : st.quadBatch;
    if (!mesh) {
        mesh = new comms::BaseMesh;
        if (points) mesh->Create(kPointBatchVertices, kPointBatchIndices, RenderPassVertexFormat());
        else mesh->Create(kQuadBatchVertices, kQuadBatchIndices, RenderPassVertexFormat());
    }
    return mesh;
}

void LoadShaders() {
    DirtyFaceRenderer& st = State();
    if (!st.shadersLoaded) {
        const int format = RenderPassVertexFormat();
        st.colourShader = comms::RenderSystem::LoadShader("obj_render_color", format, "");
        st.normalShader = comms::RenderSystem::LoadShader("obj_render_normals", format, "");
        // The specular pass's shader ships as "obj_render_specular".
        st.specularShader = comms::RenderSystem::LoadShader("obj_render_specular", format, "");
        st.shadersLoaded = true;
    }
    // The combined shader fills colour, normal and specular in one draw and so needs three
    // targets. With fewer the value becomes -1, which ends the tries and leaves Flush to draw once
    // per texture.
    if (st.mrtShader == -2) {
        st.deviceTargets = R::GetMaxRenderTargets();
        st.mrtShader = st.deviceTargets >= 3
                           ? comms::RenderSystem::LoadShader("obj_render_mrt", RenderPassVertexFormat(), "")
                           : -1;
    }
}

// The current viewport as a clip rectangle; the current clip rectangle when
// no camera is set.
comms::cBounds2 ViewportRect() {
    if (comms::cViewer* camera = R::GetCurrentCamera()) {
        const float* v = camera->params.viewport;
        return comms::cBounds2(v[0], v[1], v[2], v[3]);
    }
    return R::GetScissorRect();
}

void PushTarget(int texture) { R::PushRenderTargets(&texture, 1, -1, nullptr, false); }

// One update of one render target.
struct TargetPass {
    // Both references must outlive the pass; UpdateDirtyFaces builds it for one target and runs it
    // at once.
    PaintScene& scene;
    MRenderTarget& rt;
    int index;
    bool normalsOnly;
    bool points = false;
    bool mrt = false;
    comms::BaseMesh* batch = nullptr;

    // Draws what the batch holds and empties it. With the combined shader or normals alone, Run
    // has already bound the targets and one draw is enough. Otherwise the same vertices are drawn
    // again for each texture, first normals, then colour, then specular if the target has one, and
    // each target is popped before the next is pushed.
    void Flush() {
        DirtyFaceRenderer& st = State();
        if (batch->GetNumVertices() == 0) return;
        if (!normalsOnly) {
            if (mrt) batch->SetShader(st.mrtShader);
            else {
                batch->SetShader(st.normalShader);
                PushTarget(rt.Textures[kNormalTexture]);
            }
        }
        if (points) batch->SetPrimitiveType(comms::PrimPoints);
        // The draw count is in primitives: one per vertex for points, one per three indices for
        // triangles.
        batch->SetDrawParam(points ? batch->GetNumVertices() : batch->GetNumIndices() / 3);
        batch->Draw();
        if (!mrt && !normalsOnly) {
            R::PopRenderTargets();
            PushTarget(rt.Textures[kColourTexture]);
            batch->SetShader(st.colourShader);
            batch->Draw();
            R::PopRenderTargets();
            if (rt.Textures[kSpecularTexture] != -1) {
                PushTarget(rt.Textures[kSpecularTexture]);
                batch->SetShader(st.specularShader);
                batch->Draw();
                R::PopRenderTargets();
            }
        }
        // Without this reset the next face would be appended behind vertices already drawn, and
        // the batch would never regain room.
        batch->SetNumVertices(0);
        batch->SetNumIndices(0);
    }

    void Run();
    void EmitFace(int face, const FacePatch& patch, const int corners[4], float du, float dv, float padX, float padY);
};

// Chooses points or quads and the way the textures are bound, then walks the dirty faces,
// appending each face of this target to the batch. The blend state pushed here is popped at the
// end, and the last partial batch has to be flushed before the targets are popped.
void TargetPass::Run() {
    DirtyFaceRenderer& st = State();
    const comms::cBounds2 viewport = ViewportRect();
    R::SetScissorRect(viewport);

    // A Ptex plane is written texel by texel: triangles would leave the
    // border texels on the far sides of each rectangle unwritten, and the
    // view's filtering would show them as dark lines between the faces.
    points = rt.PtexOccupancy != nullptr;
    batch = Batch(points);
    LoadShaders();
    // Only a single-target device renders the normals alone.
    if (st.deviceTargets > 1) normalsOnly = false;
    mrt = !normalsOnly && st.mrtShader >= 0 && ui::opt::UseMRT &&
          rt.Textures[kSpecularTexture] != -1;

    // These two modes keep their targets bound for the whole run, across several flushes. The
    // remaining mode binds nothing here because Flush switches textures itself.
    if (normalsOnly) {
        PushTarget(rt.Textures[kNormalTexture]);
        batch->SetShader(st.normalShader);
    } else if (mrt) {
        const int targets[3] = {rt.Textures[kColourTexture], rt.Textures[kNormalTexture],
                                rt.Textures[kSpecularTexture]};
        R::PushRenderTargets(targets, 3, -1, nullptr, false);
        batch->SetShader(st.mrtShader);
    }
    R::PushBlendState();
    R::SetBlendState(-1);
    // Texels are written whatever the winding of their quads (the view's
    // back-face culling may still be set).
    R::SetCullMode(comms::CullNone);

    // Half a texel in each direction, with V negative; EmitFace subtracts both, so U moves down
    // and V moves up. For a width of 2048, du is 1/4096.
    const float du = 0.5f / float(rt.rtSizeX), dv = -0.5f / float(rt.rtSizeY);
    // The width of the seam padding in texture coordinates: three texels from a size of 1024
    // upwards, and proportionally fewer below. A 512 target gets 3/1024, which is 1.5 of its
    // texels.
    const float padX = 3.0f / float(rt.rtSizeX > 1024 ? rt.rtSizeX : 1024);
    const float padY = 3.0f / float(rt.rtSizeY > 1024 ? rt.rtSizeY : 1024);
    const bool cellRefresh = !rt.Grid || ui::opt::PenInterface.DisplaceObject;

    UniHash<int, int>::Iterator it;
    scene.DirtyFaces.Begin(it);
    for (int n = scene.DirtyFaces.NextIndex(it); n >= 0; n = scene.DirtyFaces.NextIndex(it)) {
        const int f = scene.DirtyFaces.NodeAt(n)->key;
        if (f < 0 || f >= scene.Faces.NValues) continue;
        // This comes before the render target test, so the cells of dirty faces that belong to
        // other targets are invalidated too.
        if (cellRefresh) scene.InvalidateFaceCells(f);
        const FacePatch& patch = scene.Faces[f];
        const int w = patch.Width, h = patch.Height;
        // Faces of other targets are passed over here and stay in the dirty set for the pass of
        // their own target.
        if (patch.RenderTarget != index || w <= 0 || h <= 0 || !patch.MicroVertices) continue;
        const int needV = (w + 2) * (h + 2), needI = (w + 1) * (h + 1) * 6;
        if (needV > batch->GetVertexCapacity() || (!points && needI > batch->GetIndexCapacity())) {
            comms::LogMessage("Face %d: patch of %d x %d texels is too large to render", f, w, h);
            continue;
        }
        if (batch->GetNumVertices() + needV > batch->GetVertexCapacity() ||
            batch->GetNumIndices() + needI > batch->GetIndexCapacity())
            Flush();
        // Only faces with five corner entries are drawn, and the loop below reads the first four
        // of them as the corners of the quad.
        if (scene.FaceCorners.Count(f) != 5) continue;
        int corners[4];
        UniHash<int, int>::Iterator ci;
        scene.FaceCorners.BeginKey(f, ci);
        bool valid = true;
        for (int k = 0; k < 4; ++k) {
            const int* c = scene.FaceCorners.NextValue(ci);
            corners[k] = c ? *c : -1;
            if (corners[k] < 0 || corners[k] >= scene.Corners.NValues) valid = false;
        }
        // One bad corner index drops the whole face before anything is appended, so the batch
        // never holds half a face.
        if (!valid) continue;
        EmitFace(f, patch, corners, du, dv, padX, padY);
    }

    if (scene.NormalsDirty) {
        RefreshTexelNormals(scene);
        scene.NormalsDirty = false;
    }
    Flush();
    if (mrt || normalsOnly) R::PopRenderTargets();
    R::SetScissorRect(viewport);
    R::PopBlendState();
}

// Appends one face to the batch. The caller must have made room for the whole grid, since nothing
// is checked here. Texture positions are interpolated between the four corners, while the texel
// values come from the patch, ring included.
void TargetPass::EmitFace(int face, const FacePatch& patch, const int corners[4], float du, float dv, float padX,
                          float padY) {
    const int w = patch.Width, h = patch.Height;
    comms::cVec2 uv[4], e[4];
    for (int k = 0; k < 4; ++k) {
        const FaceCorner& c = scene.Corners[corners[k]];
        uv[k] = comms::cVec2(c.U - du, c.V - dv);
        e[k] = comms::cVec2(c.Direction[0], c.Direction[1]);
    }
    // Cells are split along the face's shorter UV diagonal.
    const bool flip = uv[0].DistanceSq(uv[2]) < uv[1].DistanceSq(uv[3]);
    // The bits name the sides by corner: 1 is the side 0-1 (j = -1), 2 is 1-2 (i = w), 4 is 3-2 (j
    // = h) and 8 is 0-3 (i = -1). Points get no padding, so each stays on its texel centre.
    const int edges = points ? 0 : patch.SeamMask;
    const int base = batch->GetNumVertices();
    auto* out = static_cast<RenderPassVertex*>(batch->GetVertices()) + base;
    // The bilinear term: with s = r = 1 the sum below comes out at exactly uv[2], even when the
    // face is no parallelogram in texture space.
    const comms::cVec2 cross = uv[0] + uv[2] - uv[1] - uv[3];

    for (int j = -1; j <= h; ++j) {
        for (int l = 0; l < w + 2; ++l) {
            // The index pattern below joins vertex v + 1 to v + row. Running the columns backwards
            // turns that diagonal from corners 1-3 to corners 0-2 without a second pattern.
            const int i = flip ? w - l : l - 1;
            // Texel centres: with w = 4, i = 0 gives 0.125 and i = 3 gives 0.875, while the ring
            // columns -1 and 4 fall outside at -0.125 and 1.125.
            float s = (float(i) + 0.5f) / float(w), r = (float(j) + 0.5f) / float(h);
            comms::cVec2 push(0.0f, 0.0f);
            bool pushed = false;
            // On a seam side the ring vertex is first put on the edge itself and then pushed
            // outwards along the interpolated corner directions. At a ring corner where two seam
            // sides meet both pushes add up, and normalizing the sum keeps the padding the same
            // length.
            if ((edges & 8) && i == -1) {
                s = 0.0f;
                push += e[0] + (e[3] - e[0]) * r;
                pushed = true;
            }
            if ((edges & 2) && i == w) {
                s = 1.0f;
                push += e[1] + (e[2] - e[1]) * r;
                pushed = true;
            }
            if ((edges & 1) && j == -1) {
                r = 0.0f;
                push += e[0] + (e[1] - e[0]) * s;
                pushed = true;
            }
            if ((edges & 4) && j == h) {
                r = 1.0f;
                push += e[3] + (e[2] - e[3]) * s;
                pushed = true;
            }
            comms::cVec2 t = uv[0] + (uv[1] - uv[0]) * s + (uv[3] - uv[0]) * r + cross * (s * r);
            if (pushed) {
                push.Normalize();
                t.x += padX * push.x;
                t.y += padY * push.y;
            }
            RenderPassVertex& v = *out++;
            const PatchTexelRef ref = scene.ResolvePatchTexelClamped(face, i, j);
            FillRenderPassVertex(v, t, ref.Point);
        }
    }
    if (!points) {
        uint16_t* idx = batch->GetIndices16() + batch->GetNumIndices();
        const int row = w + 2;
        for (int k = 0; k <= h; ++k)
            for (int l = 0; l <= w; ++l) {
                // Indices count from the start of the batch, hence base. A 4 x 4 patch has rows of
                // 6 vertices and 25 cells, so it adds 150 indices.
                const int v = base + k * row + l;
                *idx++ = uint16_t(v), *idx++ = uint16_t(v + 1), *idx++ = uint16_t(v + row);
                *idx++ = uint16_t(v + 1), *idx++ = uint16_t(v + row + 1), *idx++ = uint16_t(v + row);
            }
        batch->SetNumIndices(batch->GetNumIndices() + (w + 1) * (h + 1) * 6);
    }
    batch->SetNumVertices(base + (w + 2) * (h + 2));
}

}  // namespace

// Coverage goes into the colour's alpha, and the texel's own alpha travels in the fourth byte of
// the packed normal.
void FillRenderPassVertex(RenderPassVertex& v, const comms::cVec2& uv, const PatchMicroVertex* texel) {
    v.U = uv.x, v.V = uv.y;
    if (!texel) {
        // No texel to show: a transparent, flat vertex all the same, since
        // leaving it out would shift every later vertex of the batch under
        // the face's indices.
        std::memset(v.Color, 0, 4);
        v.Specular[0] = v.Specular[1] = v.Specular[2] = 128;
        v.Specular[3] = 0;
        v.Color2 = 0;
        return;
    }
    uint8_t rgba[4];
    std::memcpy(rgba, &texel->Color, 4);
    float coverage = texel->Weight;
    // Written as a negated comparison so that a NaN weight also becomes 0 before the conversion to
    // a byte.
    if (!(coverage > 0.0f)) coverage = 0.0f;
    if (coverage > 1.0f) coverage = 1.0f;
    v.Color[0] = rgba[2], v.Color[1] = rgba[1], v.Color[2] = rgba[0];
    v.Color[3] = uint8_t(255.0f * coverage);
    // Freezing shortens the normal: at Freeze = 1 the factor is 0.3, so a component of 1 is packed
    // from 0.65 instead of 1.
    const float k = 1.0f - 0.7f * texel->Freeze;
    const comms::cVec3& n = texel->Normal;
    v.Specular[0] = comms::PackColorChannel(n.z * k * 0.5f + 0.5f);
    v.Specular[1] = comms::PackColorChannel(n.y * k * 0.5f + 0.5f);
    v.Specular[2] = comms::PackColorChannel(n.x * k * 0.5f + 0.5f);
    v.Specular[3] = rgba[3];
    v.Color2 = texel->Color2;
}

// The meshes are deleted before the state is overwritten, as their only pointers are lost with it.
void ResetDirtyFaceRenderer() {
    DirtyFaceRenderer& st = State();
    delete st.quadBatch;
    delete st.pointBatch;
    st = DirtyFaceRenderer{};
}

void PaintScene::MarkCellMeshesStale() {
    UniHash<UniKey3, CellDrawEntry*>::Iterator it;
    CellDrawEntries.Begin(it);
    while (CellDrawEntry** mesh = CellDrawEntries.NextValue(it))
        if (*mesh) (*mesh)->Built = 0, (*mesh)->Changed = 1;
    app::Flags().cellBoundsRefresh = true;
}

void PaintScene::UpdateDirtyFaces(bool normalsOnly, int renderTarget) {
    if (!R::GetRenderer()) return;
    DirtyFaceRenderer& st = State();
    const int count = RenderTargets.NValues;
    int first = renderTarget, last = renderTarget;
    if (renderTarget == -1) {
        const bool displace = ui::opt::PenInterface.DisplaceObject;
        // Only an update of all targets compares the option, so a single-target update leaves the
        // change to be noticed later.
        if (displace != st.lastDisplace) {
            MarkCellMeshesStale();
            st.lastDisplace = displace;
        }
        first = 0, last = count - 1;
    } else if (renderTarget < 0 || renderTarget >= count) {
        return;
    }
    for (int t = first; t <= last; ++t) {
        MRenderTarget* rt = RenderTargets[t];
        if (!rt) continue;
        // This is tested before the check for dirty faces, so changed tiles are uploaded even when
        // no face is dirty.
        if (rt->UseExternalTexture) {
            if (rt->Grid) UploadChangedTiles(*rt->Grid);
            continue;
        }
        if (DirtyFaces.NodesInUse() == 0) continue;
        // Nothing to draw into: no size or no textures (creation failed).
        if (rt->rtSizeX <= 0 || rt->rtSizeY <= 0 || rt->Textures[kColourTexture] == -1 ||
            rt->Textures[kNormalTexture] == -1)
            continue;
        // The pass holds its own copy of normalsOnly, so Run can clear it without affecting the
        // targets that follow.
        TargetPass pass{*this, *rt, t, normalsOnly};
        pass.Run();
    }
    // An update of a single target keeps the set, because its faces may lie on other targets that
    // still have to be drawn.
    if (renderTarget == -1) DirtyFaces.Free();
}

}  // namespace scene
