// Materials and masks with their pictures, the preview files of picture
// items, the pen previews and the model stamp previews, over a temporary
// program folder and a renderer that records its texture loads.
#include <sys/stat.h>
#include <sys/time.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/timer.h"
#include "comms/core/image.h"
#include "comms/io/image_codecs.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/widgets/image_values.h"
#include "paint/libraries/model_stamps.h"
#include "paint/strokes/pattern_image.h"
#include "paint/pens/pattern_pens.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/texel_paint.h"
#include "scene/model/paint_scene.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pen_styles.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "voxel/core/brush_callbacks.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/paint/program_folder.h"
#include "tests/support/user_data_folder.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace {

namespace fs = std::filesystem;
using namespace paint;

std::string Slashed(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& s : list)
        if (Slashed(s).find(text) != std::string::npos) return true;
    return false;
}

void SetTime(const fs::path& p, long seconds) {
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    utimes(p.c_str(), times);
}

class Styles : public paint_testing::ProgramFolderTest {
protected:
    static void SetUpTestSuite() {
        comms::InstallMediaCodecs();
        comms::InstallImageValueHooks();
        // When the file system started before the makers were set, the
        // picture codec is registered here.
        auto* tga = new comms::cCodecTga;
        if (!comms::cIO::AddImageCodec("tga", tga)) delete tga;
    }
    void SetUp() override {
        ProgramFolderTest::SetUp();
        comms::RenderSystem::ResetForNewRenderer();
        renderer = std::make_unique<render_testing::RecordingRenderer>();
    }
    void TearDown() override {
        MaterialsLibrary().ClearItems();
        MasksLibrary().ClearItems();
        for (OnePenStyle* s : MaterialList) delete s;
        MaterialList.Free();
        MaskList.Free();
        CurrentPenStyle = nullptr;
        CurrentPenStyleIndex = 0;
        renderer.reset();
        comms::RenderSystem::ResetForNewRenderer();
        ProgramFolderTest::TearDown();
    }
    fs::path Program(const std::string& rel) const { return fs::path(dir) / rel; }
    // A w x h picture of one colour (0xAARRGGBB).
    void Picture(const std::string& rel, int w = 8, int h = 8, uint32_t colour = 0xFF808080u) {
        fs::create_directories(Program(rel).parent_path());
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, w, h, 1, 1);
        for (int i = 0; i < w * h; ++i) std::memcpy(image.data + 4 * i, &colour, 4);
        ASSERT_TRUE(comms::cIO::SaveImage(rel.c_str(), image)) << rel;
    }
    void Text(const std::string& rel, const std::string& text) {
        fs::create_directories(Program(rel).parent_path());
        std::ofstream(Program(rel)) << text;
    }
    static std::string Material(const std::string& pattern, const std::string& file) {
        return "<OnePenStyle><" + pattern + "><Texture>" + file + "</Texture><Enabled>true</Enabled></" + pattern +
               "></OnePenStyle>";
    }
    std::unique_ptr<render_testing::RecordingRenderer> renderer;
};

TEST_F(Styles, MaterialXmlRoundTrip) {
    OnePenStyle a;
    a.ChannelFiles[1].Set("patterns\\c.tga");
    a.ChannelFiles[2].Set("patterns\\o.tga");
    a.PictureInUse[2] = 1;
    XmlNode node;
    node.SetTag("OnePenStyle");
    a.WriteXml(node);
    EXPECT_EQ(node.ChildCount(), 2);
    OnePenStyle b;
    b.ReadXml(node);
    EXPECT_STREQ(b.ChannelFiles[1].c_str(), "patterns\\c.tga");
    EXPECT_STREQ(b.ChannelFiles[2].c_str(), "patterns\\o.tga");
    EXPECT_STREQ(b.ChannelFiles[0].c_str(), "");
    const uint8_t inUse[4] = {1, 1, 1, 1};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(b.PictureInUse[c], inUse[c]) << c;
}

