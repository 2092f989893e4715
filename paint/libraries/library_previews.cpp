// Previews of the picture items of the libraries (masks, material channels)
// with their cache files, and the live preview of the current material or
// mask on the model while its pattern is adjusted.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "paint/pens/material_overlay.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/pens/pen_styles.h"
#include "paint/pens/texel_paint.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"
#include "ui/options/navigation.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/texture_files.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

// The start value lies so far back that the elapsed time in DrawPenStyleOnModel begins at 1000000
// or more, well over its limit of 1500, and no preview appears before the first adjustment.
int64_t LastAdjustmentTime = -1000000;

namespace {

// Pictures are resized to this square whatever their proportions.
constexpr int kPreviewSide = 64;
// Voxel surfaces go into meshes of about this many vertices.
constexpr int kMeshVertexLimit = 60000;


// A stored preview is used while the item is not newer than it (or either
// file cannot be timed).
bool IsPreviewCurrent(const char* item, const char* preview) { return comms::cIO::IsOlder(item, preview); }

// A missing file is not handed to the renderer.
int UsableTexture(const char* path) {
    // Each failure gives -1, which lets LoadItemPreview go on to its next source. A texture of
    // width 0 counts as a failure too.
    if (!FileExistsAndReadable(path)) return -1;
    const int t = ui::LoadTextureFile(path, false, false);
    if (t == -1) return -1;
    if (comms::RenderSystem::GetTextureWidth(t) == 0) return -1;
    return t;
}

struct PreviewVertex {
    float x, y, z;
    uint32_t colour;
};
// EmitMesh copies these records byte for byte into a VF_PosColor mesh, so the size must stay at 12
// bytes of position plus 4 of colour.
static_assert(sizeof(PreviewVertex) == 16);

// The list owns the meshes, and clearing it destroys them. BuildPreviewMeshes reuses whatever is
// in it, so a changed model shows up only after DropPreviewMeshes.
std::vector<std::unique_ptr<comms::StaticMesh>>& PreviewMeshes() {
    static std::vector<std::unique_ptr<comms::StaticMesh>> meshes;
    return meshes;
}

uint8_t NormalByte(float n, float scale) {
    float v = scale * n + 128.0f;
    // The negated test also catches NaN, which would fail both ordinary comparisons; converting it
    // or an out-of-range value to a byte is undefined. With scale 127, components -1, 0 and 1 give
    // 1, 128 and 255; with scale -127 the ends swap.
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    return uint8_t(v);
}

// Packs alpha, x, y, z from the highest byte down. The normal (0, 0, 1) with scale 127 and alpha
// 128 becomes 0x808080FF.
uint32_t NormalColour(const comms::cVec3& n, float scale, uint32_t alpha) {
    return alpha << 24 | uint32_t(NormalByte(n.x, scale)) << 16 | uint32_t(NormalByte(n.y, scale)) << 8 |
           NormalByte(n.z, scale);
}

// Builds one mesh from the gathered arrays and appends it.
void EmitMesh(std::vector<PreviewVertex>& vertices, std::vector<uint32_t>& indices) {
    // Both arrays are emptied even when only one has content, since leftover vertices would
    // otherwise end up in the next mesh.
    if (vertices.empty() || indices.empty()) {
        vertices.clear();
        indices.clear();
        return;
    }
    auto mesh = std::make_unique<comms::StaticMesh>();
    mesh->Create(int(vertices.size()), int(indices.size()), comms::VF_PosColor);
    mesh->stride = int(sizeof(PreviewVertex));
    std::memcpy(mesh->GetVertices(), vertices.data(), vertices.size() * sizeof(PreviewVertex));
    mesh->SetIndexCapacity(int(indices.size()));
    std::memcpy(mesh->GetIndices32(), indices.data(), indices.size() * sizeof(uint32_t));
    mesh->SetNumVertices(int(vertices.size()));
    mesh->SetNumIndices(int(indices.size()));
    // The draw parameter is the triangle count: 36 indices make 12.
    mesh->SetDrawParam(int(indices.size() / 3));
    // Without a renderer the mesh is still kept in memory, so the vertex queries below work on it.
    if (comms::cRender::GetRenderer()) mesh->UploadBuffers();
    PreviewMeshes().push_back(std::move(mesh));
    // The gatherers take their base index from the size of this array, so emptying it starts the
    // next mesh at vertex 0.
    vertices.clear();
    indices.clear();
}

void GatherPaintModel(std::vector<PreviewVertex>& vertices, std::vector<uint32_t>& indices) {
    const scene::PaintScene& s = scene::AppScene;
    // The model's positions are in its own units: the preview lies where the
    // model is drawn, at the model's scale.
    const float unit = s.DisplayScale > 0.0f && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
    DynArray<int> corners;
    for (int f = 0; f < s.Faces.Count(); ++f) {
        if (!s.Faces[f].Visible) continue;
        corners.NValues = 0;
        const int n = s.GetFaceCorners(f, corners);
        if (n < 3) continue;
        // Serves both as the offset of the face's indices and as the length to return to when a
        // corner turns out invalid.
        const uint32_t base = uint32_t(vertices.size());
        bool valid = true;
        for (int k = 0; k < n && valid; ++k) {
            const int c = corners[k];
            if (c < 0 || c >= s.Corners.Count()) {
                valid = false;
                break;
            }
            const scene::FaceCorner& fc = s.Corners[c];
            if (fc.VertexIndex >= uint32_t(s.Vertices.Count()) || fc.NormalIndex >= uint32_t(s.Normals.Count())) {
                valid = false;
                break;
            }
            const comms::cVec3 p = s.Vertices[int(fc.VertexIndex)].Position * unit;
            // Each face corner gets its own vertex, so faces that share a position can keep
            // different normals there.
            vertices.push_back({p.x, p.y, p.z, NormalColour(s.Normals[int(fc.NormalIndex)], 127.0f, 128)});
        }
        if (!valid) {
            // Indices are added only after all corners passed, so cutting the vertices back
            // removes every trace of the face.
            vertices.resize(base);
            continue;
        }
        // Splits the face into a fan around its first corner, n - 2 triangles in all: a quad gives
        // 0, 1, 2 and 0, 2, 3.
        for (int k = 2; k < n; ++k) {
            indices.push_back(base);
            indices.push_back(base + uint32_t(k - 1));
            indices.push_back(base + uint32_t(k));
        }
    }
    // The whole model goes into one mesh, without the vertex limit, and both arrays are left empty
    // for the voxel surfaces.
    EmitMesh(vertices, indices);
}

void GatherVoxelSurfaces(std::vector<PreviewVertex>& vertices, std::vector<uint32_t>& indices) {
    for (const voxel::VolumeInstance& instance : voxel::VisibleInstances) {
        voxel::VolumeObject* volume = instance.volume;
        if (!volume) continue;
        voxel::VolumeObject::CellTable::Iterator it;
        volume->cells.Begin(it);
        while (voxel::VoxelCell** slot = volume->cells.NextValue(it)) {
            if (!*slot || !(*slot)->mesh) continue;
            const voxel::CellMesh& mesh = *(*slot)->mesh;
            const int count = mesh.vertices.Count();
            // Drops an incomplete last triangle: 100 indices are cut to 99, so t + 2 stays inside
            // the array below.
            const int n = mesh.indices.Count() - mesh.indices.Count() % 3;
            if (count == 0 || n == 0) continue;
            const uint32_t base = uint32_t(vertices.size());
            for (int v = 0; v < count; ++v) {
                const voxel::CellVertex& cv = mesh.vertices[v];
                comms::cVec3 p(cv.position[0], cv.position[1], cv.position[2]);
                instance.InstanceToWorld(p);
                comms::cVec3 nrm(cv.normal[0], cv.normal[1], cv.normal[2]);
                instance.InstanceDirToWorld(nrm);
                // The instance's transform can change the length, while NormalByte expects
                // components between -1 and 1.
                nrm.Normalize();
                // The negative scale stores the normal reversed, and alpha is 255 instead of the
                // paint model's 128.
                vertices.push_back({p.x, p.y, p.z, NormalColour(nrm, -127.0f, 255)});
            }
            for (int t = 0; t < n; t += 3) {
                const int a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
                if (a >= count || b >= count || c >= count) continue;
                indices.push_back(base + uint32_t(a));
                indices.push_back(base + uint32_t(b));
                indices.push_back(base + uint32_t(c));
            }
            // Meshes are split only between cells, so a triangle's indices always refer to
            // vertices of its own mesh. After 59000 vertices a cell of 3000 brings the total to
            // 62000, and all of them go out together.
            if (int(vertices.size()) > kMeshVertexLimit) EmitMesh(vertices, indices);
        }
        // Emits the remainder of each instance, so two instances never share a mesh.
        EmitMesh(vertices, indices);
    }
}

// After a failed load the value is -1, not -2, so the load is tried only once.
int g_previewShader = -2;  // -2 not loaded yet
int g_scrToUV = -1, g_lightColor = -1;

// The texture of a loaded picture that is switched on, or -1.
PatternImage* LoadedPicture(int channel) {
    // Gives the picture itself, or null when there is no current style, no picture or no pixels.
    // PictureInUse is not looked at here.
    if (!CurrentPenStyle) return nullptr;
    PatternImage* p = CurrentPenStyle->Pictures[channel];
    return p && p->Pixels && p->Width > 0 ? p : nullptr;
}

}  // namespace

