// The custom surface shader library: the global shader switches, the shader
// panel's list with its thumbnails, and the commands on its entries.
#include "voxel/render/shader_library.h"
#include "voxel/brush/small_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "platform/win32/diskfile.h"
#include "scene/draw/scene_draw.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/block_meshes.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/brush/cloth.h"
#include "voxel/render/surface_frame.h"
#include "voxel/tool/image_helpers.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

ClassArray<ShaderPreviewStrct> ShaderList;
int ShaderListChanges = 0;
comms::StaticMesh* ProfilePreviewMesh = nullptr;
float ProfilePreviewStep = 0;
ui::BaseWidget* ShaderPanel = nullptr;

namespace {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;

constexpr int kShaderPanelRefreshEvent = 0x12340003;
constexpr int kPreviewSize = 512;

// The preview render's targets and mesh, made once.
struct PreviewResources {
    // Colour A takes the depth pass and colour B the finished picture, while the one depth buffer
    // serves both passes. In depthShaders, index 0 is the perspective shader and 1 the
    // orthographic one, with -1 for one that has not loaded.
    int colourA = -1, colourB = -1, depth = -1;
    comms::StaticMesh* mesh = nullptr;
    bool meshTried = false;
    int depthShaders[2] = {-1, -1};
};
PreviewResources& Preview() {
    static PreviewResources p;
    return p;
}

// Calls fn(a, b, c) for the fan triangles of every polygon whose corners lie
// in the stream and name existing positions.
template <class Fn>
void ForEachTriangle(const comms::PolyMesh& mesh, Fn fn) {
    // The stream holds a header record with the corner count, followed by that many corner
    // records. A quad at record 0 takes records 0 to 4, yields the triangles (c0, c1, c2) and (c0,
    // c2, c3), and the next polygon starts at record 5.
    const int stream = mesh.polygons.count, positions = mesh.positions.count;
    for (int at = 0; at < stream;) {
        const int n = mesh.polygons[at].Count();
        // A negative count or a polygon running past the end stops the walk, because the start of
        // the next polygon can no longer be known. A bad position index skips just its own
        // polygon, whose length is still good.
        if (n < 0 || at + 1 + n > stream) break;
        const comms::RawPolyRecord* corner = &mesh.polygons[at + 1];
        bool valid = true;
        for (int k = 0; k < n; ++k) valid &= corner[k].a >= 0 && corner[k].a < positions;
        if (valid)
            for (int k = 2; k < n; ++k) fn(corner[0].a, corner[k - 1].a, corner[k].a);
        at += 1 + n;
    }
}


// The thumbnail model in the voxel surfaces' own vertex format, so that the
// surface shaders draw it as they draw a volume.
comms::StaticMesh* BuildSurfaceFormatModel(const comms::PolyMesh& mesh) {
    std::vector<int> triangles;
    ForEachTriangle(mesh, [&](int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); });
    const int vertexCount = mesh.positions.count;
    if (triangles.empty() || vertexCount == 0) return nullptr;
    // Vertex normals from the area-weighted face normals; like the cell
    // meshes' they point into the solid.
    std::vector<comms::cVec3> normals(size_t(vertexCount), comms::cVec3(0, 0, 0));
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const comms::cVec3 &p0 = mesh.positions[triangles[t]], &p1 = mesh.positions[triangles[t + 1]],
                           &p2 = mesh.positions[triangles[t + 2]];
        // The cross product is left unnormalized: its length is twice the triangle's area, so
        // summing it per vertex gives large faces more say. Legs of 2 and 2 at a right angle
        // contribute a vector of length 4.
        const comms::cVec3 n = comms::cVec3::Cross(p1 - p0, p2 - p0);
        for (int k = 0; k < 3; ++k) normals[size_t(triangles[t + k])] = normals[size_t(triangles[t + k])] + n;
    }
    auto* out = new comms::StaticMesh();
    out->Create(0, int(triangles.size()), VoxelSurfaceVertexFormat());
    out->stride = int(sizeof(CellRenderVertex));
    out->vertexCapacity = vertexCount;
    auto* v = static_cast<CellRenderVertex*>(out->GetVertices());
    for (int i = 0; i < vertexCount; ++i) {
        const comms::cVec3& p = mesh.positions[i];
        comms::cVec3 n = normals[size_t(i)];
        const float l = n.Length();
        // The minus sign turns the normal into the solid. A position that no triangle uses, or
        // whose face normals cancel out, has length 0 and gets a fixed direction instead of a
        // division by zero.
        n = l > 0 ? n * (-1.0f / l) : comms::cVec3(0, 0, -1);
        v[i] = CellRenderVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, kLayerGrey, 0};
    }
    out->SetNumVertices(vertexCount);
    // Below 65000 vertices each index fits in 16 bits; from there on the 32-bit buffer is filled.
    if (vertexCount >= 65000) {
        uint32_t* idx = out->GetIndices32();
        for (size_t i = 0; i < triangles.size(); ++i) idx[i] = uint32_t(triangles[i]);
    } else {
        uint16_t* idx = out->GetIndices16();
        for (size_t i = 0; i < triangles.size(); ++i) idx[i] = uint16_t(triangles[i]);
    }
    out->SetNumIndices(int(triangles.size()));
    if (comms::cRender::GetRenderer()) out->UploadBuffers();
    return out;
}

