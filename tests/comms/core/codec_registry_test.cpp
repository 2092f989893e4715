#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/camera.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/core/material.h"
#include "comms/core/model.h"
#include "temp_tree.h"

using comms::cIO;
using comms::cImage;
using comms::cStr;
using comms::NamedBuffer;

namespace {

std::vector<std::string>* gLines = nullptr;
std::vector<std::string> gStartupLines;

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        gLines = &lines;
        comms::SetLogListener([](const char* e) { gLines->push_back(e); });
    }
    ~LogCapture() {
        comms::SetLogListener(nullptr);
        gLines = nullptr;
    }
    bool Has(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Stand-ins for the media codec library's codecs. The model and animation
// stand-ins decode files whose text starts with "ok", taking the rest as data.
struct StubImage : cIO::ImageCodec {
    static inline cImage lastEncoded;
    bool Decode(NamedBuffer&, cImage&) override { return false; }
    bool Encode(const cImage& source, NamedBuffer& target) override {
        lastEncoded.Copy(source);
        target.WriteString("DDS ");
        return true;
    }
};

bool IsOk(NamedBuffer& b) { return b.Size() >= 2 && std::memcmp(b.Data(), "ok", 2) == 0; }

template <bool kEncodes>
struct StubModel : cIO::ModelCodec {
    bool CanEncode() override { return kEncodes; }
    bool Decode(NamedBuffer& source, comms::cModel& target) override {
        target.Clear();
        if (!IsOk(source)) return false;
        comms::cModelMesh mesh;
        mesh.indices.SetCount(3, 0);
        mesh.staticVertices.SetCount(1);
        target.meshes.Add(mesh);
        target.isStatic = source.Size() > 2 && source.Data()[2] == 'a' ? 0 : 1;
        if (!target.isStatic) target.meshes[0].skinnedVertices.SetCount(1);
        return true;
    }
    bool Encode(const comms::cModel&, NamedBuffer&) override { return kEncodes; }
};

template <bool kEncodes>
struct StubAnim : cIO::AnimCodec {
    bool CanEncode() override { return kEncodes; }
    bool Decode(NamedBuffer& source, comms::cAnimData& target) override {
        if (!IsOk(source)) return false;
        target.frameRate = 30;
        // One frame, one joint at (1, 0, 0).
        target.frames.SetCount(1);
        comms::JointPose pose{comms::cVec3(1, 0, 0), comms::cQuat(0, 0, 0, 1), comms::cVec3(1, 1, 1)};
        target.frames[0].Add(pose);
        target.ComputeFrameBounds();
        return true;
    }
    bool Encode(const comms::cAnimData&, NamedBuffer&) override { return kEncodes; }
};

template <bool kEncodes>
struct StubCamera : cIO::CameraCodec {
    bool CanEncode() override { return kEncodes; }
    bool Decode(NamedBuffer& source, comms::cCamera& target) override {
        if (!IsOk(source)) return false;
        target.frameRate = 25;
        target.clips.SetCount(1);
        target.clips[0].name = "take";
        return true;
    }
    bool Encode(const comms::cCamera&, NamedBuffer&) override { return kEncodes; }
};

// Fills the makers and starts the file system before any test runs, keeping
// the start-up's "Added" lines.
class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        auto& m = cIO::GetBuiltinCodecMakers();
        m.dds = [] () -> cIO::ImageCodec* { return new StubImage; };
        m.bmp = m.dds;
        m.tga = m.dds;
        m.anim = []() -> cIO::AnimCodec* { return new StubAnim<true>; };
        m.md5Anim = []() -> cIO::AnimCodec* { return new StubAnim<false>; };
        m.fbxAnim = m.md5Anim;
        m.model = []() -> cIO::ModelCodec* { return new StubModel<true>; };
        m.md5Model = []() -> cIO::ModelCodec* { return new StubModel<false>; };
        m.obj = m.model;
        m.fbxModel = m.md5Model;
        m.camera = []() -> cIO::CameraCodec* { return new StubCamera<true>; };
        m.fbxCamera = []() -> cIO::CameraCodec* { return new StubCamera<false>; };
        LogCapture capture;
        cIO::Init();
        for (const auto& l : capture.lines)
            if (l.find("Added") != std::string::npos) gStartupLines.push_back(l);
    }
};

[[maybe_unused]] auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

class Media : public testing_support::TempTree {};

int gBuffers = 0;

}  // namespace