int32_t ItemPreviewChecksum(const char* path) {
    uint32_t sum = 0;
    // Each byte is weighted by its position, so "ab" gives 1 * 97 + 2 * 98 = 293 and "ba" gives
    // 292. Bytes count as signed on every platform, the unsigned sum wraps on overflow, and the
    // result may be negative.
    for (uint32_t i = 0; path && path[i]; ++i) sum += (i + 1) * uint32_t(int32_t(int8_t(path[i])));
    return int32_t(sum);
}

std::string ItemPreviewCachePath(const char* file) {
    std::string name = PathWithoutExtension(file);
    const size_t sep = name.find_last_of("/\\");
    if (sep != std::string::npos) name = name.substr(sep + 1);
    // The checksum covers the full path, which helps to tell apart files of the same name in
    // different folders: "a.tga" is cached as "Temp/a1434.tga".
    return "Temp/" + name + std::to_string(ItemPreviewChecksum(file)) + ".tga";
}

int LoadItemPreview(const char* file, int) {
    if (!file || !*file) return -1;
    // Sources are tried from cheapest to dearest: a preview stored beside the item, such as
    // "oak_prv.tga" for "oak.png", then the cache file, then the picture itself. One that is
    // outdated or does not load falls through to the next.
    const std::string stored = PathWithoutExtension(file) + "_prv.tga";
    if (IsPreviewCurrent(file, stored.c_str()))
        if (const int t = UsableTexture(stored.c_str()); t != -1) return t;
    const std::string cache = ItemPreviewCachePath(file);
    if (IsPreviewCurrent(file, cache.c_str()))
        if (const int t = UsableTexture(cache.c_str()); t != -1) return t;
    comms::cImage picture;
    if (!ui::LoadImageRGBA(picture, file) || picture.width <= 0 || picture.height <= 0) return -1;
    if (!picture.Resize(kPreviewSide, kPreviewSide)) return -1;
    comms::SwapRedBlue(picture);
    // SaveImageFile turns the rows into file order itself.
    ui::SaveImageFile(picture, cache.c_str());
    // The cache file has been written by now even when there is no renderer to make a texture.
    return comms::cRender::GetRenderer() ? comms::RenderSystem::CreateTexture(picture) : -1;
}