void EnsurePreviewResources() {
    PreviewResources& p = Preview();
    if (!R::GetRenderer()) return;
    if (p.colourA < 0 || p.colourB < 0) {
        p.colourA = R::CreateRenderTexture(kPreviewSize, kPreviewSize, comms::cImage::Rgba8,
                                       comms::RenderSystem::GetSamplerLinearClamp(), false, 0);
        p.colourB = R::CreateRenderTexture(kPreviewSize, kPreviewSize, comms::cImage::Rgba8,
                                       comms::RenderSystem::GetSamplerLinearClamp(), false, 0);
        // The buffer is made for B, and pass 1 can pair it with A because both targets are 512
        // pixels square.
        p.depth = p.colourB >= 0 ? R::CreateDepthBuffer(p.colourB) : -1;
    }
    if (!p.mesh && !p.meshTried) {
        // Set before the load, so that a missing or unusable model file is tried once and not
        // again for each preview.
        p.meshTried = true;
        if (comms::PolyMesh* model = comms::cMeshIO::LoadMesh("ToolsPresets/PreviewObject.obj")) {
            p.mesh = BuildSurfaceFormatModel(*model);
            delete model;
        }
    }
}

std::string ReplaceAll(std::string s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

// "Custom/F/mcubes" -> "F".
std::string FolderOfEntry(const char* name) {
    std::string f = name ? name : "";
    if (f.rfind("Custom/", 0) == 0) f.erase(0, 7);
    // The ending is cut only where it really is the end: "Custom/F/mcubes2" becomes "F/mcubes2". A
    // null name gives an empty string.
    const size_t cut = f.rfind("/mcubes");
    if (cut != std::string::npos && cut + 7 == f.size()) f.erase(cut);
    return f;
}

// A file of that name (resolved as the file layer resolves it) exists.
bool Exists(const std::string& path) { return win32::IsRegularFile(comms::cIO::FullPath(path.c_str()).text); }

// Gives null for -1 and for indices past the end, which is how the panel commands come to ignore a
// stale index.
ShaderPreviewStrct* Entry(int i) { return i >= 0 && i < ShaderList.Count() ? ShaderList[i] : nullptr; }

// The user data folder's copy of a path when that exists, else the path.
std::string Resolved(const std::string& path) {
    comms::cStr preferred(path.c_str());
    PreferWriteFolderCopy(preferred);
    return preferred.c_str();
}

void BumpRedraw() { ++VoxelChangeCounter; }

void RefreshPanel() {
    if (!ShaderPanel) return;
    // The list is rebuilt before the event goes out, so the panel answers it with the new entries.
    // Entry pointers taken before this call are no longer usable after it.
    RebuildShaderList();
    ShaderPanel->SendEvent(kShaderPanelRefreshEvent);
}

// Every volume instance of the layer tree (visible only when asked), from
// the given branch down.
void Instances(VoxTreeBranch& from, bool visibleOnly, InstanceList& out) {
    out.NValues = 0;
    from.CollectInstances(out, visibleOnly, false);
}

// ---- thumbnails: 8-bit RGBA pixels, row by row.

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* At(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

// The pixels as the room's image filters read them (byte 0 red), and back.
template <class Filter>
void FilterPixels(Pixels& p, Filter filter) {
    // The filter works in place on a packed copy, and the result is copied back over the same
    // number of bytes; the width and height of the picture therefore stay as they were, and
    // shrinking is left to Resized.
    std::vector<uint32_t> packed(size_t(p.width) * size_t(p.height));
    std::memcpy(packed.data(), p.rgba.data(), packed.size() * 4);
    BrushImage image;
    image.width = p.width, image.height = p.height;
    image.pixels32 = packed.data();
    filter(image);
    std::memcpy(p.rgba.data(), packed.data(), packed.size() * 4);
}

void AverageBlocks(Pixels& p) { FilterPixels(p, BlockAverage2x2); }

// Picks the nearest source pixel by integer division, without blending: from 512 to 256, column 3
// reads source column 6. Callers run AverageBlocks first so that the skipped neighbours still
// count in the result.
Pixels Resized(Pixels& p, int side) {
    Pixels out;
    out.width = out.height = side;
    out.rgba.resize(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            std::memcpy(out.At(x, y), p.At(x * p.width / side, y * p.height / side), 4);
    return out;
}

void Sharpen(Pixels& p) { FilterPixels(p, SharpenInPlace); }

bool Save(Pixels& p, const std::string& path) {
    // The folder first, so the picture keeps its alpha.
    comms::cIO::CreateFolders(path.c_str());
    comms::cImage image;
    ui::InitImageRGBA8(image, p.width, p.height);
    std::memcpy(image.data, p.rgba.data(), p.rgba.size());
    return ui::SaveImageFile(image, path.c_str());
}

// The two preview passes into target B; false when nothing could be drawn.
bool RenderPreview(const char* name) {
    // The preview borrows the global light, camera and depth texture of the scene. They are saved
    // here and put back by hand at the end, so a return added in between would leave the viewport
    // with the preview's lighting and camera.
    PreviewResources& res = Preview();
    // The state the render changes.
    const int flags = SurfaceShaderFlags;
    float light[3], colour[4];
    std::copy(LightDirection, LightDirection + 3, light);
    std::copy(SceneLightColor, SceneLightColor + 4, colour);
    const float ambient = ui::opt::LightAmbient;
    const int depthTexture = DepthPassTexture;
    comms::cViewer* savedCamera = R::GetCurrentCamera();
    const comms::cMat4 savedScene = *RS::GetSceneParams();

    SurfaceShaderFlags = 0;
    // Dividing by the root of 6 makes the direction a unit vector, as (-1, -1, 2) has the squared
    // length 1 + 1 + 4 = 6.
    const float l = std::sqrt(6.0f);
    LightDirection[0] = -1 / l, LightDirection[1] = -1 / l, LightDirection[2] = 2 / l;
    SceneLightColor[0] = SceneLightColor[1] = SceneLightColor[2] = 0.6f, SceneLightColor[3] = 1;
    ui::opt::LightAmbient = 0;
    static comms::cViewer camera;
    const float viewport[4] = {0, 0, float(kPreviewSize), float(kPreviewSize)};
    camera.SetLookAt(comms::cVec3(-550, 550.0f / 3, 0), comms::cVec3(0, 0, 0), 10.0f, viewport, 0.1f, 2000.0f);
    R::SetCurrentCamera(&camera);
    RS::SetupVPTM();
    RS::SetDepthTest(true);
    const comms::cColor clear(0, 0, 0, 0);

    // Pass 1: depth.
    int& depthShader = res.depthShaders[camera.params.orthographic ? 1 : 0];
    if (depthShader == -1)
        depthShader = RS::LoadShader(camera.params.orthographic ? "mcubes_rto" : "mcubes_rt", VoxelSurfaceVertexFormat(),
                                     nullptr);
    R::PushRenderTargets(&res.colourA, 1, res.depth, nullptr, false);
    R::ClearBuffers(true, true, &clear, 1.0f);
    // Without a depth shader, target A just stays cleared and the colour pass still runs.
    if (depthShader != -1) {
        res.mesh->SetShader(depthShader);
        res.mesh->Draw();
    }
    R::PopRenderTargets();

    // Pass 2: colour, with the depth of pass 1.
    R::PushRenderTargets(&res.colourB, 1, res.depth, nullptr, false);
    R::ClearBuffers(true, true, &clear, 1.0f);
    // Points the global at the target just filled, ahead of binding and drawing the surface
    // shader; the previous handle comes back below.
    DepthPassTexture = res.colourA;
    VoxShaderParams params;
    params.Load(name);
    params.Bind();
    // A handle of -1 means the shader did not load. Target B then holds nothing but the clear
    // colour, and the false result keeps the caller from writing that over the thumbnails.
    const bool drawn = params.Handle != -1;
    if (drawn) {
        scene::SetSceneShaderConstants(params.Handle, 1.0f);
        const int* c = params.Constants;
        // A constant index of -1 means the shader does not have that constant, so each one is
        // tested before it is set. The two steps here are one pixel of the preview, 1/512.
        if (c[VoxShaderParams::kDu] != -1) R::SetConstantFloat(c[VoxShaderParams::kDu], 1.0f / kPreviewSize);
        if (c[VoxShaderParams::kDv] != -1) R::SetConstantFloat(c[VoxShaderParams::kDv], 1.0f / kPreviewSize);
        const float white[4] = {1, 1, 1, 1};
        if (c[VoxShaderParams::kLightColor] != -1) R::SetConstantFloat4(c[VoxShaderParams::kLightColor], white);
        if (c[VoxShaderParams::kOpacity] != -1) R::SetConstantFloat(c[VoxShaderParams::kOpacity], 1.0f);
        if (c[VoxShaderParams::kGridConst] != -1) R::SetConstantFloat(c[VoxShaderParams::kGridConst], 8.0f);
        // The model stands at the origin: the eye in its space is the camera's.
        if (c[VoxShaderParams::kLocalViewPos] != -1) R::SetConstantFloat3(c[VoxShaderParams::kLocalViewPos], &camera.params.eye);
        res.mesh->SetShader(params.Handle);
        res.mesh->Draw();
    }
    R::PopRenderTargets();

    SurfaceShaderFlags = flags;
    std::copy(light, light + 3, LightDirection);
    std::copy(colour, colour + 4, SceneLightColor);
    ui::opt::LightAmbient = ambient;
    DepthPassTexture = depthTexture;
    R::SetCurrentCamera(savedCamera);
    RS::SetSceneParams(savedScene);
    return drawn;
}

// The target B as the two thumbnail files.
bool WriteThumbnails(const std::string& p256, const std::string& p64) {
    comms::cImage image;
    if (!R::ReadRenderTarget(Preview().colourB, &image)) return false;
    if (image.format != comms::cImage::Rgba8 && !image.ConvertTo(comms::cImage::Rgba8)) return false;
    Pixels full;
    full.width = image.width, full.height = image.height;
    full.rgba.assign(image.data, image.data + size_t(image.width) * image.height * 4);
    // Both sizes start from their own copy of the full picture, because the filters change their
    // input.
    Pixels big = full;
    AverageBlocks(big);
    big = Resized(big, 256);
    // Goes down in two stages with an averaging before each: 512 to 128 takes each fourth pixel,
    // 128 to 64 each second one. Sharpening comes last, at the final size, to win back detail lost
    // on the way.
    Pixels small = full;
    AverageBlocks(small);
    small = Resized(small, 128);
    AverageBlocks(small);
    small = Resized(small, 64);
    Sharpen(small);
    // (SaveImageFile turns the rows into file order.)
    return Save(big, p256) && Save(small, p64);
}

}  // namespace

std::string ShaderWritePath(const std::string& path) {
    comms::cStr full = comms::cIO::FullPath(path.c_str());
    comms::cIO::MapToWriteFolder(full);
    return ReplaceAll(full.text, '\\', '/');
}

NewShaderParam& NewShaderSettings() {
    static NewShaderParam* record = new NewShaderParam();  // lives until exit
    return *record;
}

QUIL_MEMBERS(NewShaderParam)
AddMember<_str>(&NewShaderName, "NewShaderName", "_str", sizeof(NewShaderName), nullptr, 1);
QUIL_INDEX_MEMBER(BaseShader, "SHADERSLIST");
QUIL_MEMBERS_END

void SetSurfaceShaderFlags(bool shadows, bool occlusionPass) {
    // Shadows alone give 1, the occlusion pass alone 2, both together 3. An unchanged value
    // returns at once, so calling this with the current switches does not reload any shader.
    const int flags = (shadows ? 1 : 0) + (occlusionPass ? 2 : 0);
    if (flags == SurfaceShaderFlags) return;
    InstanceList list;
    Instances(VoxLayerTree, false, list);
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].volume) list[i].volume->shaderParams.ReleaseTextures();
    // The switch sits between the two loops on purpose: textures are released under the old flags,
    // and the shaders are loaded again under the new ones. Hidden volumes take part too, since
    // they can be shown later.
    SurfaceShaderFlags = flags;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].volume) list[i].volume->shaderParams.Load(nullptr);
}

