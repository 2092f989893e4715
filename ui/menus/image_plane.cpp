// The image plane: a flat square of quads in place of the paint scene, with
// an optional colour picture and height picture painted into its second
// layer.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "ClassEngine/hooks.h"
#include "ClassEngine/slider_range.h"
#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/tools/progress_box.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "paint/layers/layers.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/generated_objects.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"

namespace ui {

using comms::cVec3;
using scene::FaceCorner;
using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::PaintScene;
using scene::PatchMicroVertex;

namespace {

constexpr uint32_t kGrey = 0x808080;
constexpr float kHalfSide = 50.0f;
constexpr float kHeight = 2.0f;

FloatSliderRange g_depthScaleRange{0.0f, 20.0f, 2.0f, 1.0f, 0};

// The list is emptied first, so opening the dialog a second time does not add the same entries
// again.
void Refill(Enumerator* e, std::initializer_list<const char*> entries) {
    e->Clear();
    for (const char* entry : entries) e->AddName(entry);
}

// The position of an entry is the number stored in the settings, so the order here must agree with
// the shifts in ImagePlaneQuads and ImagePlaneTextureSize. Entry 2 of "WIRE_RES" is 256 and 64 <<
// 2 is 256; entry 2 of "MESH_RES" is 512 and 128 << 2 is 512. A fifth size would also need the
// limit of 4 raised in both functions.
void RefillPlaneLists() {
    Refill(EnumeratorRegistry::GetOrCreate("WIRE_RES"), {"Auto", "#128x128", "#256x256", "#512x512", "#1024x1024"});
    Refill(EnumeratorRegistry::GetOrCreate("MESH_RES"), {"Auto", "#256x256", "#512x512", "#1024x1024", "#2048x2048"});
}

// The picture behind a renderer texture of the dialog; empty when none is
// chosen or it cannot be read.
std::unique_ptr<paint::PatternImage> LoadChosenPicture(int texture) {
    if (texture < 0) return nullptr;
    const char* name = hooks::GetTextureName(texture);
    if (!name || !*name) return nullptr;
    auto picture = std::make_unique<paint::PatternImage>();
    // A picture that cannot be read is logged and still returned as an object, not as null.
    // BuildImagePlane tells the two apart: a non-null pointer adds blocks for the second layer,
    // while HasPixels decides whether the picture is sampled.
    if (!picture->LoadFromFile(name, false)) comms::LogMessage("Image plane: the picture %s cannot be read", name);
    return picture;
}

bool HasPixels(const paint::PatternImage* p) { return p && p->Pixels && p->Width > 0 && p->Height > 0; }

template <class T>
T* NewBuffer(int count) {
    // Raw storage: no constructor runs, so each element has to be assigned before it is read. The
    // parallel pass of BuildImagePlane does that.
    return static_cast<T*>(::operator new(sizeof(T) * size_t(count)));
}

template <class T>
T Bilinear(const T& a, const T& b, const T& c, const T& d, float s, float t) {
    // a at (0, 0), b at (1, 0), c at (1, 1), d at (0, 1)
    return (a * (1 - s) + b * s) * (1 - t) + (d * (1 - s) + c * s) * t;
}

}  // namespace

QUIL_MEMBERS(ImagePlaneParams)
AddMember<_TextureID>(&DepthTexture, "#DepthTexture", "int", sizeof(int));
AddMember<_TextureID>(&ColorTexture, "#ColorTexture", "int", sizeof(int));
AddMember<CtrlFSlider>(&DepthScale, "DepthScale", "float", sizeof(float), &g_depthScaleRange);
AddIndexMember(&MeshResolution, "MeshResolution", "MESH_RES");
AddIndexMember(&WireframeResolution, "WireframeResolution", "WIRE_RES");
QUIL_MEMBERS_END

ImagePlaneParams& ImagePlaneSettings() {
    static ImagePlaneParams* params = new ImagePlaneParams();  // kept until exit
    return *params;
}

int ImagePlaneQuads(const ImagePlaneParams& p) {
    const int k = p.WireframeResolution;
    // An index outside 1 to 4 counts as "Auto". Index 3 gives 64 << 3 = 512 quads a side.
    return k > 0 && k <= 4 ? 64 << k : 256;
}

int ImagePlaneTextureSize(const ImagePlaneParams& p, int largestPictureSide) {
    const int k = p.MeshResolution;
    if (k > 0 && k <= 4) return 128 << k;
    // The automatic size doubles from 512 until it covers the largest picture side, and stops at
    // 4096: a side of 1500 gives 2048, and no picture gives 512.
    int t = 512;
    while (t < largestPictureSide && t < 4096) t *= 2;
    return t;
}

// Works in stages that depend on each other: the vertex grid, then layers, targets and material,
// whose indices the faces store, then the faces with their buffers, the parallel fill of those
// buffers, and last the compositing and the derived data. The scene must hold no vertices or
// corners at the start.
void BuildImagePlane(PaintScene& s, int n, int t, const paint::PatternImage* colour,
                     const paint::PatternImage* depth, float depthScale) {
    n = std::clamp(n, 1, 4096);
    t = std::clamp(t, 1, 16384);
    // Texels per quad side, by whole division: t 2048 over n 256 gives 8, while t 512 over n 1024
    // gives 0 and is lifted to 2. The clamps above keep the value at 16384 or less, so it fits the
    // 16-bit Width and Height of a face.
    const int g = std::max(t / n, 2), h = g;
    const int texels = g * h;
    const bool pictures = colour || depth;
    const bool colourPixels = HasPixels(colour);
    const bool depthPixels = HasPixels(depth);
    const int side = n + 1;

    // Vertices row by row from z = +50; each has its own normal and corner.
    s.Vertices.Reserve(side * side);
    s.Normals.Reserve(side * side);
    s.Corners.Reserve(side * side);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            // Column 0 lies at x = -50 and column n at +50; the sign of z is turned, so V grows
            // while z falls.
            const float x = (float(j) - float(n) / 2) * (2 * kHalfSide) / float(n);
            const float z = -(float(i) - float(n) / 2) * (2 * kHalfSide) / float(n);
            const int v = s.AddVertex(x, kHeight, z);
            const int normal = s.AddNormal(0, 1, 0);
            FaceCorner c{};
            c.Tangent = c.Bitangent = cVec3(0, 0, 0);
            c.VertexIndex = uint32_t(v);
            c.NormalIndex = uint32_t(normal);
            c.U = c.SourceU = float(j) / float(n);
            c.V = c.SourceV = float(i) / float(n);
            s.AddCorner(c);
        }