void RefreshPenStylePreview(OnePenStyle& style) {
    if (style.PreviewTexture != -1) comms::RenderSystem::DeleteTexture(style.PreviewTexture);
    // Reset before the search, so that the deleted texture's number does not remain when no
    // channel has a file.
    style.PreviewTexture = -1;
    for (int c : {1, 0, 3}) {
        if (!style.ChannelFiles[c].c_str()[0]) continue;
        style.PreviewTexture = LoadItemPreview(style.ChannelFiles[c].c_str(), 1);
        // The first channel with a file name decides, even if its preview fails to load; the
        // others are then not tried.
        return;
    }
}

bool IsPatternBeingAdjusted() {
    if (PatternProjection.DraggedHandle != 0 && app::IsKeyPressed(1)) return true;
    const int index = ui::NavActionIndex();
    // The range is checked before the index is used to ask for the event's kind.
    if (index < 0 || index >= ui::NavEventCount()) return false;
    const int kind = ui::NavEventKind(index);
    return kind >= 10 && kind <= 13;
}

int PreviewMeshCount() { return int(PreviewMeshes().size()); }

int PreviewMeshVertexCount(int i) {
    return i >= 0 && i < PreviewMeshCount() ? PreviewMeshes()[size_t(i)]->GetNumVertices() : 0;
}