TEST_F(Styles, ActivateLoadsOnceAndReleaseKeepsTheAdjustments) {
    Picture("patterns/colour.tga");
    OnePenStyle style;
    style.ChannelFiles[1].Set("patterns/colour.tga");
    style.PictureInUse[0] = 0;
    style.Activate();
    const uint8_t inUse[4] = {1, 1, 0, 1};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(style.PictureInUse[c], inUse[c]) << c;
    ASSERT_NE(style.Pictures[1], nullptr);
    EXPECT_EQ(style.Pictures[1]->Width, 8);
    EXPECT_NE(style.Pictures[1]->Texture, -1);
    EXPECT_EQ(style.Pictures[0], nullptr);
    PatternImage* first = style.Pictures[1];
    const size_t loads = renderer->textureLoads.size();
    style.Activate();
    EXPECT_EQ(style.Pictures[1], first);
    EXPECT_EQ(renderer->textureLoads.size(), loads);

    style.Pictures[1]->HueShift = 40;
    style.ReleasePictures();
    EXPECT_EQ(style.Pictures[1], nullptr);
    EXPECT_FLOAT_EQ(style.ColorAdjustments[0], 40);
    style.Activate();
    ASSERT_NE(style.Pictures[1], nullptr);
    EXPECT_FLOAT_EQ(style.Pictures[1]->HueShift, 40);
}

TEST_F(Styles, LibrariesListOnlyUsableItems) {
    Picture("textures/masks/rock.tga");
    Picture("textures/masks/rock_prv.tga");
    Picture("patterns/c.tga");
    Text("patterns/0001.xml", Material("Pattern1", "patterns/c.tga"));
    Text("patterns/0002.xml", Material("Pattern2", "patterns/c.tga"));  // opacity only
    Text("patterns/0003.xml", "<not closed");
    MasksLibrary().ScanFolders();
    MasksLibrary().Load(0);
    ASSERT_EQ(MaskList.Count(), 2);
    EXPECT_EQ(MaskList[0], nullptr);
    EXPECT_EQ(Slashed(MaskList[1]->FileName.c_str()), "textures/masks/rock.tga");
    MaterialsLibrary().ScanFolders();
    MaterialsLibrary().Load(0);
    ASSERT_EQ(MaterialList.Count(), 2);
    EXPECT_EQ(Slashed(MaterialList[1]->FileName.c_str()), "patterns/0001.xml");
    EXPECT_FALSE(HasCurrentMaterialOrMask());
    SetCurrentMaterial(1);
    EXPECT_TRUE(HasCurrentMaterialOrMask());
    EXPECT_NE(PenMaterial.Pictures[1], nullptr);
    SelectMask(1);
    ASSERT_NE(CurrentMask, nullptr);
    EXPECT_NE(CurrentMask->Picture, nullptr);
    MasksLibrary().DeleteItem(1);
    EXPECT_EQ(CurrentMask, nullptr);
    EXPECT_EQ(CurrentMaskIndex, 0);
    EXPECT_FALSE(fs::exists(Program("textures/masks/rock.tga")));
}