TEST(CodecRegistry, BuiltinsInOrder) {
    const std::vector<std::string> expected = {
        "Added \"Dds\" image codec.",        "Added \"Bmp\" image codec.",
        "Added \"Pvr\" image codec.",        "Added \"Jpg\" image codec.",
        "Added \"Tga\" image codec.",        "Added \"Png\" image codec.",
        "Added \"cAnim\" animation codec.",  "Added \"Md5Anim\" animation decoder.",
        "Added \"Fbx\" animation decoder.",  "Added \"cModel\" model codec.",
        "Added \"Md5Mesh\" model decoder.",  "Added \"Obj\" model codec.",
        "Added \"Fbx\" model decoder.",      "Added \"cCamera\" camera codec.",
        "Added \"Fbx\" camera decoder.",
    };
    ASSERT_EQ(gStartupLines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Trim(gStartupLines[i]), expected[i]) << i;
    EXPECT_EQ(cIO::GetImageCodecs().count, 6);
    EXPECT_EQ(cIO::GetModelCodecs().count, 4);
}

TEST(CodecRegistry, KeysAreUniqueIgnoringCase) {
    LogCapture log;
    auto* png = new StubImage;
    EXPECT_FALSE(cIO::AddImageCodec("PNG", png));
    delete png;
    EXPECT_TRUE(log.lines.empty());
    if (!cIO::GetImageCodecs().count || comms::StrICmp(cIO::GetImageCodecs()[cIO::GetImageCodecs().count - 1].key.c_str(),
                                                 "TIF") != 0) {
        EXPECT_TRUE(cIO::AddImageCodec("TIF", new StubImage));
        EXPECT_TRUE(log.Has("Added \"TIF\" image codec."));
    }
}

TEST_F(Media, LoadersPickTheCodecAndLogRelativePaths) {
    Put("prog/Models/Head.OBJ", "ok");
    Put("prog/Models/Head", "ok");
    Put("prog/Models/Bad.obj", "no");
    LogCapture log;
    comms::cModel model;
    EXPECT_TRUE(cIO::LoadModel("Models/Head.OBJ", model));
    EXPECT_TRUE(log.Has("Loaded model file \"Models/Head.OBJ\""));
    EXPECT_EQ(model.meshes.count, 1);
    EXPECT_FALSE(cIO::LoadModel("Models/Head", model));
    EXPECT_TRUE(log.Has("Can't decode model file \"Models/Head\""));
    EXPECT_FALSE(cIO::LoadModel("Models/Bad.obj", model));
    EXPECT_TRUE(log.Has("Can't decode model file \"Models/Bad.obj\""));
    EXPECT_FALSE(cIO::LoadModel("Models/Missing.obj", model));
    EXPECT_TRUE(log.Has("Can't load model file \"Models/Missing.obj\""));
    // Outside the program folder the path is logged relative to it with "..".
    Put("elsewhere/x.obj", "ok");
    EXPECT_TRUE(cIO::LoadModel((root + "/elsewhere/x.obj").c_str(), model));
    EXPECT_TRUE(log.Has("Loaded model file \"../elsewhere/x.obj\""));

    // Images decode through the same path; a broken PNG is refused with its line.
    Put("prog/Textures/broken.png", "\x89PNG\r\n\x1a\nnot really");
    cImage img;
    EXPECT_FALSE(cIO::LoadImage("Textures/broken.png", img));
    EXPECT_TRUE(log.Has("Can't decode image file \"Textures/broken.png\""));
}

// Files name pictures anywhere on the disk (a scene's external texture): a
// name of no kind a reader takes is refused without being opened. A pipe
// under such a name would hold the load forever once opened.
TEST_F(Media, ANameOfNoReadableKindIsNeverOpened) {
    Put("prog/Textures/keep.txt", "x");
    const std::string pipe = root + "/prog/Textures/pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto load = std::async(std::launch::async, [&] {
        cImage img;
        const bool loaded = cIO::LoadImage(pipe.c_str(), img);
        return std::make_pair(loaded, std::string(cIO::GetLoadRefusal()));
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opened: a writer lets the reader go, and the test fails.
        const int w = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
        ADD_FAILURE() << "the pipe was opened as a picture";
    }
    const auto [loaded, refusal] = load.get();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(refusal, "no reader takes files of its kind");
    comms::cModel model;
    EXPECT_FALSE(cIO::LoadModel("Textures/missing.txt", model));
    EXPECT_STREQ(cIO::GetLoadRefusal(), "no reader takes files of its kind");
}