    const int layer0 = paint::AddLayer(s, false, -1, -1);
    // The second layer is added even without pictures; the faces then simply get no block for it.
    const int layer1 = paint::AddLayer(s, true, -1, -1);
    scene::OneLayerInfo* first = s.GetLayerById(layer0);
    scene::OneLayerInfo* second = s.GetLayerById(layer1);
    s.TextureWidth = s.TextureHeight = t;

    auto* target = new scene::MRenderTarget();
    target->Name.Set("Plane");
    target->rtSizeX = target->rtSizeY = t;
    const int renderTarget = s.RenderTargets.Add(target);
    auto* set = new scene::RTUVSet();
    set->Name.Set("Plane");
    set->TexSizeX = set->TexSizeY = t;
    auto* entry = new scene::OneMtlInUVSet();
    // Names the material by position before it is added further down, which holds while that
    // material is the first one in the list.
    entry->MtlIndex = 0;
    set->MtlsList.Add(entry);
    const int uvSet = s.UVSets.Add(set);
    s.CreateRenderTargets(0);
    auto* object = new scene::OneSubObject();
    object->Name.Set("Plane");
    object->Visible = true;
    const int subObject = s.SubObjects.Add(object);
    auto* material = new scene::OneMaterial();
    material->Name.Set("PlaneMtl");
    material->TexWidth = material->TexHeight = t;
    const int materialIndex = s.Materials.Add(material);

