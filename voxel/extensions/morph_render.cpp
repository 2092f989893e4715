/*
 * Turns a folder of key scenes into numbered pictures by blending neighbouring keys and rendering
 * each blend. A pending request leads through the dialog to the frame loop, which maps every frame
 * to a key pair and a fraction, brings two snapshots to that pair, writes their mix into the live
 * scene and calls the replaceable renderer. The scene loaded last, the second key's, is the one
 * the blend overwrites, so loading must come before blending and blending before rendering. Render
 * settings go through a temporary file around each step, because they are shared with the scene
 * being loaded.
 */
#include "voxel/extensions/morph_render.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/startup/app_main.h"
#include "app/services/file_listing.h"
#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/widgets/free_viewer.h"
#include "scene/file/scene_files.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/options/user_folders.h"
#include "voxel/render/surface_frame.h"
#include "voxel/extensions/morph_keyframe.h"
#include "voxel/extensions/morph_param.h"
#include "voxel/settings/render_params.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

namespace {

// Length of the sample buffers and of the loop over a cell's samples; RecordSamples fills exactly
// this many values.
constexpr int kCellSamples = 729;
constexpr int kRenderRoom = 5;
constexpr int kKeyEscape = 27;
constexpr int kKeySpace = 32;

// Callers pass ka = 1 - x, so x = 0 gives a and x = 1 gives b.
comms::cVec3 Mix(const comms::cVec3& a, const comms::cVec3& b, float ka, float x) {
    return comms::cVec3(a.x * ka + b.x * x, a.y * ka + b.y * x, a.z * ka + b.z * x);
}

// Mixing two unit normals shortens the result, so it is scaled back to length 1. Opposite normals
// at x = 0.5 cancel to zero; that vector is returned as it is rather than divided by zero.
comms::cVec3 MixNormal(const comms::cVec3& a, const comms::cVec3& b, float ka, float x) {
    comms::cVec3 n = Mix(a, b, ka, x);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0) n = comms::cVec3(n.x / len, n.y / len, n.z / len);
    return n;
}

// Squared distance: thresholds compared with it must be squared too.
float Dist2(const comms::cVec3& a, const comms::cVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Surface vertices of both records in the volume's cell order; a cell any of
// whose vertices moved is marked as an edited mesh.
void BlendSurface(VolumeObject& v, const OneVolumeTransform& ra, const OneVolumeTransform& rb, float a, float x) {
    // The shorter record sets the limit, so k never runs past the end of either list.
    const int count = ra.surfaceVertices.Count() < rb.surfaceVertices.Count() ? ra.surfaceVertices.Count()
                                                                               : rb.surfaceVertices.Count();
    // k runs on across cells, because a record is one flat vertex list for the whole volume. Cells
    // without a mesh use up no entries. The records must have been filled in the same cell and
    // vertex order, or vertices would be mixed with unrelated ones.
    int k = 0;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t cx, int32_t cy, int32_t cz) {
        if (!cell->mesh) return;
        CellVertex* vs = cell->mesh->vertices.Data();
        bool moved = false;
        for (int i = 0; i < cell->mesh->VertexCount() && k < count; ++i, ++k) {
            const MorphSurfaceVertex& va = ra.surfaceVertices[k];
            const MorphSurfaceVertex& vb = rb.surfaceVertices[k];
            const comms::cVec3 p = Mix(va.position, vb.position, a, x);
            const comms::cVec3 n = MixNormal(va.normal, vb.normal, a, x);
            const comms::cVec3 old(vs[i].position[0], vs[i].position[1], vs[i].position[2]);
            if (Dist2(p, old) > 0) moved = true;
            vs[i].position[0] = p.x, vs[i].position[1] = p.y, vs[i].position[2] = p.z;
            vs[i].normal[0] = n.x, vs[i].normal[1] = n.y, vs[i].normal[2] = n.z;
        }
        if (moved) v.MarkCellChanged(cx, cy, cz, true, false);
    });
}

