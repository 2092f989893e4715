// Textures from files and images, patches, sampler states and binding, render
// targets on the one shared framebuffer object, depth buffers as
// renderbuffers, read-back and the render-target format probe.
#include <algorithm>
#include <cstring>

#include "comms/render/gl/render_gl.h"

namespace comms {
namespace gl {

namespace {

struct FormatForm {
    GLenum internalFormat;
    GLenum pixelType;  // 0: none (no upload from data)
};

// By image format number; internal format 0 means no GL form.
const FormatForm kForms[cImage::FormatCount] = {
    {0, 0},
    {GL_INTENSITY8, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE8_ALPHA8, GL_UNSIGNED_BYTE},
    {GL_RGB8, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_UNSIGNED_BYTE},
    {GL_INTENSITY16, GL_UNSIGNED_SHORT},
    {GL_LUMINANCE16_ALPHA16, GL_UNSIGNED_SHORT},
    {GL_RGB16, GL_UNSIGNED_SHORT},
    {GL_RGBA16, GL_UNSIGNED_SHORT},
    {GL_INTENSITY16F_ARB, GL_HALF_FLOAT_ARB},
    {GL_LUMINANCE_ALPHA16F_ARB, GL_HALF_FLOAT_ARB},
    {GL_RGB16F_ARB, GL_HALF_FLOAT_ARB},
    {GL_RGBA16F_ARB, GL_HALF_FLOAT_ARB},
    {GL_INTENSITY32F_ARB, GL_FLOAT},
    {GL_LUMINANCE_ALPHA32F_ARB, GL_FLOAT},
    {GL_RGB32F_ARB, GL_FLOAT},
    {GL_RGBA32F_ARB, GL_FLOAT},
    {0, 0},  // Rgbe8
    {GL_RGB5, GL_UNSIGNED_SHORT_5_6_5},
    {0, 0},  // Rgba4: no pixel type that matches its texels
    {GL_RGB10_A2, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_DEPTH_COMPONENT16, 0},
    {GL_DEPTH_COMPONENT24, 0},
    {GL_DEPTH24_STENCIL8_EXT, 0},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0},
    {0, 0},
    {0, 0},
};

GLenum ClientFormatFor(int channels) {
    switch (channels) {
        case 1: return GL_LUMINANCE;
        case 2: return GL_LUMINANCE_ALPHA;
        case 3: return GL_RGB;
        default: return GL_RGBA;
    }
}

int BitLength(int v) {
    int n = 0;
    while (v > 0) ++n, v >>= 1;
    return n;
}

int LevelSide(int size, int level) { return std::max(1, size >> level); }

bool IsFloatFormat(int format) { return format >= cImage::R16f && format <= cImage::Rgbe8; }

class GLTextureDevice final : public cTextureDevice {
public:
    bool Upload(const cImage& image, cTextureRecord& record, cImage* scratch) override {
        return UploadImage(image, record, scratch);
    }
    void Release(cTextureRecord& record) override { ReleaseTextureObject(record); }
};

GLuint Framebuffer() {
    Globals& g = G();
    if (!g.framebuffer && GL().glGenFramebuffersEXT) GL().glGenFramebuffersEXT(1, &g.framebuffer);
    return g.framebuffer;
}

int ClampSampler(cRenderGL& renderer) {
    Globals& g = G();
    if (g.clampSampler < 0)
        g.clampSampler = renderer.CreateSamplerState(FilterNearest, WrapClamp, WrapClamp, WrapClamp);
    return g.clampSampler;
}

void SetDrawBuffers(int count) {
    if (GL().glDrawBuffers)
        GL().glDrawBuffers(count, G().drawBuffers);
    else
        glDrawBuffer(count > 0 ? GL_COLOR_ATTACHMENT0_EXT : GL_NONE);
}

void DetachColour(int from) {
    for (int i = from; i < G().maxRenderTargets; ++i)
        GL().glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GLenum(GL_COLOR_ATTACHMENT0_EXT + i), GL_TEXTURE_2D, 0, 0);
}

// Binds the framebuffer object with one texture as its only attachment and
// one draw buffer; true when it is complete.
bool AttachAlone(GLenum textarget, GLuint object) {
    GL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Framebuffer());
    GL().glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, textarget, object, 0);
    DetachColour(1);
    GL().glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    GL().glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    G().attachedDepth = -1;
    SetDrawBuffers(1);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    return GL().glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
}

