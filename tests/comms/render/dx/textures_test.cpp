// Textures, patches, render textures, targets, samplers and states.

#include "comms/render/vertexformat.h"
#include "dx_fixture.h"

using namespace comms;
using namespace dx_testing;

namespace {

// static_cast checks nothing at run time, so this may be used only on the record of a plain 2D
// texture that currently holds its device object, not on a cube or a volume.
d3d9::Texture* Tex2D(const cTextureRecord* r) { return static_cast<d3d9::Texture*>(static_cast<d3d9::BaseTexture*>(r->device)); }

using Textures = DXFixture;

// Freed handles are handed out last freed first: after deleting 3 and then 5, new textures get 5,
// then 3, and only then the new number 6.
TEST_F(Textures, HandlesAreReusedAndInvalidOnesAnswerDefaults) {
    cImage img = MakeImage(cImage::Rgba8, 2, 2);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(renderer->CreateTextureFromImage(&img), i);
    renderer->DeleteTexture(3);
    renderer->DeleteTexture(5);
    EXPECT_EQ(renderer->GetTextureWidth(5), 0);  // free: its reset record
    EXPECT_EQ(renderer->CreateTextureFromImage(&img), 5);
    EXPECT_EQ(renderer->CreateTextureFromImage(&img), 3);
    EXPECT_EQ(renderer->CreateTextureFromImage(&img), 6);
    // Seven records exist by now, 0 to 6, so 7 is the first number past the end. Such a handle
    // answers a width of -1, unlike a freed one within the range, which answers 0.
    for (int h : {-1, 7, 100}) {
        EXPECT_EQ(renderer->GetTextureWidth(h), -1);
        EXPECT_EQ(renderer->GetTextureHeight(h), -1);
        EXPECT_EQ(renderer->GetTextureDepth(h), -1);
        EXPECT_EQ(renderer->GetTextureFormat(h), 0);
        EXPECT_EQ(renderer->GetTextureLevels(h), 1);
        EXPECT_FALSE(renderer->IsRenderTexture(h));
        EXPECT_EQ(renderer->GetTextureRecord(h), nullptr);
    }
}

// Image bytes are in RGBA order while the device texel is stored as BGRA, so red and blue trade
// places on upload.
TEST_F(Textures, Rgba8UploadSwapsRedAndBlueIntoPaddedRows) {
    // Makes the device's rows longer than the image's. A copy of the whole block at once would put
    // the second row in the wrong place and fail.
    d3d9::Control().pitchPadding = 20;
    cImage img = MakeImage(cImage::Rgba8, 3, 2);
    const int t = renderer->CreateTextureFromImage(&img);
    ASSERT_GE(t, 0);
    d3d9::Surface* level = Tex2D(renderer->GetTextureRecord(t))->Level(0);
    ASSERT_EQ(level->Pitch(), 3 * 4 + 20);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* src = img.data + (y * 3 + x) * 4;
            // Source rows are tightly packed and device rows are a pitch apart. For x = 1, y = 1
            // the source offset is (3 + 1) * 4 = 16 and the device offset is 32 + 4 = 36.
            const uint8_t* dst = level->Bits() + y * level->Pitch() + x * 4;
            EXPECT_EQ(dst[0], src[2]);
            EXPECT_EQ(dst[1], src[1]);
            EXPECT_EQ(dst[2], src[0]);
            EXPECT_EQ(dst[3], src[3]);
        }
    EXPECT_EQ(level->Bits()[12], 0);  // the padding is left alone
}

