// Textures, sampler states and render targets of the OpenGL back end, on
// real pixels read back from the window and from render targets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "comms/render/render.h"
#include "comms/render/render_hooks.h"
#include "comms/render/vertexformat.h"
#include "ClassEngine/hooks.h"
#include "tests/comms/render/nearest_resample.h"
#include "tests/comms/render/gl/gl_fixture.h"

namespace {

using namespace comms;
using gl_testing::GLWindow;
using gl_testing::LogText;

// Both stages sit in one string, split by the stage comments. Pos goes straight to clip space with
// no matrix, so a test can work out by hand which pixels a quad covers.
const char* const kTexturedShader =
    "// Vertex shader\n"
    "attribute vec3 Pos;\n"
    "attribute vec2 TexCoord;\n"
    "varying vec2 vUv;\n"
    "void main() { vUv = TexCoord; gl_Position = vec4(Pos, 1.0); }\n"
    "// Fragment shader\n"
    "uniform sampler2D s_Tex;\n"
    "varying vec2 vUv;\n"
    "void main() { gl_FragColor = texture2D(s_Tex, vUv); }\n";

const char* const kColourShader =
    "// Vertex shader\n"
    "attribute vec3 Pos;\n"
    "attribute vec4 Color;\n"
    "varying vec4 vColor;\n"
    "void main() { vColor = Color; gl_Position = vec4(Pos, 1.0); }\n"
    "// Fragment shader\n"
    "varying vec4 vColor;\n"
    "void main() { gl_FragColor = vColor; }\n";

// DrawVertices gets these structs as a raw array, so the field order and sizes must agree with
// VF_PosTex, the format its shader is fetched with: three floats of position, then two of texture
// coordinate.
struct TexVertex {
    float x, y, z, u, v;
};
// The counterpart for VF_PosColor. The four colour bytes reach the shader scaled to 0..1, which is
// why a byte of 128 drawn into an Rgba8 target can be read back as exactly 128.
struct ColourVertex {
    float x, y, z;
    uint8_t rgba[4];
};

// The test's image loader: every path gives a 4 x 4 Rgba8 image of one colour.
int g_loads = 0;
// Counting the calls lets a test tell a cached handle from a fresh load. The three colour bytes
// differ, so swapped channels would show up in the read-back.
bool LoadFourByFour(const char*, cImage* image) {
    ++g_loads;
    image->Create(cImage::Rgba8, 4, 4, 1, 1);
    for (int i = 0; i < 16; ++i) {
        uint8_t* p = image->data + 4 * i;
        p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
    }
    return true;
}

class GLTextures : public GLWindow {
protected:
    // The shader files must be in place before Start, and the GetShader calls come after it. The
    // global switches and the load counter are set last, so each test body begins from the same
    // state.
    void SetUp() override {
        GLWindow::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be checked here before anything uses the renderer.
        if (IsSkipped() || HasFatalFailure()) return;
        PutShader("tex", kTexturedShader);
        PutShader("colour", kColourShader);
        Start();
        textured = cRender::GetShader("tex", VF_PosTex, "");
        colour = cRender::GetShader("colour", VF_PosColor, "");
        ASSERT_GE(textured, 0) << LogText();
        ASSERT_GE(colour, 0) << LogText();
        // Nearest filtering with clamping returns unblended texels even at the edges, which is
        // what allows the tests to compare exact bytes.
        point = cRender::CreateSamplerState(FilterNearest, WrapClamp, WrapClamp, WrapClamp);
        const cColor black(0, 0, 0, 1);
        // Pixels that no test draws on read back as zero because of this clear; the render target
        // test relies on it for the window corner.
        Renderer()->Clear(true, true, &black, 1.0f);
        cRender::SetPow2Upload(false);
        g_loads = 0;
        // The power-of-two upload cases need a resampler to change the image size.
        hooks::Get().resampleImage = render_testing::NearestResample;
    }
    // The hook tables and the upload switch are global and outlive the fixture, so they are put
    // back here. GoogleTest also runs this after a skipped or failed SetUp, so it must not count
    // on the shaders or the sampler state.
    void TearDown() override {
        render_hooks::Get() = render_hooks::Table{};
        hooks::Get().resampleImage = nullptr;
        cRender::SetPow2Upload(false);
        GLWindow::TearDown();
    }
    static gl::Globals& G() { return gl::G(); }
    // The pointer is dereferenced unchecked, so assert that a handle is valid before passing it
    // in.
    const cTextureRecord& Record(int t) { return *Renderer()->GetTextureRecord(t); }