// The value of one record for a cell: its block, its uniform value, or 0.
void RecordSamples(const OneVolumeTransform& r, const UniKey3& key, uint16_t out[kCellSamples]) {
    // A cell the record doesn't hold counts as all zeros, so material found in only one key fades
    // in or out: 40000 in the first key and nothing in the second gives 30000 at x = 0.25.
    if (!r.SampleBlock(int32_t(key.k1), int32_t(key.k2), int32_t(key.k3), out))
        std::memset(out, 0, sizeof(uint16_t) * kCellSamples);
}

void BlendCell(VolumeObject& v, const OneVolumeTransform& ra, const OneVolumeTransform& rb, const UniKey3& key,
               float a, float x) {
    // Scratch buffers kept per thread, so they needn't be set up for each cell; both are filled
    // completely before use.
    static thread_local uint16_t sa[kCellSamples], sb[kCellSamples];
    RecordSamples(ra, key, sa);
    RecordSamples(rb, key, sb);
    const int32_t cx = int32_t(key.k1), cy = int32_t(key.k2), cz = int32_t(key.k3);
    // The cell is created if the live volume lacks it, since a key may hold material where the
    // loaded scene has none.
    VoxelCell* cell = v.GetCell(cx, cy, cz, true);
    if (!cell) return;
    // Samples must exist one by one before the loop compares and writes them; CompactIfUniform
    // below can fold them again.
    cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
    bool changed = false;
    for (int i = 0; i < kCellSamples; ++i) {
        const float value = float(sa[i]) * a + float(sb[i]) * x;
        // Clamped to the 16-bit range before the cast, which drops the fraction: 100 and 201 at x
        // = 0.5 give 150.5, stored as 150.
        const uint16_t s = uint16_t(std::fmin(std::fmax(value, 0.0f), 65535.0f));
        if (cell->samples[i] != s) changed = true;
        cell->samples[i] = s;
    }
    cell->CompactIfUniform(true, false);
    if (changed) v.MarkCellChanged(cx, cy, cz, false, false);
}

// Every cell either record holds, each once.
void BlendSamples(VolumeObject& v, const OneVolumeTransform& ra, const OneVolumeTransform& rb, float a, float x) {
    // The first pass takes all cells of ra, the second only those of rb that ra lacks. BlendCell
    // reads both records itself, so a shared key needs one visit.
    OneVolumeTransform::CellTable::Iterator it;
    ra.cells.Begin(it);
    for (int i = ra.cells.NextIndex(it); i >= 0; i = ra.cells.NextIndex(it))
        if (const auto* n = ra.cells.NodeAt(i)) BlendCell(v, ra, rb, n->key, a, x);
    rb.cells.Begin(it);
    for (int i = rb.cells.NextIndex(it); i >= 0; i = rb.cells.NextIndex(it))
        if (const auto* n = rb.cells.NodeAt(i); n && !ra.cells.Get(n->key)) BlendCell(v, ra, rb, n->key, a, x);
}

// Vertices and normals are paired by index, so the live model and both snapshots must agree in
// their counts; otherwise the paint model stays as loaded.
void BlendPaintModel(const MorphKeyFrame& A, const MorphKeyFrame& B, float a, float x) {
    scene::PaintScene& s = scene::AppScene;
    const int nv = s.Vertices.Count(), nn = s.Normals.Count();
    if (nv != A.positions.Count() || nv != B.positions.Count()) return;
    if (nn != A.normals.Count() || nn != B.normals.Count()) return;
    // Compared with a squared distance, so about 0.0032 units of movement. The comparison is with
    // the live value, so small steps add up: a first step of 0.002 (squared 0.000004) is skipped,
    // but at 0.004 (0.000016) the vertex is written.
    constexpr float kMinChange = 0.00001f;
    bool written = false;
    for (int i = 0; i < nv; ++i) {
        const comms::cVec3 p = Mix(A.positions[i], B.positions[i], a, x);
        if (Dist2(p, s.Vertices[i].Position) > kMinChange) s.Vertices[i].Position = p, written = true;
    }
    for (int i = 0; i < nn; ++i) {
        const comms::cVec3 n = MixNormal(A.normals[i], B.normals[i], a, x);
        if (Dist2(n, s.Normals[i]) > kMinChange) s.Normals[i] = n, written = true;
    }
    if (!written) return;
    // The cell meshes are rebuilt once after all writes, and not at all if nothing moved far
    // enough.
    for (int f = 0; f < s.Faces.Count(); ++f) s.InvalidateFaceCells(f);
    s.RebuildAllCellMeshes();
}