// Three-byte texels are widened before the upload, so the record reports Rgba8 while the device
// format, X8R8G8B8, has no alpha to read.
TEST_F(Textures, Rgb8UploadsAsFourByteTexels) {
    cImage img = MakeImage(cImage::Rgb8, 4, 4);
    const int t = renderer->CreateTextureFromImage(&img);
    const cTextureRecord* r = renderer->GetTextureRecord(t);
    EXPECT_EQ(r->format, cImage::Rgba8);
    EXPECT_EQ(Tex2D(r)->GetFormat(), d3d9::FMT_X8R8G8B8);
    const uint8_t* dst = Tex2D(r)->Level(0)->Bits();
    EXPECT_EQ(dst[0], img.data[2]);
    EXPECT_EQ(dst[2], img.data[0]);
    EXPECT_EQ(img.format, cImage::Rgb8);  // the caller's image is untouched
}

TEST_F(Textures, CubeVolumeAndMipUploads) {
    // A depth of 0 makes this image a cube map; the last argument is the number of mip levels.
    cImage cube = MakeImage(cImage::Rgba8, 4, 4, 0, 3);
    const int c = renderer->CreateTextureFromImage(&cube);
    ASSERT_GE(c, 0);
    EXPECT_TRUE(renderer->GetTextureRecord(c)->cube);
    EXPECT_EQ(renderer->GetTextureLevels(c), 3);
    // Each level of each face is locked by itself: 6 faces * 3 levels = 18.
    EXPECT_EQ(d3d9::CountLogged("LockCubeRect"), 18);
    EXPECT_TRUE(d3d9::Logged("CreateCubeTexture 4 3"));

    cImage vol = MakeImage(cImage::R8, 4, 4, 4, 1);
    const int v = renderer->CreateTextureFromImage(&vol);
    ASSERT_GE(v, 0);
    EXPECT_EQ(renderer->GetTextureDepth(v), 4);
    // A volume is locked as one box per level, so its single level of four slices takes one lock.
    EXPECT_EQ(d3d9::CountLogged("LockBox"), 1);

    d3d9::Control().pitchPadding = 4;
    cImage dxt = MakeImage(cImage::Dxt1, 8, 8, 1, 1);
    const int d = renderer->CreateTextureFromImage(&dxt);
    ASSERT_GE(d, 0);
    d3d9::Surface* level = Tex2D(renderer->GetTextureRecord(d))->Level(0);
    // Dxt1 stores 4 x 4 texels in 8 bytes, so an 8 x 8 image has two block rows of 16 bytes. The
    // second starts at byte 16 of the image but one padded pitch into the device level.
    EXPECT_EQ(0, std::memcmp(level->Bits() + level->Pitch(), dxt.data + 16, 16));  // second block row
}

TEST_F(Textures, FormatsWithoutDeviceFormatAreRefused) {
    for (int f : {7, 11, 15, 17}) {
        cImage img = MakeImage(f, 2, 2);
        EXPECT_EQ(renderer->CreateTextureFromImage(&img), -1) << f;
    }
    EXPECT_EQ(renderer->CreateTextureFromImage(nullptr), -1);
    // Depth 0 asks for a cube, whose faces have to be square; 4 x 8 is therefore refused.
    cImage tallCube = MakeImage(cImage::Rgba8, 4, 8, 0, 1);
    EXPECT_EQ(renderer->CreateTextureFromImage(&tallCube), -1);
    // Refused images take up no record, so a failed upload does not use up a handle.
    EXPECT_EQ(G().textures.records.count, 0);
}

// Each side goes to the nearer power of two, not always up: 100 lies closer to 128 than to 64,
// while 80 lies closer to 64 than to 128.
TEST_F(Textures, Pow2UploadResizes) {
    cRender::SetPow2Upload(true);
    struct Case {
        int w, h, ew, eh;
    } cases[] = {{100, 60, 128, 64}, {80, 40, 64, 32}};
    for (const Case& c : cases) {
        cImage img = MakeImage(cImage::Rgba8, c.w, c.h);
        const int t = renderer->CreateTextureFromImage(&img);
        EXPECT_EQ(renderer->GetTextureWidth(t), c.ew);
        EXPECT_EQ(renderer->GetTextureHeight(t), c.eh);
        // The resize works on a copy, so the caller's image keeps its size.
        EXPECT_EQ(img.width, c.w);
    }
    // The switch is global and would carry over into other tests. The upload after it also shows
    // that sizes are left alone again.
    cRender::SetPow2Upload(false);
    cImage img = MakeImage(cImage::Rgba8, 100, 60);
    EXPECT_EQ(renderer->GetTextureWidth(renderer->CreateTextureFromImage(&img)), 100);
}