TEST_F(Styles, PreviewCacheIsWrittenReusedAndRebuilt) {
    EXPECT_EQ(ItemPreviewChecksum("a.tga"), 1434);
    EXPECT_EQ(ItemPreviewCachePath("a.tga"), "Temp/a1434.tga");
    EXPECT_NE(ItemPreviewCachePath("x\\a.tga"), ItemPreviewCachePath("y\\a.tga"));

    Picture("masks/a.tga", 100, 50);
    SetTime(Program("masks/a.tga"), 1000000);
    const std::string cache = ItemPreviewCachePath("masks/a.tga");
    EXPECT_NE(LoadItemPreview("masks/a.tga"), -1);
    comms::cImage made;
    ASSERT_TRUE(comms::cIO::LoadImage(cache.c_str(), made));
    EXPECT_EQ(made.width, 64);
    EXPECT_EQ(made.height, 64);
    renderer->textureLoads.clear();
    LoadItemPreview("masks/a.tga");
    EXPECT_TRUE(Contains(renderer->textureLoads, cache));

    // A touched item makes the cache again.
    SetTime(Program(cache), 2000000);
    SetTime(Program("masks/a.tga"), 3000000);
    renderer->textureLoads.clear();
    LoadItemPreview("masks/a.tga");
    EXPECT_FALSE(Contains(renderer->textureLoads, cache));
    struct stat st {};
    ASSERT_EQ(stat(Program(cache).c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 3000000);  // written again just now

    // A newer stored preview beside the item is used as it is.
    Picture("masks/a_prv.tga", 10, 10);
    SetTime(Program("masks/a_prv.tga"), 4000000);
    renderer->textureLoads.clear();
    LoadItemPreview("masks/a.tga");
    EXPECT_TRUE(Contains(renderer->textureLoads, "masks/a_prv.tga"));
    EXPECT_EQ(LoadItemPreview("masks/none.tga"), -1);
}

TEST_F(Styles, PenPreviews) {
    const testing_support::TempUserDataFolder data;  // the previews' cache files go there
    EXPECT_NE(Slashed(PatternThumbnailPath("textures\\patterns\\a.b.mclp")).find("Temp/Thumbs/pr2_textures_patterns_a_b_mclp.dds"),
              std::string::npos);
    // A flat plane top renders grey 127.
    PlanePen plane;
    comms::cImage picture;
    ui::InitImageRGBA8(picture, 64, 64);
    ui::opt::GeneralPen.FocalShift = 0;
    BasicPenShape::RenderDepthPreview(plane, picture);
    const uint32_t centre = reinterpret_cast<const uint32_t*>(picture.data)[32 * 64 + 32];
    EXPECT_EQ(centre, 0xFF7F7F7Fu);

    // Three pattern previews a frame: the fourth waits for the next one.
    PreviewBudget = 0;
    PatternPen pens[4];
    for (int i = 0; i < 4; ++i) pens[i].Clip.FileName.Set(("textures\\patterns\\p" + std::to_string(i) + ".mclp").c_str());
    for (int i = 0; i < 3; ++i) EXPECT_NE(pens[i].GetColorPreview(), -1) << i;
    EXPECT_EQ(pens[3].GetColorPreview(), -1);
    PreviewBudget = 0;
    EXPECT_NE(pens[3].GetColorPreview(), -1);
    // A shape outside the pen list has no colour preview.
    EXPECT_EQ(plane.GetColorPreview(), -1);
}

double FakeNow() { return 1000.0; }

TEST_F(Styles, LivePreviewDrawsForAWhileAfterAnAdjustment) {
    Picture("patterns/c.tga");
    Text("patterns/0001.xml", Material("Pattern1", "patterns/c.tga"));
    MaterialsLibrary().ScanFolders();
    MaterialsLibrary().Load(0);
    SetCurrentMaterial(1);
    scene::PaintScene& s = scene::AppScene;
    for (int i = 0; i < 4; ++i) {
        scene::SceneVertex v{};
        v.Position = comms::cVec3(float(i & 1), float(i >> 1), 0);
        s.Vertices.Add(v);
    }
    s.AddNormal(0, 0, 1);
    for (int v : {0, 1, 3, 2}) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(v);
        s.AddFaceCorner(0, s.AddCorner(c));
    }
    s.AddFaceCorner(0, 0);
    comms::SetTimeSource(FakeNow);
    const bool cube = CubeMapping, useColour = UseCurrentColor;
    CubeMapping = true;
    UseCurrentColor = false;

    LastAdjustmentTime = int64_t(app::Ticks()) - 1499;
    EXPECT_TRUE(DrawPenStyleOnModel());
    ASSERT_EQ(PreviewMeshCount(), 1);
    EXPECT_EQ(PreviewMeshVertexCount(0), 4);
    EXPECT_EQ(renderer->Constant("LightColor"), (std::vector<float>{2, 2, 2, 1}));
    EXPECT_FALSE(renderer->Constant("ScrToUV").empty());
    LastAdjustmentTime = int64_t(app::Ticks()) - 1500;
    EXPECT_FALSE(DrawPenStyleOnModel());
    EXPECT_EQ(PreviewMeshCount(), 1);  // kept while a material is current
    SetCurrentMaterial(0);
    EXPECT_FALSE(DrawPenStyleOnModel());
    EXPECT_EQ(PreviewMeshCount(), 0);

    // The preview lies where the model is drawn: positions at the model's
    // scale. Built without a renderer, the meshes keep their vertex arrays.
    const float unit = s.DisplayScale;
    comms::cRender::Stub* installed = comms::cRender::GetRenderer();
    comms::cRender::SetRenderer(nullptr);
    for (float scale : {1.0f, 2.5f}) {
        s.DisplayScale = scale;
        DropPreviewMeshes();
        ASSERT_EQ(BuildPreviewMeshes(), 1);
        float far[3] = {0, 0, 0};  // the corner (1, 1, 0)
        ASSERT_TRUE(PreviewMeshVertexPosition(0, 2, far));
        EXPECT_EQ(far[0], scale);
        EXPECT_EQ(far[1], scale);
        EXPECT_EQ(far[2], 0.0f);
    }
    DropPreviewMeshes();
    comms::cRender::SetRenderer(installed);
    s.DisplayScale = unit;

    CubeMapping = cube;
    UseCurrentColor = useColour;
    comms::SetTimeSource(nullptr);
    s.Clear(false);
}