void BlendCamera(const MorphKeyFrame& A, const MorphKeyFrame& B, float a, float x) {
    comms::cViewer* camera = comms::RenderSystem::GetActiveCamera();
    if (!camera) return;
    comms::cViewParams& p = camera->params;
    const comms::cViewParams& pa = A.cameraView;
    const comms::cViewParams& pb = B.cameraView;
    p.eye = Mix(pa.eye, pb.eye, a, x);
    p.orientation.x = pa.orientation.x * a + pb.orientation.x * x;
    p.orientation.y = pa.orientation.y * a + pb.orientation.y * x;
    p.orientation.z = pa.orientation.z * a + pb.orientation.z * x;
    p.orientation.w = pa.orientation.w * a + pb.orientation.w * x;
    p.fov = pa.fov * a + pb.fov * x;
    p.orthoScale = pa.orthoScale * a + pb.orthoScale * x;
    camera->UpdateCamera();
    // Only a free viewer has an orbit centre and distance. They are set after the general
    // parameters, and the camera is updated again to take them in.
    if (auto* orbit = dynamic_cast<comms::cFreeViewer*>(camera)) {
        orbit->centre = Mix(A.orbitPivot, B.orbitPivot, a, x);
        orbit->distance = A.orbitDistance * a + B.orbitDistance * x;
        camera->UpdateCamera();
    }
}

// The application step runs before the flag is raised, so InMorphRender is set only during the
// render itself. The frame number isn't needed here: the output name is already in the render
// settings.
void SettleAndRender(int) {
    app::TestObj();
    RenderParams& r = RenderParamsInstance();
    r.InMorphRender = 1;
    RenderCurrentView();
    r.InMorphRender = 0;
}

std::string RenderParamsFile() { return ui::GetUserDataPath("Temp/rparam.xml"); }

// Everything before the last separator ("" without one).
std::string FolderPart(const char* path) {
    // Both separators count and the last one wins: "D:/keys\a.qx" gives "D:/keys".
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') cut = p;
    return cut ? std::string(path, size_t(cut - path)) : std::string();
}

const char* NamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

}  // namespace

void (*MorphFrameRenderer)(int frame) = SettleAndRender;

// ---------------------------------------------------------------------------

OneVolumeTransform* MorphKeyFrame::FindVolume(const VolumeInstance& entry) const {
    // A match on id and name is preferred; failing that, the first volume with the same name is
    // taken. The snapshot keeps ownership of the result.
    if (!entry.volume) return nullptr;
    const char* name = entry.branch ? entry.branch->Name.string.TextOr("") : "";
    OneVolumeTransform* found = nullptr;
    for (int i = 0; i < volumes.Count() && !found; ++i)
        if (volumes[i]->volumeId == entry.volume->volumeId &&
            std::strcmp(volumes[i]->name.string.TextOr(""), name) == 0)
            found = volumes[i];
    for (int i = 0; i < volumes.Count() && !found; ++i)
        if (std::strcmp(volumes[i]->name.string.TextOr(""), name) == 0) found = volumes[i];
    // BlendSurface pairs vertices by index, so a surface volume with a different vertex count is
    // treated as not found and ApplyBlend leaves it alone.
    if (found && entry.volume->surfaceMode && entry.volume->CountSurfaceVertices() != found->surfaceVertices.Count())
        return nullptr;
    return found;
}