TEST_F(Media, BspHeaderAndVersion) {
    struct Bsp {
        int decoded = 0, cleared = 0;
    } bsp;
    hooks::Table saved = hooks::Get();
    hooks::Get().decodeBsp = [](void* b, void*) {
        static_cast<Bsp*>(b)->decoded++;
        return true;
    };
    hooks::Get().clearBsp = [](void* b) { static_cast<Bsp*>(b)->cleared++; };
    Put("prog/Levels/Start.cBsp", std::string("cb\0tree", 7));
    Put("prog/Levels/New.cBsp", std::string("cb\1tree", 7));
    LogCapture log;
    auto* record = reinterpret_cast<comms::cBsp*>(&bsp);
    EXPECT_TRUE(cIO::LoadBsp("Levels/Start", *record));
    EXPECT_TRUE(log.Has("Loaded BSP file \"Levels/Start.cBsp\""));
    EXPECT_FALSE(cIO::LoadBsp("Levels/New", *record));
    EXPECT_TRUE(log.Has("Can't decode BSP file \"Levels/New.cBsp\""));
    EXPECT_EQ(bsp.decoded, 1);
    EXPECT_EQ(bsp.cleared, 1);
    EXPECT_FALSE(cIO::LoadBsp("Levels/None", *record));
    EXPECT_TRUE(log.Has("Can't load file"));
    EXPECT_TRUE(log.Has("Can't load BSP file \"Levels/None.cBsp\""));
    hooks::Get() = saved;
}

TEST_F(Media, SaveImageByExtension) {
    cImage img;
    img.Create(cImage::Rgb8, 2, 2, 1, 1);
    std::memset(img.data, 100, 12);
    LogCapture log;
    EXPECT_FALSE(cIO::SaveImage("shot.jpeg", img));
    EXPECT_FALSE(cIO::SaveImage("shot", img));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(cIO::SaveImage("shot.jpg", img));
    EXPECT_TRUE(Has("user/shot.jpg"));  // relative saves land in the write folder
    cImage rgba;
    rgba.Create(cImage::Rgba8, 2, 2, 1, 1);
    EXPECT_FALSE(cIO::SaveImage("alpha.jpg", rgba));
    EXPECT_TRUE(log.Has("Can't encode image \"alpha.jpg\""));
}

TEST_F(Media, ReloadSummaries) {
    auto& anims = cIO::GetAnimResources();
    auto& models = cIO::GetModelResources();
    {
        LogCapture log;
        cIO::ReloadAnims();
        cIO::ReloadCameras();
        cIO::ReloadModels();
        const std::string sep(60, '-');
        ASSERT_EQ(log.lines.size(), 6u);
        EXPECT_EQ(Trim(log.lines[0]), sep);
        EXPECT_EQ(Trim(log.lines[1]), sep + "\r\nReloaded 0 Anims.");
        EXPECT_EQ(Trim(log.lines[3]), sep + "\r\nReloaded 0 Cameras.");
        EXPECT_EQ(Trim(log.lines[5]),
                  sep + "\r\nReloaded 0 Static Models, 0 Anim Models, 0 Static Proxies, 0 Anim Proxies.");
    }
    Put("prog/a.cAnim", "ok");
    anims.SetCount(3);
    anims[0].file = "a.cAnim";
    anims[1].file = "a.cAnim";
    anims[1].rateOverride = 24;
    anims[2].file = "missing.cAnim";
    // An entry's transform moves the reloaded poses and their boxes.
    anims[0].transform = comms::cMat4::Translation(comms::cVec3(0, 5, 0));
    Put("prog/s.obj", "ok");
    Put("prog/k.obj", "oka");
    models.SetCount(4);
    models[0].file = "s.obj";
    models[1].file = "k.obj";
    models[2].file = "k.obj";
    models[2].proxy = 1;
    models[3].file = "missing.obj";

    hooks::Table saved = hooks::Get();
    gBuffers = 0;
    hooks::Get().createVertexBuffer = [](const void*, int) { return ++gBuffers; };
    hooks::Get().createIndexBuffer = [](const void*, int, int) { return ++gBuffers; };
    hooks::Get().deleteVertexBuffer = [](int) { --gBuffers; };
    hooks::Get().deleteIndexBuffer = [](int) { --gBuffers; };
    {
        LogCapture log;
        cIO::ReloadAnims();
        cIO::ReloadModels();
        EXPECT_TRUE(log.Has("Reloaded 2 Anims."));
        EXPECT_TRUE(log.Has("Reloaded 1 Static Models, 1 Anim Models, 0 Static Proxies, 1 Anim Proxies."));
    }
    ASSERT_NE(anims[0].record, nullptr);
    EXPECT_EQ(anims[0].record->frameRate, 30);
    EXPECT_EQ(anims[1].record->frameRate, 24);
    EXPECT_EQ(anims[1].loadedRate, 30);
    EXPECT_EQ(anims[2].record, nullptr);
    ASSERT_EQ(anims[0].record->frames.count, 1);
    EXPECT_EQ(anims[0].record->frames[0][0].position.y, 5.0f);
    EXPECT_EQ(anims[0].record->frameBounds[0].min.y, 5.0f);
    EXPECT_EQ(anims[1].record->frames[0][0].position.y, 0.0f);  // identity: unchanged

    // A camera entry gets its record on the first good load, refilled in place after.
    Put("prog/c.cCamera", "ok");
    auto& cameras = cIO::GetCameraResources();
    cameras.SetCount(2);
    cameras[0].file = "c.cCamera";
    cameras[1].file = "missing.cCamera";
    EXPECT_TRUE(cIO::ReloadCamera(0));
    EXPECT_FALSE(cIO::ReloadCamera(1));
    ASSERT_NE(cameras[0].record, nullptr);
    comms::cCamera* camera = cameras[0].record;
    EXPECT_EQ(camera->frameRate, 25);
    ASSERT_EQ(camera->clips.count, 1);
    EXPECT_STREQ(camera->clips[0].name.c_str(), "take");
    EXPECT_TRUE(cIO::ReloadCamera(0));
    EXPECT_EQ(cameras[0].record, camera);
    EXPECT_EQ(cameras[1].record, nullptr);
    delete camera;
    cameras.Free();
    EXPECT_EQ(models[3].record, nullptr);
    EXPECT_EQ(gBuffers, 4);  // two models with buffers; the proxy has none
    comms::cModel* kept = models[0].record;
    EXPECT_TRUE(cIO::ReloadModel(0));  // reloaded in place, old buffers released
    EXPECT_EQ(models[0].record, kept);
    EXPECT_EQ(gBuffers, 4);
    EXPECT_FALSE(cIO::ReloadModel(9));

    for (auto& a : anims) delete a.record;
    for (auto& m : models) delete m.record;
    anims.Free();
    models.Free();
    hooks::Get() = saved;
}