// After a borrowed use of the framebuffer object: the targets the caller had
// set come back, or the window when there were none. Leaving the window
// bound would send the rest of a pass to the screen: a caller that reads a
// target back (or probes a format) between two draws of one pass would lose
// what it draws next, and the Direct3D side keeps its targets through a
// read-back, so the callers shared by both expect them kept.
void RestoreTargets(cRenderGL& renderer) {
    BoundTargets t = G().targets;
    if (t.active)
        renderer.SetRenderTargets(t.textures, t.count, t.depthBuffer, t.hasFaces ? t.faces : nullptr);
    else
        GL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

}  // namespace

bool GetFormatGL(int format, bool dataless, GLenum* internalFormat, GLenum* clientFormat, GLenum* pixelType) {
    if (format <= 0 || format >= cImage::FormatCount || !kForms[format].internalFormat) return false;
    *internalFormat = kForms[format].internalFormat;
    *clientFormat = ClientFormatFor(cImage::GetChannelCount(format));
    *pixelType = dataless && IsFloatFormat(format) ? GLenum(GL_FLOAT) : kForms[format].pixelType;
    if (IsDepthTextureFormat(format)) {
        const bool stencil = format == cImage::Depth24Stencil8;
        *clientFormat = stencil ? GLenum(GL_DEPTH_STENCIL_EXT) : GLenum(GL_DEPTH_COMPONENT);
        *pixelType = stencil ? GLenum(GL_UNSIGNED_INT_24_8_EXT) : GLenum(GL_UNSIGNED_INT);
    }
    return true;
}

cTextureDevice& TextureDevice() {
    static GLTextureDevice device;
    return device;
}

void ReleaseTextureObject(cTextureRecord& r) {
    if (r.glTarget) {
        GLuint object = r.glObject;
        if (r.glTarget == GL_RENDERBUFFER_EXT) {
            // Its handle may be given to another texture: not the attached
            // depth buffer any more.
            Globals& g = G();
            if (g.textures.IsValid(g.attachedDepth) && &g.textures.records[g.attachedDepth] == &r) g.attachedDepth = -1;
            if (GL().glDeleteRenderbuffersEXT) GL().glDeleteRenderbuffersEXT(1, &object);
        } else {
            glDeleteTextures(1, &object);
        }
    }
    r.glObject = 0;
    r.glTarget = 0;
}

void ReleaseTextures() {
    Globals& g = G();
    if (g.context) g.textures.Clear(TextureDevice());
    g.textures.records.SetCapacity(0);
    g.textures.freeList.SetCapacity(0);
    g.samplers.SetCapacity(0);
    g.clampSampler = -1;
    g.targets = BoundTargets{};
    g.attachedDepth = -1;
}