TEST_F(Textures, FilesFoundByPathReloadKeepsSamplerUnloadedReloadOnBind) {
    files.push_back({"brick.png", MakeImage(cImage::Rgba8, 4, 4)});
    const int a = renderer->GetTexture("textures/brick.png");
    ASSERT_GE(a, 0);
    // The path comparison ignores case and treats both kinds of slash alike.
    EXPECT_EQ(renderer->GetTexture("TEXTURES\\BRICK.PNG"), a);
    // LoadTexture makes a second texture even when the path is already loaded, which is why the
    // counts logged below are 2.
    EXPECT_NE(renderer->LoadTexture("textures/brick.png"), a);
    EXPECT_EQ(renderer->GetTexture("missing.png"), -1);
    EXPECT_EQ(renderer->GetTexture(""), -1);

    const int s = renderer->CreateSamplerState(FilterTrilinear, WrapClamp, WrapClamp, WrapClamp);
    renderer->SetTextureSampler(a, s);
    // The stored file changes size, so a width of 8 after the reload proves that the image was
    // read again.
    files[0].image = MakeImage(cImage::Rgba8, 8, 8);
    ASSERT_TRUE(renderer->ReloadTexture(a));
    EXPECT_EQ(renderer->GetTextureWidth(a), 8);
    EXPECT_EQ(renderer->GetTextureRecord(a)->samplerState, s);

    // Renaming the entry makes the load fail. It is named back below so that the later load on
    // binding can succeed.
    files[0].name = "gone.png";
    EXPECT_FALSE(renderer->ReloadTexture(a));  // the old texture stays
    EXPECT_NE(renderer->GetTextureRecord(a)->device, nullptr);
    files[0].name = "brick.png";

    // The shader's sampler 0 sits on device stage 2, so the checks below look at stage 2 although
    // the texture is set at index 0.
    renderer->SetShader(AddShader(2));
    renderer->UnloadTextures();
    EXPECT_TRUE(LogHas("Unloaded 2 Textures."));
    // Unloading drops only the device object; the record stays with its path and sampler state,
    // which is what lets the same handle load again.
    EXPECT_EQ(renderer->GetTextureRecord(a)->device, nullptr);
    const int loads = g_loads;
    renderer->SetTexture(0, a);
    // Binding an unloaded texture loads its file once, on demand.
    EXPECT_EQ(g_loads, loads + 1);
    ASSERT_NE(renderer->GetTextureRecord(a)->device, nullptr);
    EXPECT_EQ(Device()->BoundTexture(2), renderer->GetTextureRecord(a)->device);
    EXPECT_EQ(renderer->GetTextureRecord(a)->samplerState, s);
    EXPECT_EQ(Device()->GetSamplerStateValue(2, d3d9::SAMP_ADDRESSU), uint32_t(d3d9::TADDRESS_CLAMP));

    renderer->ReloadTextures();
    EXPECT_TRUE(LogHas("Reloaded 2 textures."));

    // Deletion has to clear both the device's stage and the renderer's own note of what is bound;
    // a stale note could make a later bind look unnecessary.
    renderer->DeleteTexture(a);  // bound to stage 2
    EXPECT_EQ(Device()->BoundTexture(2), nullptr);
    EXPECT_EQ(G().bound[2], nullptr);
}