// --- model stamps ---

constexpr const char* kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

std::unique_ptr<comms::PolyMesh> Mesh(const std::string& path) {
    return std::unique_ptr<comms::PolyMesh>(comms::cMeshIO::LoadMesh(path.c_str()));
}

TEST_F(Styles, ModelPreviewPictures) {
    comms::cMeshIO::Init();
    Text("m/cube.obj", kCube);
    Text("m/pit.obj", std::string("g pit_negative\n") + kCube);
    // Every vertex on the up axis: no extent across the view.
    Text("m/flat.obj", "v 0 0 0\nv 0 1 0\nv 0 2 0\nf 1 2 3\n");
    std::vector<uint32_t> pixels;
    auto cube = Mesh("m/cube.obj");
    ASSERT_TRUE(cube);
    ASSERT_TRUE(RenderModelPicture(*cube, pixels));
    ASSERT_EQ(pixels.size(), 512u * 512u);
    // Grey in the middle on a transparent ground.
    EXPECT_EQ(pixels[0], 0u);
    const uint32_t mid = pixels[256 * 512 + 256];
    EXPECT_EQ(mid >> 24, 0xFFu);
    EXPECT_EQ(mid & 0xFF, (mid >> 8) & 0xFF);

    auto pit = Mesh("m/pit.obj");
    ASSERT_TRUE(pit);
    ASSERT_TRUE(RenderModelPicture(*pit, pixels));
    int tinted = 0;
    for (uint32_t p : pixels)
        if (p != 0 && (p & 0xFF) != ((p >> 16) & 0xFF)) ++tinted;
    EXPECT_GT(tinted, 1000);  // the ground and the cavity carry the tint

    // A polygon naming a vertex outside the list is left out.
    cube->AddHeader(3, 0, 0);
    for (int v : {0, 1, 99}) cube->AddCorner(v);
    std::vector<uint32_t> again;
    ASSERT_TRUE(RenderModelPicture(*cube, again));
    EXPECT_EQ(again[256 * 512 + 256], mid);

    auto flat = Mesh("m/flat.obj");
    ASSERT_TRUE(flat);
    EXPECT_FALSE(RenderModelPicture(*flat, pixels));
    renderer->textureLoads.clear();
    RenderModelPreview("m/flat.obj", "m/flat_preview.png");
    EXPECT_TRUE(Contains(renderer->textureLoads, "Textures/black.dds"));
    EXPECT_FALSE(fs::exists(Program("m/flat_preview.png")));
}