    // Faces: the loops and edges in order, the patches filled in parallel.
    const char* caption = GetLocalizedText("LOAD_PROGRESS");
    const int faceStart = s.Faces.NValues;
    for (int m = 0; m < n; ++m) {
        if (m % 4 == 0) paint::ShowProgress(m, n, caption);
        for (int o = 0; o < n; ++o) {
            const int f = faceStart + m * n + o;
            // Corner numbers count from 0 and serve as vertex numbers too, because the grid adds
            // one corner per vertex in the same order. This is why the scene has to start empty.
            const int a = side * m + o;
            // The loop is closed by repeating its first corner. With n = 2 a row has 3 vertices,
            // and the first face gets 0, 1, 4, 3, 0.
            for (int corner : {a, a + 1, a + n + 2, a + n + 1, a}) s.AddFaceCorner(f, corner);
            s.AddFaceEdges(f);
            FacePatch& face = s.Faces[f];
            // Neighbours follow from the row-by-row numbering, with -1 at the border. With n = 256
            // the first face has 1 on its right, 256 above, and none to the left or below.
            face.NeighbourLeft = o > 0 ? f - 1 : -1;
            face.NeighbourRight = o < n - 1 ? f + 1 : -1;
            face.NeighbourBelow = m > 0 ? f - n : -1;
            face.NeighbourAbove = m < n - 1 ? f + n : -1;
            face.Material = uint16_t(materialIndex);
            face.SubObject = uint16_t(subObject);
            face.RenderTarget = int16_t(renderTarget);
            face.TextureSet = int16_t(uvSet);
            face.Width = int16_t(g);
            face.Height = int16_t(h);
            face.Visible = 1;
            face.Flags = 0;
            // The buffers are allocated in this serial loop, so the parallel pass only fills
            // memory that already belongs to its face.
            face.MicroVertices = NewBuffer<PatchMicroVertex>(texels);
            face.LayerBlocks.Add(FaceLayerBlock{NewBuffer<LayerMicroVertex>(texels), layer0, first});
            if (pictures) face.LayerBlocks.Add(FaceLayerBlock{NewBuffer<LayerMicroVertex>(texels), layer1, second});
        }
    }