// On failure the output array is left untouched.
bool PreviewMeshVertexPosition(int mesh, int vertex, float out[3]) {
    if (mesh < 0 || mesh >= PreviewMeshCount()) return false;
    comms::StaticMesh& m = *PreviewMeshes()[size_t(mesh)];
    const auto* v = static_cast<const PreviewVertex*>(m.GetVertices());
    if (!v || vertex < 0 || vertex >= m.GetNumVertices()) return false;
    out[0] = v[vertex].x, out[1] = v[vertex].y, out[2] = v[vertex].z;
    return true;
}

void DropPreviewMeshes() { PreviewMeshes().clear(); }

int BuildPreviewMeshes() {
    // A build that found nothing leaves the list empty, so the next call gathers again.
    if (!PreviewMeshes().empty()) return PreviewMeshCount();
    std::vector<PreviewVertex> vertices;
    std::vector<uint32_t> indices;
    GatherPaintModel(vertices, indices);
    if (ui::ShowVoxelsInPaintRoom) GatherVoxelSurfaces(vertices, indices);
    return PreviewMeshCount();
}

// True means the preview mode is active, even if there was no texture or shader to draw with;
// false means no preview is due.
bool DrawPenStyleOnModel() {
    if (CubeMapping && CurrentPenStyle)
        for (int c : {1, 0, 3}) {
            PatternImage* p = LoadedPicture(c);
            if (p && CurrentPenStyle->PictureInUse[c] && p->Texture != -1) {
                // Only the first picture in use is synchronised, in channel order 1, 0, 3, and
                // this happens whether or not a preview is drawn.
                ui::SyncPictureAdjustments(*p);
                break;
            }
        }
    // The preview lingers after the last adjustment: one at tick 10000 keeps it up to tick 11499.
    // A stamp later than the current tick gives a negative value and does not count.
    const int64_t elapsed = int64_t(app::Ticks()) - LastAdjustmentTime;
    if (CubeMapping && (IsPatternBeingAdjusted() || (elapsed >= 0 && elapsed < 1500))) {
        namespace RS = comms::RenderSystem;
        RS::SetDepthTest(true);
        int texture = -1;
        bool any = false;
        for (int c : {0, 1, 2})
            if (PatternImage* p = LoadedPicture(c)) {
                ui::SyncPictureAdjustments(*p);
                // A later channel replaces an earlier one, so with 0 and 1 both loaded the texture
                // of channel 1 is shown. The mask below replaces them all.
                texture = p->Texture;
                any = true;
            }
        if (NavyTarget != 0 && CurrentMask && CurrentMask->Picture) {
            texture = CurrentMask->Picture->Texture;
            any = true;
        }
        if (!any || texture == -1) return true;
        if (g_previewShader == -2) {
            g_previewShader = comms::RenderSystem::LoadShader("cupreview", comms::VF_PosColor, "");
            if (g_previewShader != -1) {
                g_scrToUV = RS::GetShaderConstant(g_previewShader, "ScrToUV");
                g_lightColor = RS::GetShaderConstant(g_previewShader, "LightColor");
            }
        }
        if (g_previewShader == -1) return true;
        BuildPreviewMeshes();
        RS::SetShader(g_previewShader);
        RS::SetShaderMatrix(g_previewShader, g_scrToUV,
                            NavyTarget != 0 ? MaskPattern.ScreenToPattern : MaterialPattern.ScreenToPattern);
        scene::SetSceneShaderConstants(g_previewShader, 1.0f);
        float r = 2, g = 2, b = 2;
        // Components are doubled, so a full component of 1 gives the same 2 as drawing without the
        // current colour.
        if (UseCurrentColor) r = 2 * CurrentColor[0], g = 2 * CurrentColor[1], b = 2 * CurrentColor[2];
        if (NavyTarget != 0 && PatternProjection.DraggedHandle != 0) r = g = b = 1;
        // Red and blue change places: the vector is filled as b, g, r.
        RS::SetShaderVector4({g_previewShader, g_lightColor, comms::cVec4(b, g, r, 1)});
        for (auto& mesh : PreviewMeshes()) {
            mesh->SetShader(g_previewShader);
            mesh->SetTexture(texture, 0);
            mesh->Draw();
        }
        return true;
    }
    // The cached meshes are released only when no preview is due and both selections are at index
    // 0; otherwise they stay for the next adjustment.
    if (CurrentMaskIndex == 0 && CurrentPenStyleIndex == 0) DropPreviewMeshes();
    return false;
}

}  // namespace paint