namespace {

struct DialogRequest {
    bool open;
    std::string folder, fileName;
};

struct DialogScript {
    std::vector<std::string> answers;  // one full path per dialog, "" cancels
    std::vector<DialogRequest> seen;
};
DialogScript* gScript = nullptr;

bool Answer(int, bool open, const char* folder, const char* fileName, char* out, int outSize) {
    gScript->seen.push_back({open, folder, fileName});
    if (gScript->answers.empty()) return false;
    const std::string path = gScript->answers.front();
    gScript->answers.erase(gScript->answers.begin());
    if (path.empty()) return false;
    std::snprintf(out, size_t(outSize), "%s", cIO::FullPath(path.c_str()).c_str());
    return true;
}

class Import : public testing_support::TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        gScript = &script;
        saved = hooks::Get();
        hooks::Get().mediaFileDialog = Answer;
        hooks::Get().reloadTexturesNamed = [](const char* name) { reloaded = name; };
        Put("user/Textures/Particles/.keep", "");
        reloaded.clear();
    }
    void TearDown() override {
        hooks::Get() = saved;
        gScript = nullptr;
        TempTree::TearDown();
    }
    void PutPng(const std::string& rel, int format) {
        cImage img;
        img.Create(format, 8, 8, 1, 1);
        std::memset(img.data, 150, size_t(img.GetLevelsSize(0, 1)));
        NamedBuffer b;
        ASSERT_TRUE(cIO::GetImageCodecs()[5].codec->Encode(img, b));
        Put(rel, std::string(b.Data(), size_t(b.Size())));
    }
    DialogScript script;
    hooks::Table saved;
    static inline std::string reloaded;
};

}  // namespace

TEST_F(Import, ColourTextureModeZero) {
    PutPng("prog/Pics/wall.png", cImage::Rgba8);
    cStr target;
    comms::TextureImportRequest request;
    request.colorTarget = &target;
    script.answers = {root + "/prog/Pics/wall.png", root + "/prog/Textures/wall.png"};
    comms::ImportTexture(request);
    ASSERT_EQ(request.written, 1);
    EXPECT_STREQ(target.c_str(), "Textures\\wall.dds");
    EXPECT_EQ(StubImage::lastEncoded.format, cImage::Dxt5);
    EXPECT_EQ(StubImage::lastEncoded.mipCount, 4);
    EXPECT_TRUE(Has("user/Textures/wall.dds"));
    EXPECT_EQ(reloaded, E("prog/Textures/wall.dds"));
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_EQ(script.seen[1].fileName, "wall.dds");  // suggested from the picture's name

    // Without keepAlpha the texture has no alpha.
    request.keepAlpha = 0;
    request.generateMips = 0;
    script.answers = {root + "/prog/Pics/wall.png", root + "/prog/Textures/wall2"};
    comms::ImportTexture(request);
    EXPECT_EQ(StubImage::lastEncoded.format, cImage::Dxt1);
    EXPECT_EQ(StubImage::lastEncoded.mipCount, 1);
    EXPECT_STREQ(target.c_str(), "Textures\\wall2.dds");
}