// A sampler state is derived from one filter number, but the values sent to the device also depend
// on the texture: one with a single level cannot use mip filtering.
TEST_F(Textures, SamplerDerivationAndOneLevelFallback) {
    struct Case {
        int filter;
        uint32_t minMag, mip;
        bool aniso, mips;
    } cases[] = {
        {0, d3d9::TEXF_POINT, d3d9::TEXF_NONE, false, false},
        {1, d3d9::TEXF_LINEAR, d3d9::TEXF_NONE, false, false},
        {2, d3d9::TEXF_LINEAR, d3d9::TEXF_POINT, false, true},
        {3, d3d9::TEXF_LINEAR, d3d9::TEXF_LINEAR, false, true},
        {4, d3d9::TEXF_ANISOTROPIC, d3d9::TEXF_POINT, true, true},
        {5, d3d9::TEXF_ANISOTROPIC, d3d9::TEXF_LINEAR, true, true},
    };
    // Places sampler 0 on device stage 1, which is the stage read throughout this test.
    renderer->SetShader(AddShader(1));
    // The two textures differ in their level count, three against one, so the same sampler can be
    // checked with and without mips.
    cImage mipped = MakeImage(cImage::Rgba8, 4, 4, 1, 3), single = MakeImage(cImage::Rgba8, 4, 4);
    const int tm = renderer->CreateTextureFromImage(&mipped), ts = renderer->CreateTextureFromImage(&single);
    for (const Case& c : cases) {
        const int s = renderer->CreateSamplerState(c.filter, WrapRepeat, WrapMirror, WrapClamp);
        // Equal arguments return the existing state, so the six rows leave six samplers although
        // twelve were requested.
        EXPECT_EQ(renderer->CreateSamplerState(c.filter, WrapRepeat, WrapMirror, WrapClamp), s);
        const dx::SamplerRecord& r = G().samplers[s];
        EXPECT_EQ(r.minFilter, c.minMag) << c.filter;
        EXPECT_EQ(r.mipFilter, c.mip) << c.filter;
        EXPECT_EQ(r.anisotropic, c.aniso);
        EXPECT_EQ(r.mipmapped, c.mips);
        EXPECT_EQ(r.addressV, uint32_t(d3d9::TADDRESS_MIRROR));
        cRender::SetTextureWithSampler(0, tm, s);
        EXPECT_EQ(Device()->GetSamplerStateValue(1, d3d9::SAMP_MIPFILTER), c.mip);
        // Anisotropy is raised to 16 only for the anisotropic filters and goes back to 1 for the
        // others, so no value lingers from an earlier row.
        EXPECT_EQ(Device()->GetSamplerStateValue(1, d3d9::SAMP_MAXANISOTROPY), c.aniso ? 16u : 1u);
        cRender::SetTextureWithSampler(0, ts, s);
        // A mipmapping filter on a one-level texture falls back to plain linear: filter 4 is sent
        // as LINEAR with no mip filter and anisotropy 1. Filters 0 and 1 use no mips, so their own
        // choice stands.
        EXPECT_EQ(Device()->GetSamplerStateValue(1, d3d9::SAMP_MINFILTER),
                  c.mips ? uint32_t(d3d9::TEXF_LINEAR) : c.minMag);
        EXPECT_EQ(Device()->GetSamplerStateValue(1, d3d9::SAMP_MIPFILTER), uint32_t(d3d9::TEXF_NONE));
        EXPECT_EQ(Device()->GetSamplerStateValue(1, d3d9::SAMP_MAXANISOTROPY), 1u);
    }
    EXPECT_EQ(G().samplers.count, 6);
    // No sampler state, no shader or a bad sampler index: nothing is bound.
    cImage other = MakeImage(cImage::Rgba8, 2, 2);
    const int plain = renderer->CreateTextureFromImage(&other);
    renderer->SetTexture(0, plain);
    renderer->SetTexture(5, ts);
    // The loop's last bind left ts on stage 1, so finding it still there shows that the ignored
    // calls changed nothing.
    EXPECT_EQ(Device()->BoundTexture(1), renderer->GetTextureRecord(ts)->device);
    renderer->SetShader(-1);
    renderer->SetTexture(0, tm);
    EXPECT_EQ(Device()->BoundTexture(1), renderer->GetTextureRecord(ts)->device);
}