    const float none[4] = {128, 128, 128, 255};
    // Each step writes to the buffers of its own face and only reads the shared vertices and
    // corners, so no locking is needed.
    tbb::parallel_for(tbb::blocked_range<int>(0, n * n), [&](const tbb::blocked_range<int>& range) {
        for (int local = range.begin(); local != range.end(); ++local) {
            const int m = local / n, o = local % n;
            FacePatch& face = s.Faces[faceStart + local];
            const int a = side * m + o;
            // Same order as the face's loop and as the parameters of Bilinear: the third entry is
            // the corner diagonally opposite the first.
            const int k[4] = {a, a + 1, a + n + 2, a + n + 1};
            cVec3 p[4];
            float u[4], v[4];
            for (int q = 0; q < 4; ++q) {
                p[q] = s.Vertices[k[q]].Position;
                u[q] = s.Corners[k[q]].U;
                v[q] = s.Corners[k[q]].V;
            }
            LayerMicroVertex* base = face.LayerBlocks[0].Data;
            LayerMicroVertex* top = pictures ? face.LayerBlocks[1].Data : nullptr;
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < g; ++col) {
                    // Samples sit at texel centres: with g = 2 they fall at 0.25 and 0.75 of the
                    // quad, never on its edge.
                    const float fs = (float(col) + 0.5f) / float(g), ft = (float(row) + 0.5f) / float(h);
                    const cVec3 position = Bilinear(p[0], p[1], p[2], p[3], fs, ft);
                    const float tu = Bilinear(u[0], u[1], u[2], u[3], fs, ft);
                    const float tv = Bilinear(v[0], v[1], v[2], v[3], fs, ft);
                    const int at = row * g + col;
                    PatchMicroVertex& mv = face.MicroVertices[at];
                    mv = PatchMicroVertex{};
                    mv.Position = position;
                    mv.Normal = mv.BaseNormal = cVec3(0, 1, 0);
                    mv.Color = kGrey;
                    mv.Weight = pictures ? 0.0f : 1.0f;
                    // The base layer stores the full position, whereas the second layer stores
                    // only an offset. With pictures the base gets weight 0, leaving colour and
                    // opacity to the second layer.
                    base[at] = LayerMicroVertex{position, kGrey, pictures ? 0.0f : 1.0f, 0.0f};
                    if (!top) continue;
                    float c[4];
                    if (colourPixels)
                        paint::SampleTextureBilinear(*colour, tu, 1 - tv, false, false, none, c);
                    else
                        std::copy(none, none + 4, c);
                    float height = 0;
                    if (depthPixels) {
                        float d[4];
                        paint::SampleTextureBilinear(*depth, tu, 1 - tv, false, false, none, d);
                        // Only green counts. A green of 255 with a scale of 2 raises the point by
                        // 2, and a green of 0 leaves it flat.
                        height = d[1] * depthScale / 255.0f;
                    }
                    // Rounds to the nearest whole number and then limits to 0 to 255, so that a
                    // channel cannot spill into its neighbour when packed. Red goes into the
                    // lowest byte.
                    auto byte = [](float x) { return uint32_t(std::clamp(int(x + 0.5f), 0, 255)); };
                    const uint32_t rgb = byte(c[0]) | (byte(c[1]) << 8) | (byte(c[2]) << 16);
                    const float opacity = std::clamp(c[3] / 255.0f, 0.0f, 1.0f);
                    // The height raises the surface along the plane's normal.
                    top[at] = LayerMicroVertex{cVec3(0, height, 0), rgb, opacity, 0.0f};
                    // Colour and weight are copied from the second layer, but mv.Position keeps
                    // the flat point; at this stage the height is held in the layer alone.
                    mv.Color = rgb;
                    mv.Weight = opacity;
                }
        }
    });
    // Counts texels, not quads: 256 x 256 quads of 2 x 2 texels make 262144. With the clamps above
    // the product stays within 2^28, which fits an int.
    s.PolygonCount = n * n * texels;

    s.CompositeAllFaces(0, 0, 0);
    for (scene::SceneVertex& vertex : s.Vertices) {
        // A weight other than 0 or 1 is a divisor still to be applied: (0, 6, 0) with weight 3
        // becomes (0, 2, 0). Zero is left out to avoid dividing by it, and setting the weight to 1
        // afterwards keeps the division from being applied twice.
        if (vertex.Weight != 0 && vertex.Weight != 1) vertex.Position = vertex.Position / vertex.Weight;
        vertex.Weight = 1.0f;
    }
    for (cVec3& normal : s.Normals)
        if (normal.LengthSq() > 0) normal.Normalize();

    s.Bounds.min.Set(-kHalfSide, -kHeight, -kHalfSide);
    s.Bounds.max.Set(kHalfSide, kHeight, kHalfSide);
    // For a box of 100 x 4 x 100 the diagonal is about 141.5, which gives a cell size of about
    // 3.54 and a display scale of about 7.24.
    const float diagonal = (s.Bounds.max - s.Bounds.min).Length();
    s.CellSize = diagonal / 40.0f;
    s.DisplayScale = 1024.0f / diagonal;
    s.PutFacesInCells();
    s.ComputeVertexNormals(true);
    s.CreateMeshes();
    s.SetAllDirty();
}

bool ImportImagePlane() {
    RefillPlaneLists();
    ImagePlaneParams& params = ImagePlaneSettings();
    // The button sets are filled on first use, and this has to happen before one is passed to the
    // dialog.
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    if (ShowModalDialog("IMAGE_PLANE_DESC", "IMAGE_PLANE_HDR", DialogButtonsOkCancel, 0, &params) != 1) return true;
    // The scene is replaced: a modified one is offered for saving first.
    if (!AskSaveBeforeClear()) return true;
    const std::unique_ptr<paint::PatternImage> colour = LoadChosenPicture(params.ColorTexture);
    const std::unique_ptr<paint::PatternImage> depth = LoadChosenPicture(params.DepthTexture);
    int largest = 0;
    for (const paint::PatternImage* p : {colour.get(), depth.get()})
        if (p) largest = std::max({largest, p->Width, p->Height});
    const int n = ImagePlaneQuads(params);
    const int t = ImagePlaneTextureSize(params, largest);
    // Cleared only after both questions were answered, so cancelling either leaves the scene
    // untouched. It must precede the build, which numbers its corners from 0.
    scene::AppScene.Clear(false);
    BuildImagePlane(scene::AppScene, n, t, colour.get(), depth.get(), params.DepthScale);
    // The scene now has faces, so the menus are built again; the File menu leaves out its save and
    // export items for an empty scene.
    app::Frame().rebuildRequest = true;
    return true;
}

}  // namespace ui