TEST_F(Import, ParticleModeFiveAndCancelling) {
    PutPng("prog/Pics/spark.png", cImage::Rgba8);
    cStr untouched("keep");
    comms::TextureImportRequest request;
    request.mode = 5;
    request.colorTarget = &untouched;
    script.answers = {root + "/prog/Pics/spark.png", root + "/prog/Textures/Particles/spark.dds"};
    comms::ImportTexture(request);
    ASSERT_EQ(request.written, 1);
    EXPECT_STREQ(untouched.c_str(), "keep");
    EXPECT_EQ(StubImage::lastEncoded.format, cImage::Dxt1);
    EXPECT_EQ(StubImage::lastEncoded.mipCount, 1);
    EXPECT_EQ(script.seen[1].fileName, "spark.dds");

    // Cancelling the open dialog leaves the remembered file and folder alone.
    cIO::SetLastImageFile("C:\\Before\\x.png");
    cIO::SetLastImageFolder("C:\\Before\\");
    script.answers = {""};
    comms::TextureImportRequest cancelled;
    comms::ImportTexture(cancelled);
    EXPECT_EQ(cancelled.written, 0);
    EXPECT_STREQ(cIO::GetLastImageFile().c_str(), "C:\\Before\\x.png");
    EXPECT_STREQ(cIO::GetLastImageFolder().c_str(), "C:\\Before\\");
}

TEST_F(Import, NormalMapModesTwoAndThree) {
    // A flat height picture gives the flat normal (127, 127, 255).
    PutPng("prog/Pics/height.png", cImage::R8);
    cStr normal;
    comms::TextureImportRequest request;
    request.mode = 2;
    request.keepHeightAlpha = 0;
    request.normalTarget = &normal;
    script.answers = {root + "/prog/Pics/height.png", root + "/prog/Textures/n.dds"};
    comms::ImportTexture(request);
    ASSERT_EQ(request.written, 1);
    EXPECT_STREQ(normal.c_str(), "Textures\\n.dds");
    EXPECT_EQ(StubImage::lastEncoded.format, cImage::Dxt1);
    StubImage::lastEncoded.Decompress();
    EXPECT_EQ(StubImage::lastEncoded.data[2], 255 & 0xF8);

    // Mode 3 with a base normal map of another size: the generated map is saved
    // without blending.
    cImage base;
    base.Create(cImage::Rgb8, 4, 4, 1, 1);
    std::memset(base.data, 255, 48);  // would tilt every normal if it were blended
    NamedBuffer b;
    ASSERT_TRUE(cIO::GetImageCodecs()[5].codec->Encode(base, b));
    Put("prog/Pics/base.png", std::string(b.Data(), size_t(b.Size())));
    request.mode = 3;
    script.answers = {root + "/prog/Pics/base.png", root + "/prog/Pics/height.png", root + "/prog/Textures/d.dds"};
    comms::ImportTexture(request);
    ASSERT_EQ(request.written, 1);
    StubImage::lastEncoded.Decompress();
    EXPECT_EQ(StubImage::lastEncoded.data[2], 255 & 0xF8);
    EXPECT_LT(StubImage::lastEncoded.data[0], 140);

    // Same size: the blend tilts the flat normal towards the base's (1, 1, 1).
    base.Create(cImage::Rgb8, 8, 8, 1, 1);
    std::memset(base.data, 255, 192);
    NamedBuffer b8;
    ASSERT_TRUE(cIO::GetImageCodecs()[5].codec->Encode(base, b8));
    Put("prog/Pics/base8.png", std::string(b8.Data(), size_t(b8.Size())));
    script.answers = {root + "/prog/Pics/base8.png", root + "/prog/Pics/height.png", root + "/prog/Textures/e.dds"};
    comms::ImportTexture(request);
    ASSERT_EQ(request.written, 1);
    StubImage::lastEncoded.Decompress();
    EXPECT_GT(StubImage::lastEncoded.data[0], 160);
}