void ScanCustomShaders() {
    comms::cList<comms::cStr> folders;
    comms::cIO::ListFolders("Shaders\\Custom", folders);
    for (const comms::cStr& folder : folders) {
        // Turns a folder path into a shader name: "Shaders\Custom\F" becomes
        // "Shaders/Custom/F/mcubes" and, with everything up to and including "Shaders/" removed,
        // "Custom/F/mcubes".
        std::string name = ReplaceAll(folder.text, '\\', '/') + "/mcubes";
        const size_t at = name.find("Shaders/");
        if (at != std::string::npos) name.erase(0, at + 8);
        MakeShaderPreview(name.c_str(), false);
    }
}

void LoadCustomSurfaceShaders() { ScanCustomShaders(); }

void RebuildShaderList() {
    // The old entries go away here, so callers must copy an entry's name beforehand if they still
    // need it.
    ShaderList.ResetMembers(&ShaderList);
    ScanCustomShaders();
}

ShaderPreviewStrct* MakeShaderPreview(const char* name, bool force) {
    if (!name || !*name) return nullptr;
    EnsurePreviewResources();
    ShaderPreviewStrct* entry = nullptr;
    // Names are compared without regard to case, so "Custom/Skin/mcubes" and "custom/skin/mcubes"
    // share one entry.
    for (int i = 0; i < ShaderList.Count(); ++i)
        if (ShaderList[i] && strcasecmp(ShaderList[i]->name.text, name) == 0) entry = ShaderList[i];
    const std::string p64 = "Shaders/" + std::string(name) + "_64.tga";
    const std::string p256 = "Shaders/" + std::string(name) + "_256.tga";
    if (!force) {
        if (entry) return entry;
        const std::string source =
            Resolved("Shaders/" + std::string(name) + (R::IsDirect3DRenderer() ? ".hlsl" : ".glsl"));
        const std::string thumbnail = Resolved(p64);
        // Reuses the picture on disk if the source for the current renderer and the small
        // thumbnail both exist and the thumbnail is not the older one. The 256-pixel file is not
        // checked, so deleting that one alone does not bring on a new render.
        if (Exists(source.c_str()) && Exists(thumbnail.c_str()) &&
            !comms::cIO::IsOlder(thumbnail.c_str(), source.c_str())) {
            auto* e = new ShaderPreviewStrct();
            e->name.Set(name);
            e->path64.Set(p64.c_str());
            e->path256.Set(p256.c_str());
            e->texture = ui::LoadTextureFile(p64.c_str(), false, false);
            ShaderList.Add(e);
            return e;
        }
    }
    PreviewResources& res = Preview();
    // Also reached with force set for a listed shader: the result is then null, yet the entry
    // stays in the list with its present texture.
    if (!R::GetRenderer() || res.colourA < 0 || res.colourB < 0 || res.depth < 0 || !res.mesh) return nullptr;
    // Tried before an entry is made, so a shader that does not load adds nothing to the list.
    if (RS::LoadShader(name, VoxelSurfaceVertexFormat(), nullptr) == -1) return nullptr;
    if (!entry) {
        entry = new ShaderPreviewStrct();
        entry->name.Set(name);
        entry->path64.Set(p64.c_str());
        entry->path256.Set(p256.c_str());
        ShaderList.Add(entry);
    }
    // The files are written only when something was drawn. The texture below is loaded from disk
    // in either case, so an earlier thumbnail goes on being shown after a failed render.
    if (RenderPreview(name)) WriteThumbnails(p256, p64);
    // The new picture has the same file name as the texture already loaded, so the old handle is
    // deleted and the name reloaded before the file is opened again.
    if (force && entry->texture >= 0) {
        R::DeleteTexture(entry->texture);
        R::ReloadTexturesByName(p64.c_str());
    }
    entry->texture = ui::LoadTextureFile(p64.c_str(), false, false);
    return entry;
}