// Moves the volume records instead of copying them and empties the source. The source must be
// another snapshot, since this one is cleared first.
void MorphKeyFrame::TakeFrom(MorphKeyFrame& from) {
    Clear();
    for (int i = 0; i < from.volumes.Count(); ++i) {
        from.volumes[i]->SetParent(&volumes);
        volumes.Add(from.volumes[i]);
    }
    // The base class's Free is named explicitly to let go of the pointers only; the records now
    // belong to this snapshot and must survive from.Clear().
    from.volumes.DynArray<OneVolumeTransform*>::Free();
    positions.AddMany(from.positions.Values, from.positions.Count());
    normals.AddMany(from.normals.Values, from.normals.Count());
    cameraView = from.cameraView;
    std::memcpy(cameraValues, from.cameraValues, sizeof cameraValues);
    orbitDistance = from.orbitDistance;
    orbitPivot = from.orbitPivot;
    fileName.string.Assign(from.fileName.string.TextOr(""));
    from.Clear();
}

// Writes into the live scene; the snapshots stay unchanged, so one pair can serve many frames with
// different x.
void MorphKeyFrame::ApplyBlend(const MorphKeyFrame& b, float x) const {
    const float a = 1.0f - x;
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, true);
    for (int i = 0; i < list.Count(); ++i) {
        const VolumeInstance& entry = list[i];
        if (entry.extra || !entry.volume) continue;
        const OneVolumeTransform* ra = FindVolume(entry);
        const OneVolumeTransform* rb = b.FindVolume(entry);
        if (!ra || !rb) continue;
        VolumeObject& v = *entry.volume;
        // Equal checksums mean both keys hold the same data, so the costly blend is skipped.
        // Samples are blended only for volumes not in surface mode.
        if (ra->surfaceChecksum != rb->surfaceChecksum) BlendSurface(v, *ra, *rb, a, x);
        if (ra->cellChecksum != rb->cellChecksum && !v.surfaceMode) BlendSamples(v, *ra, *rb, a, x);
        comms::cMat4 t;
        for (int e = 0; e < 16; ++e) t[e] = ra->transform[e] * a + rb->transform[e] * x;
        if (entry.branch) {
            entry.branch->SetBranchTransform(t);
            // An instance branch takes the blended transform alone; the volume's own transform is
            // left as it is.
            if (!entry.branch->Instance) v.SetTransform(t);
        } else {
            v.SetTransform(t);
        }
        // Refreshed last, once vertices, samples and transform all have their blended values.
        v.RefreshSurface();
    }
    BlendPaintModel(*this, b, a, x);
    BlendCamera(*this, b, a, x);
}

// ---------------------------------------------------------------------------

MorphFramePlace MorphFrameAt(int frame, int frames, int keys) {
    MorphFramePlace place;
    if (keys < 2) return place;
    const double t = frames < 2 ? 0.0 : double(frame) / double(frames - 1);
    const double y = double(keys - 1) * t;
    // Acts as a floor: y = 0.5 rounds to 0, while y = 1 becomes just over 0.5 and rounds to 1.
    // With 5 frames and 3 keys, frame 1 is key 0 at fraction 0.5 and frame 2 is key 1 at 0.
    int i = int(std::lrint(y - 0.49999999999));
    if (i < 0) i = 0;
    // The last frame has no following key, so it steps back a pair: in the same example frame 4
    // has y = 2 and becomes key 1 with fraction 1.
    if (i + 1 >= keys) i = keys - 2;
    place.key = i;
    place.fraction = float(y - i);
    return place;
}

std::string MorphFrameFile(const char* folder, int frame) {
    char name[16];
    // The zero padding keeps name order equal to frame order, and IsMorphFrameName relies on the
    // six digits.
    std::snprintf(name, sizeof name, "%06d.png", frame);
    std::string out = folder ? folder : "";
    if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
    return out + name;
}