TEST_F(Textures, BlendAndDepthStatesAreFoundOrCreated) {
    const int opaque = renderer->CreateBlendState(BlendOne, BlendZero, BlendAdd, 15);
    // One times the source plus zero times the target is just the source, so blending can be
    // switched off.
    EXPECT_FALSE(G().blends[opaque].enabled);
    const int alpha = renderer->CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15);
    EXPECT_EQ(renderer->CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15), alpha);
    EXPECT_TRUE(G().blends[alpha].enabled);
    EXPECT_TRUE(G().blends[renderer->CreateBlendState(BlendOne, BlendOne, BlendAdd, 15)].enabled);
    // Only the One and Zero pair counts as opaque. Zero with Zero also ignores the target, but it
    // does not yield the source and must stay enabled.
    EXPECT_TRUE(G().blends[renderer->CreateBlendState(BlendZero, BlendZero, BlendAdd, 15)].enabled);
    const int d = renderer->CreateDepthState(true, false, CmpLess);
    EXPECT_EQ(renderer->CreateDepthState(true, false, CmpLess), d);
    // The second flag is part of the comparison, so changing it alone creates a new state.
    EXPECT_NE(renderer->CreateDepthState(true, true, CmpLess), d);
}

// Each patch is checked against the texture's edges, the size of its rectangle and the texture's
// format, and one that does not fit is left out entirely, not clipped.
TEST_F(Textures, UpdateTextureWritesOnlyFittingPatches) {
    d3d9::Control().pitchPadding = 8;
    cImage base = MakeImage(cImage::Rgba8, 8, 8);
    // With a base of zeros, any stray byte from a rejected patch shows up in the scan below.
    std::memset(base.data, 0, size_t(base.GetLevelsSize(0, 1)));
    const int t = renderer->CreateTextureFromImage(&base);
    cImage patch = MakeImage(cImage::Rgba8, 2, 3), wrongSize = MakeImage(cImage::Rgba8, 3, 3),
           wrongFormat = MakeImage(cImage::R8, 2, 3);
    cList<cImage*> images;
    cList<cBounds2> rects;
    // The two lists are parallel: image i goes to rectangle i, so both have to grow together.
    auto add = [&](cImage* img, cBounds2 r) { images.Add(img), rects.Add(r); };
    // The far edges are exclusive: x runs from 5 to 6 and y from 4 to 6, which is the patch's 2 x
    // 3 texels.
    add(&patch, cBounds2(5, 4, 7, 7));        // written
    add(&patch, cBounds2(7, 4, 9, 7));        // past the right edge
    add(&patch, cBounds2(-1, 0, 1, 3));       // before the left edge
    add(&patch, cBounds2(0, 6, 2, 9));        // past the bottom
    add(&wrongSize, cBounds2(0, 0, 2, 3));    // image of another size
    add(&wrongFormat, cBounds2(0, 0, 2, 3));  // another format
    renderer->UpdateTexture(t, images, rects);
    d3d9::Texture* tex = Tex2D(renderer->GetTextureRecord(t));
    d3d9::Surface* level = tex->Level(0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* dst = level->Bits() + y * level->Pitch() + x * 4;
            if (x >= 5 && x < 7 && y >= 4 && y < 7) {
                // Patch texels are counted from the rectangle's corner, so level texel (6, 5)
                // comes from patch texel (1, 1), at byte (2 + 1) * 4 = 12.
                const uint8_t* src = patch.data + ((y - 4) * 2 + (x - 5)) * 4;
                EXPECT_EQ(dst[0], src[2]);
                EXPECT_EQ(dst[2], src[0]);
                EXPECT_EQ(dst[3], src[3]);
            } else {
                EXPECT_EQ(dst[0] | dst[1] | dst[2] | dst[3], 0) << x << "," << y;
            }
        }
    // Only the written patch is reported as dirty, with the same exclusive edges as its rectangle.
    ASSERT_EQ(tex->DirtyRects().size(), 1u);
    EXPECT_EQ(tex->DirtyRects()[0].left, 5);
    EXPECT_EQ(tex->DirtyRects()[0].bottom, 7);

    cImage dxt = MakeImage(cImage::Dxt1, 8, 8);
    const int d = renderer->CreateTextureFromImage(&dxt);
    // Counted after the Dxt1 texture is created, since creating it takes locks too.
    const int locks = d3d9::CountLogged("LockRect");
    // Neither a compressed texture nor an invalid handle may get as far as locking a level.
    renderer->UpdateTexture(d, images, rects);
    renderer->UpdateTexture(99, images, rects);
    EXPECT_EQ(d3d9::CountLogged("LockRect"), locks);
}