void SetShaderAsDefault(const char* folder) {
    const std::string d = "Shaders/Custom/" + std::string(folder ? folder : "") + "/";
    // Steps the flags through 0, 1 and 3. Each step that changes the value releases the textures
    // of the volumes and reloads their shaders; a step to the current value does nothing.
    SetSurfaceShaderFlags(false, false);
    SetSurfaceShaderFlags(true, false);
    SetSurfaceShaderFlags(true, true);
    ui::CopyFileResolved((d + "mcubes.hlsl").c_str(), "Shaders/mcubes.hlsl", false);
    ui::CopyFileResolved((d + "mcubes.glsl").c_str(), "Shaders/mcubes.glsl", false);
    for (int k = 1; k <= 8; ++k) {
        const std::string file = "CustomSampler" + std::to_string(k) + ".dds";
        // A sampler file the custom folder lacks is skipped, which leaves the one already in
        // "Shaders/" in place.
        if (Exists(Resolved(d + file).c_str()))
            ui::CopyFileResolved((d + file).c_str(), ("Shaders/" + file).c_str(), false);
    }
    // Removed first, so that a custom shader without a variables file does not inherit the
    // settings of the previous base shader.
    comms::cIO::RemoveFile("Shaders/Variables.xml");
    ui::CopyFileResolved((d + "Variables.xml").c_str(), "Shaders/Variables.xml", false);
    // The flags stand at 3 here, so the steps to 1, 3 and 0 are all real changes, and each reloads
    // the volumes' shaders with the new files in place. The switches end at 0 whatever they were
    // before the call.
    SetSurfaceShaderFlags(true, false);
    SetSurfaceShaderFlags(true, true);
    SetSurfaceShaderFlags(false, false);
    ReleaseSurfaceTextures();
    int* textures = scene::SceneCustomTextures();
    for (int k = 1; k <= 8; ++k) {
        // Slot k - 1 holds sampler k, so the array must have at least eight handles. A failed load
        // is stored as -2, which is negative like -1 and so is not deleted on the next run.
        int& t = textures[k - 1];
        // Handle 0 is a texture like any other.
        if (t >= 0 && R::GetRenderer()) R::DeleteTexture(t);
        char path[64];
        std::snprintf(path, sizeof path, "Shaders/CustomSampler%d.dds", k);
        t = ui::LoadTextureFile(path, false, false);
        if (t == -1) t = -2;
    }
    InstanceList list;
    Instances(VoxLayerTree, false, list);
    // The earlier reloads ran before the sampler textures were replaced, so the volumes load their
    // shaders once more.
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].volume) list[i].volume->shaderParams.Load(nullptr);
    RequestFullSurfaceRefresh();
}