bool UploadImage(const cImage& image, cTextureRecord& record, cImage* scratch) {
    Globals& g = G();
    cImage local;
    cImage* work = scratch ? scratch : &local;
    const cImage* img = &image;
    // Everything that could leave a GL error behind is refused first.
    if (!img->data || img->width < 1 || img->height < 1 || img->depth < 0 || img->mipCount < 1) return false;
    GLenum internalFormat, clientFormat, pixelType;
    if (!GetFormatGL(img->format, false, &internalFormat, &clientFormat, &pixelType)) return false;
    if (IsDepthTextureFormat(img->format) || !g.context) return false;

    if (cRender::GetPow2Upload() && !IsPow2Size(img->width, img->height)) {
        img = Pow2UploadImage(img, work);
        if (!img) return false;
    }
    if (img->depth > 1 && cImage::IsCompressed(img->format) && !IsPow2Size(img->width, img->height)) {
        if (img != work) work->Copy(*img);
        work->Decompress();
        img = work;
        if (cImage::IsCompressed(img->format)) return false;
    }
    const int format = img->format;
    if (!GetFormatGL(format, false, &internalFormat, &clientFormat, &pixelType)) return false;
    const bool compressed = cImage::IsCompressed(format);
    const int w = img->width, h = img->height, d = img->depth;
    // Levels beyond the full chain would be read past the image's bytes.
    const int levels = std::min(img->mipCount, BitLength(std::max({w, h, d})));
    if (!cImage::IsSizeAcceptable(format, w, h, d, levels)) return false;

    GLenum target;
    if (d == 0)
        target = GL_TEXTURE_CUBE_MAP;
    else if (d > 1)
        target = GL_TEXTURE_3D;
    else if (h > 1 || compressed)  // block formats have no one-dimensional form
        target = GL_TEXTURE_2D;
    else
        target = GL_TEXTURE_1D;
    // Cube faces are square; volumes need the 3D entry points.
    if (target == GL_TEXTURE_CUBE_MAP && w != h) return false;
    const bool have3D = compressed ? GL().glCompressedTexImage3DARB != nullptr : GL().glTexImage3D != nullptr;
    if (target == GL_TEXTURE_3D && !have3D) return false;
    if (compressed && target != GL_TEXTURE_3D && !GL().glCompressedTexImage2DARB) return false;

    record.width = w;
    record.height = h;
    record.depth = d;
    record.levels = levels;
    record.format = format;
    record.cube = false;
    record.glTarget = target;
    record.appliedSamplerState = -1;
    GLuint object = 0;
    glGenTextures(1, &object);
    record.glObject = object;
    glBindTexture(target, object);
    if (levels < BitLength(std::max({w, h, std::max(d, 1)})))
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);

    for (int L = 0; L < levels; ++L) {
        const uint8_t* src = img->GetMipData(L);
        if (!src) break;
        const int lw = LevelSide(w, L), lh = LevelSide(h, L), ld = LevelSide(d, L);
        const GLsizei bytes = GLsizei(img->GetLevelsSize(L, 1));
        if (target == GL_TEXTURE_CUBE_MAP) {
            const GLsizei face = GLsizei(img->GetFaceSize(L));
            for (int f = 0; f < 6; ++f, src += face) {
                const GLenum faceTarget = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f);
                if (compressed)
                    GL().glCompressedTexImage2DARB(faceTarget, L, internalFormat, lw, lh, 0, face, src);
                else
                    glTexImage2D(faceTarget, L, GLint(internalFormat), lw, lh, 0, clientFormat, pixelType, src);
                ++g.counters.imageUploads;
            }
            continue;
        }
        if (target == GL_TEXTURE_3D) {
            if (compressed)
                GL().glCompressedTexImage3DARB(target, L, internalFormat, lw, lh, ld, 0, bytes, src);
            else
                GL().glTexImage3D(target, L, GLint(internalFormat), lw, lh, ld, 0, clientFormat, pixelType, src);
        } else if (target == GL_TEXTURE_2D) {
            if (compressed)
                GL().glCompressedTexImage2DARB(target, L, internalFormat, lw, lh, 0, bytes, src);
            else
                glTexImage2D(target, L, GLint(internalFormat), lw, lh, 0, clientFormat, pixelType, src);
        } else {
            glTexImage1D(target, L, GLint(internalFormat), lw, 0, clientFormat, pixelType, src);
        }
        ++g.counters.imageUploads;
    }
    return true;
}

void ApplySamplerState(GLenum target, const SamplerStateRecord& s) {
    Globals& g = G();
    ++g.counters.samplerApplies;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(s.wrapS));
    if (target != GL_TEXTURE_1D) glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(s.wrapT));
    if (target == GL_TEXTURE_3D) glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(s.wrapR));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(s.magFilter));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(s.minFilter));
    // A state without anisotropy also takes back what an earlier one set.
    if (target == GL_TEXTURE_2D && g.maxAnisotropy > 0)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, s.anisotropic ? float(g.maxAnisotropy) : 1.0f);
}

}  // namespace gl

using gl::G;
using gl::GL;

// ---- Texture table operations (shared bookkeeping, GL uploads)

int cRenderGL::GetTexture(const char* fileName) { return G().textures.Find(fileName, gl::TextureDevice()); }
void cRenderGL::ReloadTextures() { G().textures.ReloadAll(gl::TextureDevice()); }
void cRenderGL::ReloadTexturesByName(const char* fileName) {
    G().textures.ReloadByName(fileName, gl::TextureDevice());
}
bool cRenderGL::ReloadTexture(int texture) { return G().textures.Reload(texture, gl::TextureDevice()); }
void cRenderGL::UnloadTextures() { G().textures.Unload(gl::TextureDevice()); }
int cRenderGL::CreateTextureFromImage(const cImage* image) {
    return G().textures.CreateFromImage(image, gl::TextureDevice());
}
int cRenderGL::LoadTexture(const char* fileName) { return G().textures.Load(fileName, gl::TextureDevice()); }
void cRenderGL::DeleteTexture(int texture) { G().textures.Delete(texture, gl::TextureDevice()); }