using RenderTargets = DXFixture;

// A render texture needs an uncompressed format and a positive size, and a depth buffer can be
// made only for an existing render texture.
TEST_F(RenderTargets, CreationRules) {
    EXPECT_EQ(renderer->CreateTexture(64, 64, cImage::Dxt1, false, 1), -1);
    EXPECT_EQ(renderer->CreateTexture(64, 64, 7, false, 1), -1);
    EXPECT_EQ(renderer->CreateTexture(0, 64, cImage::Rgba8, false, 1), -1);
    EXPECT_EQ(renderer->CreateTexture(64, -2, cImage::Rgba8, false, 1), -1);
    const int rt = renderer->CreateTexture(64, 32, cImage::Rgba8, false, 3);
    ASSERT_GE(rt, 0);
    const cTextureRecord* r = renderer->GetTextureRecord(rt);
    EXPECT_TRUE(r->renderTexture);
    EXPECT_EQ(r->depth, 1);
    EXPECT_EQ(r->reservedCount, 3);
    const int db = renderer->CreateDepthBuffer(rt, cImage::Depth24Stencil8);
    ASSERT_GE(db, 0);
    // The depth buffer takes its size and its count of 3 from the render texture, so the two fit
    // together when bound.
    EXPECT_EQ(renderer->GetTextureWidth(db), 64);
    EXPECT_EQ(renderer->GetTextureRecord(db)->reservedCount, 3);
    // A depth buffer has a record of its own but does not count as a render texture, which also
    // keeps it from being read back.
    EXPECT_FALSE(renderer->IsRenderTexture(db));
    EXPECT_EQ(renderer->CreateDepthBuffer(rt, cImage::Rgba8), -1);
    cImage img = MakeImage(cImage::Rgba8, 4, 4);
    // An uploaded image is a valid texture but no render target, so it cannot get a depth buffer.
    EXPECT_EQ(renderer->CreateDepthBuffer(renderer->CreateTextureFromImage(&img), cImage::Depth16), -1);
    EXPECT_EQ(cRender::GetTextureDepth(cRender::CreateDepthBuffer(rt)), 0);
}