bool IsPlainFolderName(const std::string& name) {
    // The name is pasted into "Shaders/Custom/<name>/", where a separator or ".." would lead to a
    // different folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

std::string CopyCustomShader(const char* folder, const char* fresh) {
    const std::string target = "Shaders/Custom/" + std::string(fresh ? fresh : "") + "/";
    const std::string source = "Shaders/Custom/" + std::string(folder ? folder : "") + "/";
    comms::cIO::CreateFolders(target.c_str());
    std::vector<std::string> files = {"mcubes.hlsl", "mcubes.glsl", "Variables.xml"};
    for (int k = 1; k <= 8; ++k) files.push_back("CustomSampler" + std::to_string(k) + ".dds");
    // Files the source folder does not have are passed over, so a shader with a single source
    // language or no samplers still copies.
    for (const std::string& f : files)
        if (Exists(Resolved(source + f).c_str()))
            ui::CopyFileResolved((source + f).c_str(), (target + f).c_str(), false);
    return target;
}

void DuplicateShader(const char* folder) {
    NewShaderParam& p = NewShaderSettings();
    std::string fresh;
    for (;;) {
        // An answer other than 1 leaves before anything is written. After a rejected name the same
        // record is shown again, still holding what was typed.
        if (ui::ShowModalDialog(" ", "SelectShaderParam", ui::DialogButtonsOkCancel, 0, &p) != 1) return;
        fresh = p.NewShaderName.c_str();
        if (IsPlainFolderName(fresh)) break;
    }
    const std::string target = CopyCustomShader(folder, fresh.c_str());
    VoxShaderParams scratch;
    // With a current volume, its own record is loaded, so that volume switches to the new shader.
    // Without one, a local record stands in and lives just until the function returns.
    VoxShaderParams& record = CurrentVolume ? CurrentVolume->shaderParams : scratch;
    record.Load(("Custom/" + fresh + "/mcubes").c_str());
    OpenShaderParamsEditor(record);
    // Written over the copied variables file, at the path the program writes to, so the new shader
    // has its own settings apart from those of its source.
    record.ExParams.SaveXmlFile(ShaderWritePath(target + "Variables.xml").c_str());
    ++ShaderListChanges;
}

void ApplyShaderToCurrentVolume(int i) {
    ShaderPreviewStrct* e = Entry(i);
    if (!e || !CurrentVolume) return;
    CurrentVolume->shaderParams.Load(e->name.text);
    // The depth and shadow targets were drawn with the shader used until now, so they are dropped
    // and made again when next needed.
    ReleaseSurfaceTextures();
    BumpRedraw();
}

void ApplyShaderToVisible(int i) {
    ShaderPreviewStrct* e = Entry(i);
    // A current volume is required here as well, though the shader goes to all visible ones.
    if (!e || !CurrentVolume) return;
    InstanceList list;
    Instances(VoxLayerTree, true, list);
    for (int k = 0; k < list.Count(); ++k) {
        if (!list[k].volume) continue;
        list[k].volume->shaderParams.Load(e->name.text);
        BumpRedraw();
    }
    ReleaseSurfaceTextures();
}

void ApplyShaderToSubtree(int i) {
    ShaderPreviewStrct* e = Entry(i);
    VoxTreeBranch* branch = CurrentVoxTreeBranch();
    if (!e || !CurrentVolume || !branch) return;
    InstanceList list;
    // Starts at the current branch instead of the tree's root and collects visible volumes only,
    // so hidden ones below it keep their shader.
    Instances(*branch, true, list);
    for (int k = 0; k < list.Count(); ++k) {
        if (!list[k].volume) continue;
        list[k].volume->shaderParams.Load(e->name.text);
        BumpRedraw();
    }
    ReleaseSurfaceTextures();
}

void ConstructNewShaderCommand(int i) {
    ShaderPreviewStrct* e = Entry(i);
    if (!e) return;
    // The folder name is a copy of its own, so it does not matter that the refresh below discards
    // the entry. The refresh also runs when the dialog was cancelled.
    DuplicateShader(FolderOfEntry(e->name.text).c_str());
    RefreshPanel();
}

void SelectDefaultShaderCommand(int i) {
    if (ShaderPreviewStrct* e = Entry(i)) SetShaderAsDefault(FolderOfEntry(e->name.text).c_str());
}

void EditPermanentShaderSettingsCommand(int i) {
    ShaderPreviewStrct* e = Entry(i);
    if (!e || !CurrentVolume) return;
    // The shader is loaded into the current volume first because the editor below works on that
    // volume's record, which may hold another shader until then.
    CurrentVolume->shaderParams.Load(e->name.text);
    ReleaseSurfaceTextures();
    BumpRedraw();
    // The permanent settings: "Ok" writes them to the shader's variables file.
    CurrentVolume->shaderParams.EditVariables(true);
    RefreshShaderPreviews(i);
}

void RefreshShaderPreviews(int i) {
    if (i == -1) {
        // Forced rendering reuses listed entries, so the list does not shrink or grow during the
        // loop. Each name is copied so that the call does not lean on the entry's own buffer.
        for (int k = 0; k < ShaderList.Count(); ++k)
            if (ShaderList[k]) MakeShaderPreview(comms::cStr(ShaderList[k]->name).text, true);
    } else if (ShaderPreviewStrct* e = Entry(i)) {
        MakeShaderPreview(comms::cStr(e->name).text, true);
    } else {
        return;
    }
    // Rebuilding the list after the renders can take the thumbnails just written from disk, so it
    // normally does not draw them a second time.
    RefreshPanel();
}

void DeleteShaderCommand(int i) {
    ShaderPreviewStrct* e = Entry(i);
    if (!e) return;
    if (ui::ShowModalDialog("SURE_DEL_SHADER", " ", ui::DialogButtonsYesNo, 0) != 1) return;
    // For "Custom/F/mcubes" the folder becomes "Shaders/Custom/F". The thumbnails are stored
    // beside the source, so they belong to the folder being removed.
    std::string folder = "Shaders/" + std::string(e->name.text);
    const size_t cut = folder.rfind("/mcubes");
    if (cut != std::string::npos) folder.erase(cut);
    comms::cIO::RemoveFolder(folder.c_str(), true);
    // The texture handle is released while the entry still exists, since DeleteAt takes away the
    // last record of it.
    if (e->texture != -1 && R::GetRenderer()) R::DeleteTexture(e->texture);
    ShaderList.DeleteAt(i);
    if (ShaderPanel) {
        RefreshPanel();
        // The deleted shader may have been the current volume's, so the first remaining entry is
        // applied to it. The count is read after the rescan, and an empty list leaves the volume
        // alone.
        if (ShaderList.Count() > 0) ApplyShaderToCurrentVolume(0);
    }
}

void ReleaseSurfaceTextures() {
    for (SurfaceTarget* t : {&DepthPassTarget, &ShadowMap, &IncrementalTarget}) {
        if (R::GetRenderer()) {
            if (t->texture >= 0) R::DeleteTexture(t->texture);
            if (t->depth >= 0) R::DeleteTexture(t->depth);
        }
        *t = SurfaceTarget();
    }
    // These two globals hold plain handles of their own; left unchanged, they would still name
    // textures that have just been deleted.
    DepthPassTexture = -1;
    ShadowMapTexture = -1;
}

void SetPreviewColour(int shader, uint32_t colour) {
    static int constant = -2;
    // The value -2 means not looked up yet and -1 means no such constant, so the lookup by name
    // happens on the first call alone.
    if (constant == -2) constant = shader != -1 ? R::GetShaderConstant(shader, "Color") : -1;
    if (constant != -1) {
        // For the colour 0xFFFF8000 red is 255 / 260100, about 0.00098, green 128 / 260100, about
        // 0.00049, and blue 0. The packed alpha is ignored.
        const float v[4] = {float((colour >> 16) & 0xff) / 260100.0f, float((colour >> 8) & 0xff) / 260100.0f,
                            float(colour & 0xff) / 260100.0f, 1.0f};
        R::SetConstantFloat4(constant, v);
    }
    scene::SetSceneShaderConstants(shader, LightIntensity);
}

void DrawProfileCopies() {
    comms::StaticMesh* mesh = ProfilePreviewMesh;
    if (!mesh || !R::GetRenderer()) return;
    RS::SetDepthTest(true);
    // The world matrix is global state, so it is saved and put back after the loop; later draws
    // would otherwise inherit the place and scale of the last copy.
    const comms::cMat4 saved = R::GetWorldMatrix();
    const int shader = mesh->GetShader();
    for (int k = -4; k <= 4; ++k) {
        comms::cMat4 m = comms::cMat4::Identity;
        m.At(0, 0) = m.At(1, 1) = m.At(2, 2) = 50.0f;
        // The offset goes straight into the matrix and is not scaled by its diagonal, hence the
        // factor 50 here as well. With a step of 0.5 the copies stand 25 apart, from -100 to 100,
        // the middle one at the origin.
        m.At(3, 1) = float(k) * 50.0f * ProfilePreviewStep;
        R::SetShader(shader);
        scene::SetSceneShaderConstants(shader, 1.0f);
        if (const int c = shader != -1 ? R::GetShaderConstant(shader, "Color") : -1; c != -1) {
            const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            R::SetConstantFloat4(c, grey);
        }
        R::SetWorldMatrix(m);
        mesh->Draw();
    }
    R::SetWorldMatrix(saved);
}

}  // namespace voxel