const cTextureRecord* cRenderGL::GetTextureRecord(int texture) { return G().textures.Record(texture); }
int cRenderGL::GetTextureWidth(int t) { return G().textures.IsValid(t) ? G().textures.records[t].width : -1; }
int cRenderGL::GetTextureHeight(int t) { return G().textures.IsValid(t) ? G().textures.records[t].height : -1; }
int cRenderGL::GetTextureDepth(int t) { return G().textures.IsValid(t) ? G().textures.records[t].depth : -1; }
int cRenderGL::GetTextureFormat(int t) { return G().textures.IsValid(t) ? G().textures.records[t].format : 0; }
int cRenderGL::GetTextureLevels(int t) { return G().textures.IsValid(t) ? G().textures.records[t].levels : 1; }
bool cRenderGL::IsRenderTexture(int t) { return G().textures.IsValid(t) && G().textures.records[t].renderTexture; }

void cRenderGL::UpdateTexture(int texture, const cList<cImage*>& images, const cList<cBounds2>& rects) {
    cTextureTable& table = G().textures;
    if (!table.IsValid(texture) || table.IsFree(texture)) return;
    const cTextureRecord& r = table.records[texture];
    if (r.glTarget != GL_TEXTURE_2D || !r.glObject || r.format < 1 || r.format > 16) return;
    GLenum internalFormat, clientFormat, pixelType;
    if (!gl::GetFormatGL(r.format, false, &internalFormat, &clientFormat, &pixelType)) return;
    glBindTexture(GL_TEXTURE_2D, r.glObject);
    const int n = std::min(rects.count, images.count);
    for (int i = 0; i < n; ++i) {
        const cImage* img = images[i];
        if (!img || img->format != r.format || !img->data) continue;
        const cBounds2& rc = rects[i];
        const int x = int(rc.x0), y = int(rc.y0), w = int(rc.x1) - x, h = int(rc.y1) - y;
        // The patch lies inside level 0 and its image holds exactly its texels.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > r.width - w || y > r.height - h) continue;
        if (img->width != w || img->height != h || img->depth != 1) continue;
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, clientFormat, pixelType, img->data);
    }
}

// ---- Samplers

int cRenderGL::CreateSamplerState(int filter, int wrapU, int wrapV, int wrapW) {
    static const GLenum kMin[6] = {GL_NEAREST, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR,
                                   GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    auto wrap = [](int w) {
        return w == WrapClamp    ? GLenum(GL_CLAMP_TO_EDGE)
               : w == WrapMirror ? GLenum(GL_MIRRORED_REPEAT)
                                 : GLenum(GL_REPEAT);
    };
    if (filter < 0 || filter > 5) filter = FilterNearest;
    gl::SamplerStateRecord s;
    s.minFilter = kMin[filter];
    s.magFilter = filter == FilterNearest ? GL_NEAREST : GL_LINEAR;
    s.wrapS = wrap(wrapU), s.wrapT = wrap(wrapV), s.wrapR = wrap(wrapW);
    s.anisotropic = filter > 3;
    s.mipmapped = filter > 1;
    cList<gl::SamplerStateRecord>& list = G().samplers;
    for (int i = 0; i < list.count; ++i)
        if (list[i].SameAs(s)) return i;
    return list.Add(s);
}

void cRenderGL::SetTextureSampler(int texture, int samplerState) {
    G().textures.SetSampler(texture, samplerState, G().samplers.count);
}

void cRenderGL::SetTexture(int shaderSampler, int texture) {
    gl::Globals& g = G();
    const int shader = g.currentShader;
    if (shader < 0 || shader >= gl::Shaders().records.count) return;
    const gl::ShaderRecord& s = gl::Shaders().records[shader];
    if (shaderSampler < 0 || shaderSampler >= s.samplers.count || !g.textures.IsValid(texture)) return;
    const int state = g.textures.records[texture].samplerState;
    if (state < 0 || state >= g.samplers.count) return;
    if (g.textures.records[texture].glTarget == GL_RENDERBUFFER_EXT || !GL().glActiveTextureARB) return;
    GL().glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + s.samplers[shaderSampler].unit));
    if (!g.textures.records[texture].glTarget) ReloadTexture(texture);
    cTextureRecord& r = g.textures.records[texture];
    if (!r.glTarget) return;
    glEnable(r.glTarget);
    glBindTexture(r.glTarget, r.glObject);
    if (r.appliedSamplerState == state) return;
    r.appliedSamplerState = state;
    gl::SamplerStateRecord apply = g.samplers[state];
    if (apply.mipmapped && r.levels <= 1) {
        apply.minFilter = apply.magFilter = GL_LINEAR;
        apply.anisotropic = false;
    }
    gl::ApplySamplerState(r.glTarget, apply);
}