// The calls build on each other's device state, so their order matters: a refused call is checked
// by finding the previous binding still in place.
TEST_F(RenderTargets, SetRenderTargetsTable) {
    const int a = renderer->CreateTexture(32, 32, cImage::Rgba8, false, 1);
    const int b = renderer->CreateTexture(32, 32, cImage::Rgba8, false, 1);
    const int cube = renderer->CreateTexture(32, 32, cImage::Rgba8, true, 1);
    const int depth = renderer->CreateDepthBuffer(a, cImage::Depth24Stencil8);
    auto surface = [&](int t, int i = 0) {
        // A cube has one surface per face, hence the index; for the other textures surface 0 is
        // used.
        return static_cast<d3d9::Surface*>(renderer->GetTextureRecord(t)->surfaces[i]);
    };
    const int ab[2] = {a, b};
    renderer->SetRenderTargets(ab, 2, depth, nullptr);
    EXPECT_EQ(Device()->BoundRenderTarget(0), surface(a));
    EXPECT_EQ(Device()->BoundRenderTarget(1), surface(b));
    EXPECT_EQ(Device()->BoundDepth(), surface(depth));

    const int faces[1] = {6};
    renderer->SetRenderTargets(&cube, 1, -1, nullptr);  // a cube needs faces
    renderer->SetRenderTargets(&cube, 1, -1, faces);    // and faces 0..5
    const int bad[2] = {a, 42};
    renderer->SetRenderTargets(bad, 2, -1, nullptr);    // an invalid target stops at once
    // The refused calls passed one target or a depth of -1. Had one gone through, slot 1 or the
    // depth would have changed, so these two checks cover all three calls.
    EXPECT_EQ(Device()->BoundRenderTarget(1), surface(b));
    EXPECT_EQ(Device()->BoundDepth(), surface(depth));

    const int face3[1] = {3};
    renderer->SetRenderTargets(&cube, 1, 77, face3);  // an invalid depth keeps the depth
    EXPECT_EQ(Device()->BoundRenderTarget(0), surface(cube, 3));
    // A shorter list clears the slots beyond it, so b does not stay bound behind the cube face.
    EXPECT_EQ(Device()->BoundRenderTarget(1), nullptr);
    EXPECT_EQ(Device()->BoundDepth(), surface(depth));
    // A depth of -1 means none and unbinds it, unlike the invalid 77 above.
    renderer->SetRenderTargets(&a, 1, -1, nullptr);
    EXPECT_EQ(Device()->BoundDepth(), nullptr);

    // Without targets the device returns to its own back buffer and depth surface, and the depth
    // passed along is not used.
    renderer->SetRenderTargets(nullptr, 0, depth, nullptr);
    EXPECT_EQ(Device()->BoundRenderTarget(0), Device()->BackBuffer());
    EXPECT_EQ(Device()->BoundDepth(), Device()->AutoDepth());
}

TEST_F(RenderTargets, ReadBackAndRecreationAfterReset) {
    d3d9::Control().pitchPadding = 16;
    const int rt = renderer->CreateTexture(4, 2, cImage::Rgba8, false, 1);
    const int db = renderer->CreateDepthBuffer(rt, cImage::Depth24Stencil8);
    renderer->SetRenderTargets(&rt, 1, db, nullptr);
    cColor red(1, 0, 0, 1);
    renderer->Clear(true, true, &red, 1.0f);
    // Mark the top-left texel (first row in memory) blue.
    d3d9::Surface* s = static_cast<d3d9::Surface*>(renderer->GetTextureRecord(rt)->surfaces[0]);
    // Read as alpha, red, green, blue this is opaque blue, which differs from the red of the clear
    // in both channels compared below.
    const uint32_t blue = 0xFF0000FFu;
    std::memcpy(s->Bits(), &blue, 4);
    cImage out;
    ASSERT_TRUE(renderer->ReadRenderTarget(rt, &out));
    EXPECT_EQ(out.format, cImage::Rgba8);
    EXPECT_EQ(out.width, 4);
    const uint8_t* bottom = out.data;          // bottom row first
    // A row of the result is 4 texels * 4 bytes = 16 bytes without the device's padding, and the
    // top row is the second of two.
    const uint8_t* top = out.data + 4 * 4;
    EXPECT_EQ(bottom[0], 255);
    EXPECT_EQ(bottom[2], 0);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[2], 255);
    // Only render textures can be read back; a depth buffer and an uploaded image are both
    // refused.
    EXPECT_FALSE(renderer->ReadRenderTarget(db, &out));
    cImage img = MakeImage(cImage::Rgba8, 4, 4);
    EXPECT_FALSE(renderer->ReadRenderTarget(renderer->CreateTextureFromImage(&img), &out));

    // Render textures cannot live through a device reset, so they are unbound before the new size
    // takes effect.
    renderer->SetRenderTargets(nullptr, 0, -1, nullptr);
    Resize(320, 240);
    // The size change is carried out here: BeginFrame resets the device and rebuilds the render
    // texture and its depth buffer under their old handles.
    renderer->BeginFrame();
    EXPECT_TRUE(d3d9::Logged("Reset 320x240"));
    // 320 texels of 4 bytes plus the 16 bytes of padding, so the back buffer was really made anew
    // at the new width.
    EXPECT_EQ(Device()->BackBuffer()->Pitch(), 320 * 4 + 16);
    EXPECT_TRUE(renderer->GetTextureRecord(rt)->surfaces != nullptr);
    EXPECT_NE(renderer->GetTextureRecord(rt)->device, nullptr);
    EXPECT_TRUE(renderer->GetTextureRecord(db)->surfaces != nullptr);
    renderer->EndFrame();

    // A failed reset leaves them without objects; the next one remakes them.
    d3d9::Control().resetResults = {d3d9::D3DERR_DEVICELOST};
    Resize(300, 200);
    renderer->BeginFrame();
    EXPECT_FALSE(renderer->GetTextureRecord(rt)->surfaces != nullptr);
    // A different size calls for another reset. The list of results held a single failure, so this
    // attempt succeeds.
    Resize(310, 200);
    renderer->BeginFrame();
    EXPECT_TRUE(renderer->GetTextureRecord(rt)->surfaces != nullptr);
    renderer->EndFrame();

    // Resizing keeps the handle and gives it new surfaces at once, without waiting for a frame.
    renderer->ResizeTexture(rt, 16, 8);
    EXPECT_EQ(renderer->GetTextureWidth(rt), 16);
    EXPECT_TRUE(renderer->GetTextureRecord(rt)->surfaces != nullptr);
}