    // Draws the texture over the window pixels (0, 0) to (size, size).
    void DrawTexture(int texture, int size) {
        cRender::SetShader(textured);
        // The sampler state has to come before SetTexture, since a texture without one is not
        // bound. As a side effect, the texture keeps the point state after the draw.
        Renderer()->SetTextureSampler(texture, point);
        Renderer()->SetTexture(0, texture);
        // Maps a pixel count to clip space: size 0 gives -1, kSize / 2 gives 0 and kSize gives 1.
        // The same value serves as the top edge, so the quad is square in a square window.
        const float x1 = -1.0f + 2.0f * float(size) / float(kSize);
        // Texture coordinate (0, 0) is at the lower left corner, so the first image row lands at
        // the bottom of the window.
        TexVertex q[6] = {{-1, -1, 0, 0, 0}, {x1, -1, 0, 1, 0}, {x1, x1, 0, 1, 1},
                          {-1, -1, 0, 0, 0}, {x1, x1, 0, 1, 1}, {-1, x1, 0, 0, 1}};
        cRender::DrawVertices(PrimTriangles, q, 6);
    }
    // A quad of one colour over clip space (x0, y0) to (x1, y1).
    void DrawColour(float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        cRender::SetShader(colour);
        ColourVertex q[6] = {{x0, y0, 0, {r, g, b, a}}, {x1, y0, 0, {r, g, b, a}}, {x1, y1, 0, {r, g, b, a}},
                             {x0, y0, 0, {r, g, b, a}}, {x1, y1, 0, {r, g, b, a}}, {x0, y1, 0, {r, g, b, a}}};
        cRender::DrawVertices(PrimTriangles, q, 6);
    }
    // Overwrites screen, which At then reads, so call it after the draw and before the checks. A
    // failed assertion here leaves only this helper; the calling test runs on.
    void ReadWindow() { ASSERT_TRUE(Renderer()->ReadScreen(&screen)); }
    // Returns a vector so that a failed comparison prints all three channels at once. Alpha is
    // left out.
    std::vector<int> At(int x, int y) {
        int p[3];
        Pixel(screen, x, y, p);
        return {p[0], p[1], p[2]};
    }
    // Leaves the given unit active after the query, and one test calls it for just that effect.
    // The -1 start value makes a query that wrote nothing differ from "no texture", which is 0.
    static GLint Binding2D(int unit) {
        gl::GL().glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        return bound;
    }
    // A result of 0 stands for the window's own framebuffer.
    static GLint BoundFramebuffer() {
        GLint fb = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
        return fb;
    }
    // Asks about the framebuffer bound at the moment of the call, so the targets must be set
    // first. The tests take 0 to mean that nothing is attached at that point.
    static GLint Attachment(GLenum attachment) {
        auto get = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC>(
            wgl::wglGetProcAddress("glGetFramebufferAttachmentParameterivEXT"));
        GLint name = -1;
        get(GL_FRAMEBUFFER_EXT, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
        return name;
    }
    // glGetError hands out one recorded flag per call, hence the loop. Clearing old flags first
    // makes a later check speak only for the calls made in between.
    static void DrainErrors() {
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // The handles stay at -1, which is no valid handle, until SetUp has filled them in.
    int textured = -1, colour = -1, point = -1;
    cImage screen;
};

TEST_F(GLTextures, Rgba8DrawnPointSampledReadsBackTexelForTexel) {
    cImage img;
    img.Create(cImage::Rgba8, 4, 4, 1, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = img.data + 4 * (y * 4 + x);
            // Red encodes the column (10, 70, 130, 190), green the row (5, 65, 125, 185) and blue
            // marks the diagonal. All sixteen texels differ, so a flipped, transposed or shifted
            // upload cannot pass.
            p[0] = uint8_t(x * 60 + 10), p[1] = uint8_t(y * 60 + 5), p[2] = uint8_t(x == y ? 200 : 0), p[3] = 255;
        }
    int t = Renderer()->CreateTextureFromImage(&img);
    ASSERT_GE(t, 0);
    EXPECT_EQ(Record(t).glTarget, GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(Record(t).format, int(cImage::Rgba8));
    DrawTexture(t, 16);
    ReadWindow();
    // Window pixel (px, py) shows texel (px / 4, py / 4); the image's first
    // row is the bottom one.
    for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px) {
            const uint8_t* texel = img.data + 4 * ((py / 4) * 4 + px / 4);
            // An assertion rather than an expectation, so a broken upload reports its first wrong
            // pixel and not up to 256 of them.
            ASSERT_EQ(At(px, py), (std::vector<int>{texel[0], texel[1], texel[2]})) << px << "," << py;
        }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextures, Rgb8R8AndDxt1SampleAsTheirTexelsSay) {
    cImage rgb;
    rgb.Create(cImage::Rgb8, 2, 2, 1, 1);
    // Rows are 6 bytes long, not a multiple of 4. Under GL's default unpack alignment the second
    // row would be read from byte 8 instead of byte 6 and begin with 255, 255, 0, so this size
    // also checks that rows are taken as tightly packed.
    const uint8_t rgbTexels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(rgb.data, rgbTexels, 12);
    int a = Renderer()->CreateTextureFromImage(&rgb);
    ASSERT_GE(a, 0);
    // Two texels over 8 pixels make 4 pixels each: pixel (1, 1) shows texel (0, 0) and pixel (6,
    // 1) shows texel (1, 0).
    DrawTexture(a, 8);
    ReadWindow();
    EXPECT_EQ(At(1, 1), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(6, 1), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(1, 6), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(6, 6), (std::vector<int>{255, 255, 0}));

    // One channel: the value reads back in red, green and blue.
    cImage r8;
    r8.Create(cImage::R8, 2, 2, 1, 1);
    const uint8_t values[4] = {40, 90, 140, 250};
    std::memcpy(r8.data, values, 4);
    int b = Renderer()->CreateTextureFromImage(&r8);
    ASSERT_GE(b, 0);
    DrawTexture(b, 8);
    ReadWindow();
    EXPECT_EQ(At(1, 1), (std::vector<int>{40, 40, 40}));
    EXPECT_EQ(At(6, 1), (std::vector<int>{90, 90, 90}));
    EXPECT_EQ(At(6, 6), (std::vector<int>{250, 250, 250}));

    // One DXT1 block: colour 0 pure red, colour 1 pure blue (four-colour
    // mode); the first row takes colour 0, the other rows colour 1.
    if (!gl::HasGLExtension("GL_EXT_texture_compression_s3tc")) GTEST_SKIP() << "no S3TC on this driver";
    cImage dxt;
    dxt.Create(cImage::Dxt1, 4, 4, 1, 1);
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x55, 0x55};
    std::memcpy(dxt.data, block, 8);
    int c = Renderer()->CreateTextureFromImage(&dxt);
    ASSERT_GE(c, 0);
    DrawTexture(c, 16);
    ReadWindow();
    // Four pixels per texel again: (2, 1) falls in texel row 0, (2, 6) in row 1, and (13, 14) in
    // the last texel, (3, 3).
    EXPECT_EQ(At(2, 1), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(2, 6), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(13, 14), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextures, UploadSizesKindsAndLevels) {
    // With the switch on, each side goes to its nearest power of two, up or down: 300 is closer to
    // 256 than to 512, 200 closer to 256 than to 128, and 100 x 60 becomes 128 x 64. A size that
    // already fits stays, and with the switch off nothing changes.
    struct Case {
        int width, height;
        bool pow2;
        int wantWidth, wantHeight;
    } cases[] = {
        {300, 200, true, 256, 256}, {300, 200, false, 300, 200}, {100, 60, true, 128, 64},
        {100, 60, false, 100, 60},  {64, 32, true, 64, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.pow2 ? " on" : " off"));
        cRender::SetPow2Upload(c.pow2);
        cImage img;
        img.Create(cImage::Rgba8, c.width, c.height, 1, 1);
        std::memset(img.data, 0x80, size_t(c.width) * c.height * 4);
        int t = Renderer()->CreateTextureFromImage(&img);
        ASSERT_GE(t, 0);
        EXPECT_EQ(Renderer()->GetTextureWidth(t), c.wantWidth);
        EXPECT_EQ(Renderer()->GetTextureHeight(t), c.wantHeight);
        EXPECT_EQ(img.width, c.width);  // the caller's image stays as it was
        Renderer()->DeleteTexture(t);
    }
    cRender::SetPow2Upload(false);

    // Height 1: one-dimensional.
    cImage row;
    row.Create(cImage::Rgba8, 8, 1, 1, 1);
    std::memset(row.data, 1, 32);
    int t1 = Renderer()->CreateTextureFromImage(&row);
    ASSERT_GE(t1, 0);
    EXPECT_EQ(Record(t1).glTarget, GLenum(GL_TEXTURE_1D));

    // A cube of three levels: six faces per level.
    cImage cube;
    // A depth of 0 is how an image says it is a cube. Its three levels are 4, 2 and 1 texels wide.
    cube.Create(cImage::Rgba8, 4, 4, 0, 3);
    std::memset(cube.data, 7, size_t(cImage::ComputeSize(cImage::Rgba8, 4, 4, 0, 3)));
    const int before = G().counters.imageUploads;
    int tc = Renderer()->CreateTextureFromImage(&cube);
    ASSERT_GE(tc, 0);
    // The counter is a running total, so only the difference matters: 6 faces times 3 levels is 18
    // uploads.
    EXPECT_EQ(G().counters.imageUploads - before, 18);
    EXPECT_EQ(Record(tc).glTarget, GLenum(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(Record(tc).depth, 0);
    EXPECT_FALSE(Record(tc).cube);  // not a cube render target
    EXPECT_EQ(Record(tc).levels, 3);

    // A volume and a full mip chain.
    cImage volume;
    // Depth shrinks along with width and height: 4 x 4 x 4, then 2 x 2 x 2, then 1 x 1 x 1, which
    // completes the chain.
    volume.Create(cImage::R8, 4, 4, 4, 3);
    std::memset(volume.data, 9, size_t(cImage::ComputeSize(cImage::R8, 4, 4, 4, 3)));
    int tv = Renderer()->CreateTextureFromImage(&volume);
    ASSERT_GE(tv, 0);
    EXPECT_EQ(Record(tv).glTarget, GLenum(GL_TEXTURE_3D));
    EXPECT_EQ(Record(tv).levels, 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextures, BadImagesAreRefusedWithoutGLErrors) {
    DrainErrors();
    const int formats[] = {cImage::Rgbe8, cImage::Pvrtc4Rgb, cImage::Pvrtc4Rgba, cImage::Rgba4, cImage::Depth24};
    for (int f : formats) {
        SCOPED_TRACE(f);
        cImage img;
        uint8_t* bytes = new uint8_t[256]();
        // The 4 x 4 size and single level are valid in themselves, so the format is what gets the
        // image refused. Depth24 is on the list because it is refused as image data yet accepted
        // by CreateTexture below.
        img.Attach(bytes, f, 4, 4, 1, 1);
        EXPECT_EQ(Renderer()->CreateTextureFromImage(&img), -1);
        // A depth format makes a depth texture; the others have no GL form.
        if (f == cImage::Depth24)
            EXPECT_GE(Renderer()->CreateTexture(16, 16, f, false, 1), 0);
        else
            EXPECT_EQ(Renderer()->CreateTexture(16, 16, f, false, 1), -1);
    }
    cImage empty;
    EXPECT_EQ(Renderer()->CreateTextureFromImage(&empty), -1);
    EXPECT_EQ(Renderer()->CreateTextureFromImage(nullptr), -1);
    // A non-square cube cannot have faces.
    cImage tall;
    tall.Create(cImage::Rgba8, 4, 8, 0, 1);
    EXPECT_EQ(Renderer()->CreateTextureFromImage(&tall), -1);
    // Passing an unsuitable format or size on to GL would have left an error flag here, so the
    // refusals have to happen before that.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // More levels claimed than the chain has: only the real ones are read.
    cImage claimed;
    // A 4 x 4 chain ends after the levels 4, 2 and 1, and the buffer holds just those three.
    // Trusting the claimed 12 would read past its end.
    uint8_t* bytes = new uint8_t[size_t(cImage::ComputeSize(cImage::Rgba8, 4, 4, 1, 3))]();
    claimed.Attach(bytes, cImage::Rgba8, 4, 4, 1, 12);
    int t = Renderer()->CreateTextureFromImage(&claimed);
    ASSERT_GE(t, 0);
    EXPECT_EQ(Record(t).levels, 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextures, PatchesOutsideTheTextureOrOfAnotherSizeAreSkipped) {
    cImage img;
    img.Create(cImage::Rgba8, 4, 4, 1, 1);
    std::memset(img.data, 0, 64);
    // Opaque black is the background, so any patch that wrongly lands shows up as a non-zero
    // channel.
    for (int i = 0; i < 16; ++i) img.data[4 * i + 3] = 255;
    int t = Renderer()->CreateTextureFromImage(&img);
    ASSERT_GE(t, 0);
    // Builds a patch on the heap that the test deletes after the update. An Rgba8 patch gets the
    // given red, no green and full blue; in another format red is ignored and the patch stays
    // white.
    auto patch = [](int w, int h, int format, uint8_t red) {
        cImage* p = new cImage;
        p->Create(format, w, h, 1, 1);
        std::memset(p->data, 255, size_t(w) * h * cImage::GetBytesPerTexel(format));
        for (int i = 0; i < w * h && format == cImage::Rgba8; ++i) p->data[4 * i] = red, p->data[4 * i + 1] = 0;
        return p;
    };
    // The two lists run in parallel: image i goes to rectangle i. Rectangles are in texels with
    // the upper bounds exclusive, so {2, 2, 4, 4} is exactly a 2 x 2 patch.
    cList<cImage*> images;
    cList<cBounds2> rects;
    images.Add(patch(2, 2, cImage::Rgba8, 200));  // inside: lands
    rects.Add(cBounds2{2, 2, 4, 4});
    images.Add(patch(2, 2, cImage::Rgba8, 100));  // reaches past the right edge
    rects.Add(cBounds2{3, 0, 5, 2});
    images.Add(patch(1, 1, cImage::Rgba8, 50));   // smaller than its rectangle
    rects.Add(cBounds2{0, 0, 2, 2});
    images.Add(patch(1, 1, cImage::Rgb8, 0));     // another format
    rects.Add(cBounds2{0, 3, 1, 4});
    images.Add(patch(1, 1, cImage::Rgba8, 150));  // the next one still lands
    rects.Add(cBounds2{0, 0, 1, 1});
    Renderer()->UpdateTexture(t, images, rects);
    for (cImage* p : images) delete p;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    DrawTexture(t, 16);
    ReadWindow();
    // Each texel covers 4 pixels, so (12, 12) is texel (3, 3) from the first patch and (14, 2) is
    // texel (3, 0), which the second would have hit. Pixel (6, 6) is texel (1, 1), inside the
    // third rectangle but outside the last one, so the last patch cannot hide a wrong write there.
    EXPECT_EQ(At(12, 12)[0], 200);
    EXPECT_EQ(At(14, 2)[0], 0);
    EXPECT_EQ(At(6, 6)[0], 0);
    EXPECT_EQ(At(1, 14), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(At(1, 1)[0], 150);
}

TEST_F(GLTextures, BindingNeedsASamplerStateAndWritesParametersOnce) {
    cImage img;
    img.Create(cImage::Rgba8, 4, 4, 1, 1);
    std::memset(img.data, 0xFF, 64);
    int t = Renderer()->CreateTextureFromImage(&img);
    ASSERT_GE(t, 0);
    cRender::SetShader(textured);
    // Called only to make unit 0 active, so that the glBindTexture below clears the binding the
    // test then looks at.
    Binding2D(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    Renderer()->SetTexture(0, t);  // no sampler state yet
    EXPECT_EQ(Binding2D(0), 0);

    const int trilinear = Renderer()->CreateSamplerState(FilterTrilinear, WrapRepeat, WrapMirror, WrapClamp);
    // Equal settings give back the existing state's handle instead of a second state.
    EXPECT_EQ(Renderer()->CreateSamplerState(FilterTrilinear, WrapRepeat, WrapMirror, WrapClamp), trilinear);
    Renderer()->SetTextureSampler(t, trilinear);
    const int before = G().counters.samplerApplies;
    Renderer()->SetTexture(0, t);
    EXPECT_EQ(Binding2D(0), GLint(Record(t).glObject));
    EXPECT_EQ(G().counters.samplerApplies - before, 1);
    // Filter and wrap settings live in the GL texture object, so binding it again with an
    // unchanged state needs no parameter writes.
    for (int i = 0; i < 10; ++i) Renderer()->SetTexture(0, t);
    EXPECT_EQ(G().counters.samplerApplies - before, 1);
    // One level with a mipmapped state: linear, no mips.
    GLint minFilter = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    // The state asks for mipmaps, but the texture holds only its base level, so the filter written
    // depends on the texture as well as on the state.
    EXPECT_EQ(minFilter, GL_LINEAR);
    // The three wrap modes differ on purpose: reading the mirrored one from T shows that the
    // second argument reaches the right axis.
    EXPECT_EQ(wrapT, GL_MIRRORED_REPEAT);
    // Another state is written again.
    Renderer()->SetTextureSampler(t, point);
    Renderer()->SetTexture(0, t);
    EXPECT_EQ(G().counters.samplerApplies - before, 2);

    // A partial mip chain samples complete: the top level is the last one held.
    cImage mipped;
    // A full 8 x 8 chain has four levels and this one stops after two. GL's default maximum level
    // is far higher, and with a mipmapping filter that would leave the texture incomplete.
    mipped.Create(cImage::Rgba8, 8, 8, 1, 2);
    std::memset(mipped.data, 0xFF, size_t(cImage::ComputeSize(cImage::Rgba8, 8, 8, 1, 2)));
    int m = Renderer()->CreateTextureFromImage(&mipped);
    ASSERT_GE(m, 0);
    GLint maxLevel = -1;
    // No SetTexture comes between the creation and this query, so it relies on the new texture
    // still being bound to the active unit.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    EXPECT_EQ(maxLevel, 1);
    if (G().maxAnisotropy > 1) {
        // An anisotropic state sets the maximum; a later plain one takes it back.
        Renderer()->SetTextureSampler(m, Renderer()->CreateSamplerState(FilterTrilinearAniso, 0, 0, 0));
        Renderer()->SetTexture(0, m);
        GLfloat aniso = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        EXPECT_EQ(aniso, float(G().maxAnisotropy));
        Renderer()->SetTextureSampler(m, trilinear);
        Renderer()->SetTexture(0, m);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        // Anisotropy is also kept per texture object. A plain state must therefore write 1
        // explicitly, or the maximum from the earlier state would stay in force.
        EXPECT_EQ(aniso, 1.0f);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        // The same trilinear state that gave GL_LINEAR on the one-level texture gives real mip
        // filtering here, as this one holds two levels.
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    }
    // Bad sampler indices and handles do nothing.
    Renderer()->SetTexture(5, t);
    Renderer()->SetTexture(0, 99);
    Renderer()->SetTextureSampler(t, 1000);
    // The refused index 1000 leaves the last valid state in place.
    EXPECT_EQ(Record(t).samplerState, point);
}

TEST_F(GLTextures, UnloadedTexturesReloadWhenBoundKeepingTheirSampler) {
    render_hooks::Get().loadImage = LoadFourByFour;
    int t = Renderer()->GetTexture("textures/a.png");
    ASSERT_GE(t, 0);
    EXPECT_EQ(Renderer()->GetTexture("textures\\A.png"), t);  // same file, case and slashes aside
    // The second lookup was answered from the textures already known, without calling the loader.
    EXPECT_EQ(g_loads, 1);
    Renderer()->SetTextureSampler(t, point);
    Renderer()->UnloadTextures();
    // Unloading drops the GL object but keeps the record, so the handle stays usable.
    EXPECT_EQ(Record(t).glTarget, 0u);
    EXPECT_EQ(Record(t).glObject, 0u);
    EXPECT_NE(LogText().find("Unloaded 1 Textures."), std::string::npos);
    // Nothing asks for a reload explicitly: SetTexture inside the draw finds the texture unloaded
    // and loads it again, which takes the load count to 2.
    DrawTexture(t, 8);
    EXPECT_EQ(g_loads, 2);
    EXPECT_EQ(Record(t).glTarget, GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(Record(t).samplerState, point);
    ReadWindow();
    EXPECT_EQ(At(3, 3), (std::vector<int>{10, 20, 30}));
    // Deleted handles are taken again, last freed first.
    int u = Renderer()->CreateTextureFromImage(&screen);
    ASSERT_GE(u, 0);
    // Freed in the order t, u, so the next two creations must return u and then t. Code that holds
    // on to a deleted handle can thus end up naming a different texture.
    Renderer()->DeleteTexture(t);
    Renderer()->DeleteTexture(u);
    cImage small;
    small.Create(cImage::R8, 2, 2, 1, 1);
    EXPECT_EQ(Renderer()->CreateTextureFromImage(&small), u);
    EXPECT_EQ(Renderer()->CreateTextureFromImage(&small), t);
}

TEST_F(GLTextures, RenderTargetReadsBackExactBytesAndStaysBoundAfterTheRead) {
    int target = Renderer()->CreateTexture(32, 32, cImage::Rgba8, false, 1);
    ASSERT_GE(target, 0);
    EXPECT_TRUE(Renderer()->IsRenderTexture(target));
    // A new render target has no sampler state, so it needs SetTextureSampler before it can be
    // bound for drawing.
    EXPECT_EQ(Record(target).samplerState, -1);
    Renderer()->SetRenderTargets(&target, 1, -1, nullptr);
    const cBounds2 small{0, 0, 32, 32};
    // Clip space now spans the 32 x 32 target, so the quad from -1 to 0 below covers texels 0 to
    // 15 on both axes. The checks at 15 and 16 sit on either side of that edge.
    Renderer()->SetViewport(&small);
    const cColor clear(0, 0, 1, 1);
    Renderer()->Clear(true, false, &clear, 1.0f);
    DrawColour(-1, -1, 0, 0, 255, 128, 0, 64);  // the lower-left quarter
    cImage out;
    ASSERT_TRUE(Renderer()->ReadRenderTarget(target, &out));
    ASSERT_EQ(out.format, int(cImage::Rgba8));
    ASSERT_EQ(out.width, 32);
    ASSERT_EQ(out.height, 32);
    // Captures out by reference, so after the second read the same helper sees the new bytes.
    auto texel = [&](int x, int y) {
        const uint8_t* p = out.data + 4 * (y * 32 + x);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(texel(0, 0), (std::vector<int>{255, 128, 0, 64}));  // bottom row first, R G B A
    EXPECT_EQ(texel(15, 15), (std::vector<int>{255, 128, 0, 64}));
    EXPECT_EQ(texel(16, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(texel(0, 31), (std::vector<int>{0, 0, 255, 255}));
    // Reading back may switch framebuffers internally, but the one in use before the call has to
    // be bound again afterwards.
    EXPECT_EQ(BoundFramebuffer(), GLint(G().framebuffer));

    // Drawing after the read and after a format probe still goes to the target.
    EXPECT_TRUE(Renderer()->IsFormatSupported(cImage::Rgba8));
    DrawColour(0, 0, 1, 1, 0, 255, 0);
    ASSERT_TRUE(Renderer()->ReadRenderTarget(target, &out));
    EXPECT_EQ(texel(31, 31), (std::vector<int>{0, 255, 0, 255}));
    // No colour targets and no depth buffer means drawing goes to the window again.
    Renderer()->SetRenderTargets(nullptr, 0, -1, nullptr);
    EXPECT_EQ(BoundFramebuffer(), 0);
    const cBounds2 full{0, 0, float(kSize), float(kSize)};
    Renderer()->SetViewport(&full);
    ReadWindow();
    EXPECT_EQ(At(kSize - 1, kSize - 1), (std::vector<int>{0, 0, 0}));  // the window never got the green
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Without targets set, a read leaves the window bound.
    ASSERT_TRUE(Renderer()->ReadRenderTarget(target, &out));
    EXPECT_EQ(BoundFramebuffer(), 0);
    // Only render textures read back.
    cImage img;
    img.Create(cImage::Rgba8, 4, 4, 1, 1);
    int plain = Renderer()->CreateTextureFromImage(&img);
    EXPECT_FALSE(Renderer()->ReadRenderTarget(plain, &out));
    EXPECT_FALSE(Renderer()->ReadRenderTarget(-1, &out));
}

TEST_F(GLTextures, FloatRenderTargetReadsBackItsFloats) {
    if (!Renderer()->IsFormatSupported(cImage::Rgba32f)) GTEST_SKIP() << "no float targets on this driver";
    int target = Renderer()->CreateTexture(8, 8, cImage::Rgba32f, false, 1);
    ASSERT_GE(target, 0);
    Renderer()->SetRenderTargets(&target, 1, -1, nullptr);
    const cBounds2 small{0, 0, 8, 8};
    Renderer()->SetViewport(&small);
    // All four values are exact in binary floating point, so they can be compared for equality
    // after the round trip.
    const cColor c(0.25f, 0.5f, 0.75f, 1.0f);
    Renderer()->Clear(true, false, &c, 1.0f);
    cImage out;
    ASSERT_TRUE(Renderer()->ReadRenderTarget(target, &out));
    ASSERT_EQ(out.format, int(cImage::Rgba32f));
    float last[4];
    // Takes the last texel, at byte 63 * 16 = 1008 of 1024, so a read-back that stopped early
    // would be noticed.
    std::memcpy(last, out.data + (8 * 8 - 1) * 16, 16);
    EXPECT_EQ(last[0], 0.25f);
    EXPECT_EQ(last[1], 0.5f);
    EXPECT_EQ(last[2], 0.75f);
    EXPECT_EQ(last[3], 1.0f);
    Renderer()->SetRenderTargets(nullptr, 0, -1, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextures, RenderTargetShapesLimitsAndDepthAttachments) {
    // A block-compressed format cannot be rendered to, and a side of zero has no pixels; both are
    // refused with -1.
    EXPECT_EQ(Renderer()->CreateTexture(32, 32, cImage::Dxt5, false, 1), -1);
    EXPECT_EQ(Renderer()->CreateTexture(0, 32, cImage::Rgba8, false, 1), -1);

    int cube = Renderer()->CreateTexture(16, 16, cImage::Rgba8, true, 1);
    ASSERT_GE(cube, 0);
    EXPECT_EQ(Renderer()->GetTextureDepth(cube), 0);
    EXPECT_TRUE(Record(cube).cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, Record(cube).glObject);
    // The six face targets are consecutive GL constants, so adding f walks through them. Each must
    // have storage of its own before it can be attached.
    for (int f = 0; f < 6; ++f) {
        GLint w = 0;
        glGetTexLevelParameteriv(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, 16) << "face " << f;
    }
    // A cube without faces leaves the targets as they were.
    Renderer()->SetRenderTargets(&cube, 1, -1, nullptr);
    // The framebuffer is bound all the same, but its colour attachment stays empty because no face
    // was chosen.
    EXPECT_EQ(BoundFramebuffer(), GLint(G().framebuffer));
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT), 0);
    const int face = 3;
    Renderer()->SetRenderTargets(&cube, 1, -1, &face);
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT), GLint(Record(cube).glObject));

    const int limit = G().maxRenderTargetSize;
    ASSERT_GT(limit, 0);
    int wide = Renderer()->CreateTexture(limit + 100, 4, cImage::R8, false, 1);
    ASSERT_GE(wide, 0);
    // Too large a size is cut down to the limit rather than refused. The resize below shows that
    // each side is limited on its own: 8 is kept while limit * 2 becomes limit.
    EXPECT_EQ(Renderer()->GetTextureWidth(wide), limit);
    Renderer()->ResizeTexture(wide, 8, limit * 2);
    EXPECT_EQ(Renderer()->GetTextureWidth(wide), 8);
    EXPECT_EQ(Renderer()->GetTextureHeight(wide), limit);
    Renderer()->DeleteTexture(wide);

    int colourTarget = Renderer()->CreateTexture(64, 32, cImage::Rgba8, false, 3);
    ASSERT_GE(colourTarget, 0);
    EXPECT_EQ(Renderer()->CreateDepthBuffer(colourTarget, cImage::Rgba8), -1);
    EXPECT_EQ(Renderer()->CreateDepthBuffer(-1, cImage::Depth24), -1);
    // A depth buffer takes its size from the colour target it is made for, as well as the count of
    // 3 given there, so the two match when attached together.
    int depth = Renderer()->CreateDepthBuffer(colourTarget, cImage::Depth24);
    int both = Renderer()->CreateDepthBuffer(colourTarget, cImage::Depth24Stencil8);
    ASSERT_GE(depth, 0);
    ASSERT_GE(both, 0);
    EXPECT_EQ(Record(depth).glTarget, GLenum(GL_RENDERBUFFER_EXT));
    EXPECT_EQ(Record(depth).width, 64);
    EXPECT_EQ(Record(depth).height, 32);
    EXPECT_EQ(Record(depth).reservedCount, 3);
    // Depth buffers share the handle space with textures but are renderbuffers, so they do not
    // count as render textures.
    EXPECT_FALSE(Renderer()->IsRenderTexture(depth));

    Renderer()->SetRenderTargets(&colourTarget, 1, depth, nullptr);
    EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), GLint(Record(depth).glObject));
    EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT_EXT), 0);
    Renderer()->SetRenderTargets(&colourTarget, 1, both, nullptr);
    EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), GLint(Record(both).glObject));
    // Depth and stencil are packed in one renderbuffer, so the same object must be on both
    // attachment points. The depth-only buffer before it leaves the stencil point empty.
    EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT_EXT), GLint(Record(both).glObject));
    EXPECT_EQ(gl::GL().glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    Renderer()->SetRenderTargets(&colourTarget, 1, -1, nullptr);
    // Passing -1 must clear both points, or the previous depth and stencil buffer would remain
    // attached to the next target.
    EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), 0);
    EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT_EXT), 0);
    Renderer()->SetRenderTargets(nullptr, 0, -1, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The render-target stack hands its entries to the back end: a depth handle
// that names no depth buffer (deleted, or never made) leaves the depth buffer
// that was attached, also through a read-back between two draws.
TEST_F(GLTextures, StaleDepthHandleKeepsTheAttachedDepthBuffer) {
    DrainErrors();
    int first = Renderer()->CreateTexture(32, 32, cImage::Rgba8, false, 1);
    int second = Renderer()->CreateTexture(32, 32, cImage::Rgba8, false, 1);
    int depth = Renderer()->CreateDepthBuffer(first, cImage::Depth24Stencil8);
    int gone = Renderer()->CreateDepthBuffer(first, cImage::Depth24);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(depth, 0);
    ASSERT_GE(gone, 0);
    const GLint depthObject = GLint(Record(depth).glObject);
    // Were this 0, the later checks that the buffer is still attached would also pass with nothing
    // attached.
    ASSERT_NE(depthObject, 0);
    // Keep any creation out of the code below: freed handles are handed out again, and a new
    // texture would bring this stale one back to life.
    Renderer()->DeleteTexture(gone);

    cRender::PushRenderTargets(&first, 1, depth, nullptr, false);
    ASSERT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), depthObject);
    // Covers both kinds of bad handle: one that was valid until it was deleted, and one that was
    // never given out.
    for (int stale : {gone, 4242}) {
        SCOPED_TRACE(stale);
        cRender::PushRenderTargets(&second, 1, stale, nullptr, false);
        // The colour target changes although the depth handle is bad, so only the depth part of
        // the entry is ignored.
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT), GLint(Record(second).glObject));
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), depthObject);
        EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT_EXT), depthObject);
        cImage back;
        ASSERT_TRUE(Renderer()->ReadRenderTarget(second, &back));
        // The read-back has to restore the colour target and also the inherited depth buffer,
        // which the current stack entry does not name.
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT), GLint(Record(second).glObject));
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), depthObject);
        cRender::PopRenderTargets();
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT), GLint(Record(first).glObject));
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), depthObject);
    }
    // -1 still means no depth buffer.
    cRender::PushRenderTargets(&second, 1, -1, nullptr, false);
    EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), 0);
    EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT_EXT), 0);
    cRender::PopRenderTargets();
    // Popping applies the entry below again in full, so the depth buffer that the -1 entry had
    // detached returns.
    EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT), depthObject);
    cRender::PopRenderTargets();
    // With the last entry popped, the window is the target again.
    EXPECT_EQ(BoundFramebuffer(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The probe asks whether a format can serve as a render target or depth buffer, so Dxt1 is
// answered with no even on drivers that can sample it.
TEST_F(GLTextures, FormatProbeAnswers) {
    DrainErrors();
    EXPECT_TRUE(Renderer()->IsFormatSupported(cImage::Rgba8));
    EXPECT_TRUE(Renderer()->IsFormatSupported(cImage::Depth16));
    EXPECT_TRUE(Renderer()->IsFormatSupported(cImage::Depth24Stencil8));
    EXPECT_FALSE(Renderer()->IsFormatSupported(cImage::Dxt1));
    EXPECT_FALSE(Renderer()->IsFormatSupported(cImage::Rgbe8));
    EXPECT_FALSE(Renderer()->IsFormatSupported(cImage::Rgba4));
    EXPECT_FALSE(Renderer()->IsFormatSupported(cImage::Pvrtc4Rgba));
    // The answer depends on the driver and is ignored. The call is there so that the checks below
    // cover a float probe too: the window must stay bound and no GL error may remain.
    Renderer()->IsFormatSupported(cImage::Rgba16f);
    EXPECT_EQ(BoundFramebuffer(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