bool IsMorphFrameName(const char* fileName) {
    const char* name = NamePart(fileName ? fileName : "");
    // A short name ends the loop at its terminator, which is no digit, so nothing past the end is
    // read. "0001234.png" fails below, because "4.png" is left.
    for (int i = 0; i < 6; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return strcasecmp(name + 6, ".png") == 0;
}

// Only the six-digit frame pictures of an earlier run go: the destination may
// be a folder the user keeps other pictures in, and those are not ours to delete.
int RemoveOldMorphFrames(const char* folder) {
    ClassArray<_str> files;
    app::ListFiles(folder, "*.png", files);
    int removed = 0;
    for (int i = 0; i < files.Count(); ++i) {
        const char* path = files[i]->string.TextOr("");
        // Only removals that succeed are counted.
        if (IsMorphFrameName(path) && comms::cIO::RemoveFile(path)) ++removed;
    }
    return removed;
}

void MorphStep(const char* fileA, const char* fileB, float x, MorphKeyFrame& a, MorphKeyFrame& b) {
    // When the sequence moves on a pair, the old second key becomes the first, so each step
    // forward loads one scene, not two.
    if (std::strcmp(b.fileName.string.TextOr(""), fileA) == 0) a.TakeFrom(b);
    if (std::strcmp(a.fileName.string.TextOr(""), fileA) != 0) {
        // The first key is loaded into a temporary model that lives only until its snapshot is
        // taken.
        auto* model = new scene::PaintScene();
        if (!scene::LoadSceneFile(*model, fileA)) comms::LogMessage("Morph render: key scene %s did not load", fileA);
        a.Capture(fileA, *model);
        delete model;
    }
    if (std::strcmp(b.fileName.string.TextOr(""), fileB) != 0) {
        // The second key is loaded into the application's scene and stays there: it is the scene
        // ApplyBlend writes to. A failed load is logged and the run goes on with what was
        // captured.
        scene::AppScene.Clear(true);
        if (!scene::LoadSceneFile(scene::AppScene, fileB))
            comms::LogMessage("Morph render: key scene %s did not load", fileB);
        b.Capture(fileB, scene::AppScene);
    }
    a.ApplyBlend(b, x);
}

int RenderMorphSequence(const char* folder, int frames, const char* destination) {
    // Without this, a run of 100 frames after one of 300 would leave 000100.png to 000299.png
    // behind as a false tail.
    RemoveOldMorphFrames(destination);
    ClassArray<_str> keys;
    app::ListFiles(folder, "*.qx", keys);
    const int m = keys.Count();
    if (m < 2) return 0;
    RenderParams& r = RenderParamsInstance();
    const std::string settings = RenderParamsFile();
    auto* a = new MorphKeyFrame();
    auto* b = new MorphKeyFrame();
    int rendered = 0;
    for (int j = 0; j < frames; ++j) {
        const MorphFramePlace place = MorphFrameAt(j, frames, m);
        // Switched off for this frame only, and restored before the key check so that an early
        // stop leaves it as it was.
        const bool incremental = IncrementalRender;
        IncrementalRender = false;
        GetTypeHandler<RenderParams>();
        // Saved before MorphStep and read back after it, so settings changed by loading a key
        // scene don't reach the render.
        r.SaveXmlFile(settings.c_str());
        MorphStep(keys[place.key]->string.TextOr(""), keys[place.key + 1]->string.TextOr(""), place.fraction, *a, *b);
        r.LoadXmlFile(settings.c_str());
        // Set after the reload, which would otherwise put the saved file name back.
        r.RenderResult.string.Assign(MorphFrameFile(destination, j).c_str());
        r.RenderFramesSeq = 0;
        MorphFrameRenderer(j);
        ++rendered;
        IncrementalRender = incremental;
        if (app::IsKeyPressed(kKeyEscape) || app::IsKeyPressed(kKeySpace)) break;
    }
    delete a;
    delete b;
    ui::SwitchRoom(kRenderRoom);
    return rendered;
}

void RunPendingMorphRender() {
    if (!MorphRenderRequested) return;
    // Cleared before the dialog, so Cancel doesn't bring it up again on the next call.
    MorphRenderRequested = false;
    // A failed load can be ignored: the record keeps its present values and the dialog shows
    // those.
    LoadMorphParams();
    MorphParam& p = MorphParams();
    if (ui::ShowModalDialog(" ", "MorphRenderText", ui::DialogButtonsOkCancel, 0, &p) != 1) return;
    SaveMorphParams();
    const comms::cStr destination = p.GetRenderFolder();
    comms::cIO::CreateFolders(destination.c_str());
    // The source file only names the folder; all key scenes in it take part, whichever one was
    // picked.
    RenderMorphSequence(FolderPart(p.MorphSource.string.TextOr("")).c_str(), p.NumFrames, destination.c_str());
}

}  // namespace voxel