TEST_F(Styles, ModelLibraryRendersEachPreviewOnce) {
    comms::cMeshIO::Init();
    Text("VoxStamps/Objects/a.obj", kCube);
    Text("VoxStamps/Objects/a.stl", "solid a\nendsolid a\n");
    ModelsFolder& objects = ObjectStampLibrary();
    objects.BasePath.Set("VoxStamps\\Objects\\");
    objects.ScanFolders();
    objects.Load(0);
    ASSERT_EQ(objects.Items.Count(), 1);
    EXPECT_EQ(Slashed(objects.Items[0]->FileName.c_str()), "VoxStamps/Objects/a.obj");
    const fs::path preview = Program("VoxStamps/Objects/a_preview.png");
    ASSERT_TRUE(fs::exists(preview));
    SetTime(preview, 1000000);
    const auto made = fs::last_write_time(preview);
    objects.Load(0);
    ASSERT_EQ(objects.Items.Count(), 1);
    EXPECT_EQ(fs::last_write_time(preview), made);  // not rendered again
    objects.ClearItems();
}

// A mask library whose one mask is black on its left half and white on its
// right half, made current; the mask pattern lays one tile over 8 x 8 window
// pixels (u = x / 8, v = y / 8). Painting goes texel by texel through the
// real pen operation, and the voxel brushes read the same mask.
class MaskedPaint : public Styles {
protected:
    void SetUp() override {
        Styles::SetUp();
        fs::create_directories(Program("textures/masks"));
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, 8, 8, 1, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint32_t c = x < 4 ? 0xFF000000u : 0xFFFFFFFFu;
                std::memcpy(image.data + 4 * (y * 8 + x), &c, 4);
            }
        ASSERT_TRUE(comms::cIO::SaveImage("textures/masks/half.tga", image));
        MasksLibrary().ScanFolders();
        MasksLibrary().Load(0);
        ASSERT_EQ(MaskList.Count(), 2);
        SelectMask(1);
        ASSERT_NE(PenMask.Picture, nullptr);
        saved = MaskPattern.ScreenToPattern;
        MaskPattern.ScreenToPattern = comms::cMat4::Identity;
        MaskPattern.ScreenToPattern.m[0] = MaskPattern.ScreenToPattern.m[5] = 1.0f / 8;
        MaskPattern.TileWidth = MaskPattern.TileHeight = 8;
        InvMask = CubeMapping = false;
        ResetStrokeState();
        CurrentPen = nullptr;
        Stroke.ViewDir = comms::cVec3(0, 0, -1);
        Stroke.CullBackfaces = true;
        for (bool& on : ui::opt::EnableChannels) on = true;
        ui::opt::GeneralPen.DeepDegree = 0.5f;
        ui::opt::GeneralPen.PenRadius = 5;
        ui::opt::ExtrudeMaskBothSides = false;
        layer.LayerID = 1;
    }
    void TearDown() override {
        MaskPattern.ScreenToPattern = saved;
        InvMask = CubeMapping = false;
        Styles::TearDown();
    }
    // The depth one standard pen texel at column x of row 1 takes.
    float PaintedDepth(int x) {
        scene::GridTexel tile{};
        scene::TileLayerTexel current{}, start{};
        TexelTarget t;
        t.Tile = &tile;
        t.Current = &current;
        t.Start = &start;
        t.Normal = comms::cVec3(0, 0, 1);
        t.Layer = &layer;
        t.PixelX = x;
        t.PixelY = 1;
        StdPenPixel(1, &t, 1, 1);
        return current.Depth;
    }
    comms::cMat4 saved;
    scene::OneLayerInfo layer;
};

TEST_F(MaskedPaint, AMaskedStrokePaintsOnlyWhereTheMaskAllows) {
    EXPECT_EQ(PaintedDepth(1), 0.0f);  // under the black half
    EXPECT_GT(PaintedDepth(6), 0.0f);  // under the white half
    // The voxel brushes weigh by the same mask, laid by cube projection along
    // +z: (u, v) = (-x, -y) through the placement.
    CubeMapping = true;
    const comms::cVec3 up(0, 0, 1);
    EXPECT_NEAR(voxel::PenPatternFactorWorld(comms::cVec3(-1.5f, -1.5f, 0), &up, false), 0.0f, 1e-4f);
    EXPECT_NEAR(voxel::PenPatternFactorWorld(comms::cVec3(-6.5f, -1.5f, 0), &up, false), 1.0f, 1e-4f);
    InvMask = true;
    EXPECT_NEAR(voxel::PenPatternFactorWorld(comms::cVec3(-1.5f, -1.5f, 0), &up, false), 1.0f, 1e-4f);
    // Without a mask every point paints.
    ClearCurrentMask();
    EXPECT_EQ(PenMask.Picture, nullptr);
    EXPECT_NEAR(voxel::PenPatternFactorWorld(comms::cVec3(-1.5f, -1.5f, 0), &up, false), 1.0f, 1e-4f);
}