TEST_F(RenderTargets, VertexFormatsRegisterWithTexcoordUsages) {
    RegisterVertexFormats();
    // Listed in registration order, since a format's number is its position: VF_PosColor is 0 with
    // 12 bytes of position and 4 of colour, and VF_MorphSkin3 is 12 with 132 bytes.
    const int strides[] = {16, 24, 32, 44, 24, 28, 32, 12, 16, 20, 56, 88, 132};
    EXPECT_EQ(VF_PosColor, 0);
    EXPECT_EQ(VF_MorphSkin3, 12);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(renderer->GetVertexSize(i), strides[i]);
    // 13 is the first number past the registered formats; it and -1 answer a size of 0.
    EXPECT_EQ(renderer->GetVertexSize(13), 0);
    EXPECT_EQ(renderer->GetVertexSize(-1), 0);
    const auto& e = G().vertexFormats[VF_PosNormalTex].declaration->Elements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].usage, d3d9::DECLUSAGE_POSITION);
    // Only the position keeps a usage of its own. The other elements become texture coordinates
    // numbered in order, so the normal is 0 and the real texture coordinate is 1.
    EXPECT_EQ(e[1].usage, d3d9::DECLUSAGE_TEXCOORD);
    EXPECT_EQ(e[1].usageIndex, 0);
    EXPECT_EQ(e[1].type, d3d9::DECLTYPE_FLOAT3);
    EXPECT_EQ(e[2].usageIndex, 1);
    // Position and normal are three floats each, so the third element starts at 12 + 12 = 24.
    EXPECT_EQ(e[2].offset, 24);
    const auto& c = G().vertexFormats[VF_PosColor].declaration->Elements();
    EXPECT_EQ(c[1].type, d3d9::DECLTYPE_UBYTE4N);
    EXPECT_EQ(c[1].offset, 12);

    VertexFormatDesc bad;
    // A position of two floats is not accepted. The whole format is refused, and the count stays
    // at 13.
    bad.AddElement("Pos", VEK_Position, VCT_Float, 2);
    EXPECT_EQ(renderer->RegisterVertexFormat(&bad), -1);
    EXPECT_EQ(G().vertexFormats.count, 13);
}

}  // namespace