// ---- Render targets and depth buffers

int cRenderGL::CreateTexture(int width, int height, int format, bool cube, int reservedCount) {
    GLenum internalFormat, clientFormat, pixelType;
    if (IsCompressedTextureFormat(format) || !gl::GetFormatGL(format, true, &internalFormat, &clientFormat, &pixelType))
        return -1;
    // Cube faces are square.
    if (width < 1 || height < 1 || (cube && width != height) || !G().context) return -1;
    cTextureRecord r;
    r.format = format;
    r.depth = cube ? 0 : 1;
    r.cube = cube;
    r.renderTexture = true;
    r.reservedCount = reservedCount;
    r.glTarget = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GLuint object = 0;
    glGenTextures(1, &object);
    r.glObject = object;
    glBindTexture(r.glTarget, object);
    const int clamp = gl::ClampSampler(*this);
    gl::ApplySamplerState(r.glTarget, G().samplers[clamp]);
    r.appliedSamplerState = clamp;
    const int h = G().textures.Insert(r);
    ResizeTexture(h, width, height);
    return h;
}

int cRenderGL::CreateDepthBuffer(int texture, int format) {
    cTextureTable& table = G().textures;
    if (!IsDepthTextureFormat(format) || !table.IsValid(texture) || table.IsFree(texture) || !G().context ||
        !GL().glGenRenderbuffersEXT)
        return -1;
    const int width = table.records[texture].width, height = table.records[texture].height;
    cTextureRecord r;
    r.format = format;
    r.reservedCount = table.records[texture].reservedCount;
    r.glTarget = GL_RENDERBUFFER_EXT;
    GLuint object = 0;
    GL().glGenRenderbuffersEXT(1, &object);
    r.glObject = object;
    const int h = table.Insert(r);
    ResizeTexture(h, width, height);
    return h;
}

void cRenderGL::ResizeTexture(int texture, int width, int height) {
    gl::Globals& g = G();
    if (!g.textures.IsValid(texture)) return;
    cTextureRecord& r = g.textures.records[texture];
    // Only render textures and depth buffers have storage without data.
    const bool renderbuffer = r.glTarget == GL_RENDERBUFFER_EXT;
    if (!r.glObject || (!renderbuffer && !r.renderTexture) || width < 0 || height < 0) return;
    if (g.maxRenderTargetSize > 0) {
        width = std::min(width, g.maxRenderTargetSize);
        height = std::min(height, g.maxRenderTargetSize);
    }
    if (r.cube && width != height) return;
    if (width == r.width && height == r.height) return;
    GLenum internalFormat, clientFormat, pixelType;
    if (!gl::GetFormatGL(r.format, true, &internalFormat, &clientFormat, &pixelType)) return;
    r.width = width;
    r.height = height;
    if (renderbuffer) {
        GL().glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, r.glObject);
        GL().glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, width, height);
        GL().glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        return;
    }
    glBindTexture(r.glTarget, r.glObject);
    if (r.cube) {
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GLint(internalFormat), width, height, 0,
                         clientFormat, pixelType, nullptr);
    } else {
        glTexImage2D(r.glTarget, 0, GLint(internalFormat), width, height, 0, clientFormat, pixelType, nullptr);
    }
}