TEST_F(MaskedPaint, APatternTransformMovesThePattern) {
    ASSERT_EQ(PaintedDepth(1), 0.0f);
    // Half a tile to the right: the texel now lies under the white half.
    MaskPattern.Move(4, 0);
    EXPECT_GT(PaintedDepth(1), 0.0f);
    // The panel's mirror button flips the tile left to right about its
    // centre: black again; twice, white again.
    ScalePenPatternTransform(1, -1, 1);
    EXPECT_EQ(PaintedDepth(1), 0.0f);
    ScalePenPatternTransform(1, -1, 1);
    EXPECT_GT(PaintedDepth(1), 0.0f);
    // The material's placement goes into a preset and back; a preset that
    // never held one (the identity) or a degenerate one keeps the placement.
    float kept[16], back[16];
    MaterialPattern.ScreenToPattern = MaskPattern.ScreenToPattern;
    GetPatternTransform(kept);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const float* refused : {identity, flat}) {
        SetPatternTransform(refused);
        GetPatternTransform(back);
        EXPECT_EQ(std::memcmp(kept, back, sizeof kept), 0);
    }
    float moved[16];
    std::memcpy(moved, kept, sizeof moved);
    moved[12] += 0.25f;
    SetPatternTransform(moved);
    GetPatternTransform(back);
    EXPECT_EQ(back[12], moved[12]);
    SetPatternMappingType(1);
    EXPECT_TRUE(CubeMapping);
    EXPECT_EQ(PatternMappingType(), 1);
}

TEST_F(MaskedPaint, ATwoSidedMaskIsZeroAtItsPicturesOwnLevel) {
    // An even grey mask: its zero level is its own grey, so a two-sided mask
    // lays no depth anywhere; one-sided it lets the grey's share through.
    Picture("textures/masks/grey.tga", 8, 8, 0xFF646464u);
    MasksLibrary().ScanFolders();
    MasksLibrary().Load(0);
    ASSERT_EQ(MaskList.Count(), 3);
    for (int i = 1; i < MaskList.Count(); ++i)
        if (Slashed(MaskList[i]->FileName.c_str()).find("grey") != std::string::npos) SelectMask(i);
    ASSERT_NE(PenMask.Picture, nullptr);
    EXPECT_GT(PaintedDepth(1), 0.0f);
    ui::opt::ExtrudeMaskBothSides = true;
    EXPECT_NEAR(PaintedDepth(1), 0.0f, 1e-5f);
}

TEST_F(MaskedPaint, ADuplicatedMaskJoinsTheLibrary) {
    auto* copy = new PatternImage;
    CurrentMask->Picture->SaveAsNumberedCopy(*copy);
    ASSERT_TRUE(AddMaskItem(copy));  // takes the picture over
    ASSERT_EQ(MaskList.Count(), 3);
    EXPECT_EQ(Slashed(MaskList[2]->FileName.c_str()), "textures/masks/half_001.tga");
    EXPECT_TRUE(fs::exists(Program("textures/masks/half_001.tga")));
    EXPECT_NE(MaskList[2]->PreviewTexture, -1);
    EXPECT_EQ(MaskList[2]->Picture, nullptr);  // loads when it becomes current
    SelectMask(2);
    ASSERT_NE(PenMask.Picture, nullptr);
    EXPECT_EQ(PaintedDepth(1), 0.0f);  // the copy masks as the original did
    auto* nameless = new PatternImage;
    EXPECT_FALSE(AddMaskItem(nameless));
    delete nameless;
}

}  // namespace
