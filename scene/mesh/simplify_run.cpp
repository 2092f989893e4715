// The simplification run over the collapse queue, and the drawing of the
// interactive level-of-detail preview.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/input/key_table.h"
#include "comms/core/half.h"
#include "comms/core/log.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "paint/tools/progress_box.h"
#include "scene/draw/scene_draw.h"
#include "scene/mesh/half_edge_mesh.h"
#include "ui/kit/localized_text.h"
#include "voxel/tool/room_services.h"

namespace scene {

using comms::cVec3;

namespace {

constexpr int kEscapeKey = 27;
constexpr int kProgressEvery = 8192;
constexpr int kEscapeEvery = 1024;
constexpr int kImprovementPasses = 5;
constexpr int64_t kImprovementMilliseconds = 3000;

int64_t Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// A face without a half-edge still occupies its place in the array, so faces.Count() alone would
// count too many.
int LiveTriangles(HalfEdgeMesh& mesh) {
    int n = 0;
    for (int i = 0; i < mesh.faces.Count(); ++i)
        if (mesh.Face(i)->halfEdge) ++n;
    return n;
}

}  // namespace

// Makes a share of the possible collapses, then improves the result with edge flips, and returns
// the number of collapse steps made. ratio comes in as a fraction when ask is false and leaves as
// a percentage, 0.25 as 25, so the same variable cannot simply be passed again.
int HalfEdgeMesh::RunSimplification(float& ratio, bool ask) {
    const int triangles = LiveTriangles(*this);
    if (ask) {
        float value = ratio * 100.0f;
        // A refusal leaves before the mesh or ratio is changed.
        if (!voxel::AskReductionPercent(value, triangles)) return 0;
        ratio = value;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string escToStop = ui::GetLocalizedText("EscToStop");
    comms::RandomSeed(171);  // equal input gives equal output

    // Collapsing an interior edge removes two triangles, so b steps stand for the whole mesh:
    // 10000 triangles at ratio 0.5 give b = 5000 and 2500 steps.
    const int b = triangles / 2;
    // Written as a negated test so that NaN also becomes 0.
    if (!(ratio > 0)) ratio = 0;
    if (ratio > 1) ratio = 1;
    const int collapses = int(float(b) * ratio);
    ratio *= 100.0f;
    int r = 0;
    for (; r < collapses; ++r) {
        CollapseStep();
        // Comparing with 1 shows the progress box right after the second step rather than only
        // after thousands.
        if (r % kProgressEvery == 1) {
            char text[256];
            // Each step counts as two triangles, so b / 500 is the starting count in thousands: b
            // = 50000 shows 100k, and r = 10000 shows 80k left.
            std::snprintf(text, sizeof text, "%dk->%dk, (%.01fs) %s", b / 500, (b - r) / 500,
                          double(Milliseconds(start)) / 1000.0, escToStop.c_str());
            paint::ShowProgress(r, collapses, text);
        }
        if (r % kEscapeEvery == 1 && app::IsKeyDownNow(kEscapeKey)) {
            // break skips the loop's own increment, so the step just made is counted here. The
            // flips below still run after a stop.
            ++r;
            break;
        }
    }

    // A separate clock gives the flips their own time limit, however long the collapses took.
    const auto improving = std::chrono::steady_clock::now();
    for (int pass = 0; pass < kImprovementPasses; ++pass) {
        int changes = 0;
        for (int i = 0; i < halfEdges.Count(); ++i)
            if (FlipEdge(Edge(i))) ++changes;
        // A flip can make a neighbouring edge worth flipping, hence the repeated passes. Time is
        // checked only between passes, so a long pass may run beyond the limit.
        if (changes == 0 || Milliseconds(improving) > kImprovementMilliseconds) break;
    }
    comms::LogMessage("Simp: %d ms", int(Milliseconds(start)));
    return r;
}

// ---------------------------------------------------------------------------

SimplifyPreviewMesh* SimplifyPreview = nullptr;

SimplifyPreviewMesh::~SimplifyPreviewMesh() { delete renderMesh; }

namespace {

// The render vertex: position, normal and 8 bytes the shader does not read.
struct PreviewRenderVertex {
    float position[3];
    float normal[3];
    float unused[2];
};
// This size is also the mesh's stride, so a change to the struct must keep matching the vertex
// format.
static_assert(sizeof(PreviewRenderVertex) == 32);

}  // namespace

// The first call with a renderer builds the vertices; later calls only adjust how many indices are
// active. Positions changed afterwards are not picked up while renderMesh exists.
bool SimplifyPreviewMesh::UpdateRenderMesh() {
    if (!comms::cRender::GetRenderer()) return false;
    if (!renderMesh) {
        renderMesh = new comms::StaticMesh();
        renderMesh->Create(0, indexCount, comms::VF_PosNormalTex);
        renderMesh->stride = int(sizeof(PreviewRenderVertex));
        renderMesh->vertexCapacity = vertexCount;
        // Normals are summed over the full index list, not just the active part, so shading stays
        // the same as the detail level moves. The cross products are left unnormalized, which
        // weights each triangle by its area.
        std::vector<cVec3> normals(size_t(vertexCount > 0 ? vertexCount : 0), cVec3(0, 0, 0));
        for (int t = 0; t + 2 < indexCount && t + 2 < indices.Count(); t += 3) {
            const int32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
            const cVec3 n = cVec3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
            normals[a] += n, normals[b] += n, normals[c] += n;
        }
        auto* v = static_cast<PreviewRenderVertex*>(renderMesh->GetVertices());
        for (int i = 0; i < vertexCount && i < positions.Count(); ++i) {
            cVec3 n = normals[i];
            n.Normalize();
            v[i].position[0] = positions[i].x, v[i].position[1] = positions[i].y, v[i].position[2] = positions[i].z;
            v[i].normal[0] = n.x, v[i].normal[1] = n.y, v[i].normal[2] = n.z;
        }
        renderMesh->SetNumVertices(vertexCount);
        // -1 can never equal the clamped count, so the first call reaches the upload even with 0
        // active triangles.
        renderMesh->SetNumIndices(-1);  // the indices follow below
    }
    int active = 3 * activeTriangles;
    if (active > indexCount) active = indexCount;
    if (active < 0) active = 0;
    // The active triangles are a prefix of indices, so an unchanged count means nothing to upload,
    // provided the list itself was not edited.
    if (renderMesh->GetNumIndices() != active) {
        uint32_t* out = renderMesh->GetIndices32();
        for (int i = 0; i < active && i < indices.Count(); ++i) out[i] = uint32_t(indices[i]);
        renderMesh->SetNumIndices(active);
        renderMesh->UploadBuffers();
    }
    return true;
}

// Returns whether a preview exists, not whether it was drawn: without a renderer the result is
// still true.
bool DrawSimplifyPreview() {
    SimplifyPreviewMesh* preview = SimplifyPreview;
    if (!preview) return false;
    if (!preview->UpdateRenderMesh()) return true;
    static int shader = -1;
    // The static handle is loaded once and shared by later calls; a negative result is tried again
    // on the next draw.
    if (shader < 0) shader = comms::RenderSystem::LoadShader("Custom/Default/mcubes", comms::VF_PosNormalTex, "");
    comms::cRender::SetShader(shader);
    SetSceneShaderConstants(shader, 1.0f);
    if (preview->renderMesh->GetNumIndices() > 0) {
        preview->renderMesh->SetShader(shader);
        preview->renderMesh->Draw();
    }
    return true;
}

}  // namespace scene