void cRenderGL::SetRenderTargets(const int* textures, int count, int depthBuffer, const int* faces) {
    gl::Globals& g = G();
    if (!GL().glBindFramebufferEXT) return;
    if (!textures) {
        g.targets = gl::BoundTargets{};
        if (g.framebuffer) {
            GL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, g.framebuffer);
            gl::DetachColour(0);
        }
        GL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return;
    }
    count = std::max(0, std::min(count, g.maxRenderTargets));
    GL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl::Framebuffer());
    gl::BoundTargets saved;
    saved.active = true;
    saved.count = count;
    saved.hasFaces = faces != nullptr;
    for (int i = 0; i < count; ++i) {
        if (!g.textures.IsValid(textures[i])) return;
        const cTextureRecord& r = g.textures.records[textures[i]];
        // A renderbuffer or a texture without a GL object cannot be a colour target.
        if (!r.glObject || r.glTarget == GL_RENDERBUFFER_EXT) return;
        GLenum textarget = GL_TEXTURE_2D;
        if (r.cube) {
            // A face outside 0..5 would name another target: refused.
            if (!faces || faces[i] < 0 || faces[i] > 5) return;
            textarget = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + faces[i]);
            saved.faces[i] = faces[i];
        }
        saved.textures[i] = textures[i];
        GL().glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GLenum(GL_COLOR_ATTACHMENT0_EXT + i), textarget, r.glObject,
                                       0);
    }
    gl::DetachColour(count);
    gl::SetDrawBuffers(count);
    // Depth: -1 detaches it, a depth buffer is attached, and any other handle
    // (a deleted or never made one) keeps the depth attachment as it was.
    const bool isDepthBuffer =
        g.textures.IsValid(depthBuffer) && g.textures.records[depthBuffer].glTarget == GL_RENDERBUFFER_EXT;
    if (depthBuffer == -1 || isDepthBuffer) {
        GLuint depth = 0, stencil = 0;
        if (isDepthBuffer) {
            depth = g.textures.records[depthBuffer].glObject;
            if (g.textures.records[depthBuffer].format == cImage::Depth24Stencil8) stencil = depth;
        }
        GL().glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
        GL().glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                          stencil);
        g.attachedDepth = isDepthBuffer ? depthBuffer : -1;
    }
    // What a borrowed use of the framebuffer object restores is the depth
    // buffer actually attached.
    saved.depthBuffer = g.attachedDepth;
    g.targets = saved;
}

bool cRenderGL::ReadRenderTarget(int texture, cImage* out) {
    gl::Globals& g = G();
    if (!out || !g.textures.IsValid(texture) || !GL().glBindFramebufferEXT) return false;
    const cTextureRecord& r = g.textures.records[texture];
    if (!r.renderTexture || r.glTarget == GL_RENDERBUFFER_EXT || !r.glObject || r.width < 1 || r.height < 1)
        return false;
    GLenum internalFormat, clientFormat, pixelType;
    if (!gl::GetFormatGL(r.format, false, &internalFormat, &clientFormat, &pixelType) || !pixelType) return false;
    out->Create(r.format, r.width, r.height, 1, 1);
    // A cube target is read from its first face.
    const GLenum textarget = r.cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X) : GLenum(GL_TEXTURE_2D);
    const bool complete = gl::AttachAlone(textarget, r.glObject);
    if (complete) glReadPixels(0, 0, r.width, r.height, clientFormat, pixelType, out->data);
    gl::DetachColour(0);
    GL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl::RestoreTargets(*this);
    return complete;
}

bool cRenderGL::IsFormatSupported(int format) {
    if (IsDepthTextureFormat(format)) return true;
    GLenum internalFormat, clientFormat, pixelType;
    if (IsCompressedTextureFormat(format) || !gl::GetFormatGL(format, true, &internalFormat, &clientFormat, &pixelType))
        return false;
    if (!G().context || !GL().glBindFramebufferEXT) return false;
    GLuint trial = 0;
    glGenTextures(1, &trial);
    glBindTexture(GL_TEXTURE_2D, trial);
    gl::ApplySamplerState(GL_TEXTURE_2D, G().samplers[gl::ClampSampler(*this)]);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), 32, 32, 0, clientFormat, pixelType, nullptr);
    const bool complete = gl::AttachAlone(GL_TEXTURE_2D, trial);
    gl::DetachColour(0);
    GL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &trial);
    gl::RestoreTargets(*this);
    return complete;
}

}  // namespace comms
