// Textures from files and images, patches, render textures and depth buffers,
// read-back, sampler states and texture binding.

#include <cstring>

#include "comms/render/dx/render_dx.h"

namespace comms {

namespace dx {

d3d9::Format DeviceFormat(int format) {
    using namespace d3d9;
    static const Format table[29] = {
        FMT_UNKNOWN, FMT_L8, FMT_A8L8, FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_L16, FMT_G16R16, FMT_UNKNOWN,
        FMT_A16B16G16R16, FMT_R16F, FMT_G16R16F, FMT_UNKNOWN, FMT_A16B16G16R16F, FMT_R32F, FMT_G32R32F, FMT_UNKNOWN,
        FMT_A32B32G32R32F, FMT_UNKNOWN, FMT_R5G6B5, FMT_A4R4G4B4, FMT_A2B10G10R10, FMT_D16, FMT_D24X8, FMT_D24S8,
        FMT_DXT1, FMT_DXT3, FMT_DXT5, FMT_UNKNOWN, FMT_UNKNOWN};
    return format >= 0 && format < 29 ? table[format] : FMT_UNKNOWN;
}

bool IsBlock(int format) { return format >= cImage::Dxt1 && format <= cImage::Dxt5; }

// Packed bytes of one row (one block row for DXT) and the row count of a level.
int PackedRow(int format, int width) {
    if (IsBlock(format)) return (width + 3) / 4 * (format == cImage::Dxt1 ? 8 : 16);
    return width * cImage::GetBytesPerTexel(format);
}
int RowCount(int format, int height) { return IsBlock(format) ? (height + 3) / 4 : height; }

// Copies `rows` packed rows into memory of the given pitch, exchanging bytes 0
// and 2 of each four-byte texel when `swap` is set.
void CopyRows(uint8_t* dst, int pitch, const uint8_t* src, int row, int rows, bool swap) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = dst + size_t(y) * pitch;
        const uint8_t* s = src + size_t(y) * row;
        if (!swap) {
            std::memcpy(d, s, size_t(row));
            continue;
        }
        const int texels = row / 4;
        for (int x = 0; x < texels; ++x) {
            uint32_t v;
            std::memcpy(&v, s + 4 * x, 4);
            v = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
            std::memcpy(d + 4 * x, &v, 4);
        }
    }
}

int LevelSide(int size, int level) {
    int s = size >> level;
    return s > 0 ? s : 1;
}

namespace {

class DXTextureDevice final : public cTextureDevice {
public:
    bool Upload(const cImage& image, cTextureRecord& record, cImage* scratch) override {
        return UploadImage(image, record, scratch);
    }
    void Release(cTextureRecord& record) override { ReleaseTextureObjects(record); }
};

}  // namespace

cTextureDevice& TextureDevice() {
    static DXTextureDevice device;
    return device;
}

void ReleaseTextureObjects(cTextureRecord& r) {
    Globals& g = G();
    if (r.surfaces) {
        for (int i = 0; i < r.SurfaceCount(); ++i)
            if (r.surfaces[i]) static_cast<d3d9::Surface*>(r.surfaces[i])->ReleaseSurface();
        delete[] r.surfaces;
        r.surfaces = nullptr;
    }
    if (r.device) {
        auto* t = static_cast<d3d9::BaseTexture*>(r.device);
        for (int s = 0; s < kTextureStages; ++s)
            if (g.bound[s] == t) {
                if (g.device) g.device->SetTexture(uint32_t(s), nullptr);
                g.bound[s] = nullptr;
            }
        t->Release();
        r.device = nullptr;
    }
}

bool UploadImage(const cImage& image, cTextureRecord& record, cImage* scratch) {
    Globals& g = G();
    cImage local;
    cImage* work = scratch ? scratch : &local;
    const cImage* img = &image;
    if (cRender::GetPow2Upload() && !IsPow2Size(img->width, img->height)) {
        img = Pow2UploadImage(img, work);
        if (!img) return false;
    }
    record.width = img->width;
    record.height = img->height;
    record.depth = img->depth;
    record.levels = img->mipCount;
    record.cube = img->depth == 0;
    const d3d9::Format deviceFormat = DeviceFormat(img->format);
    if (img->format == cImage::Rgb8) {
        if (img != work) work->Copy(*img);
        if (!work->ConvertTo(cImage::Rgba8)) return false;
        img = work;
    }
    record.format = img->format;
    if (deviceFormat == d3d9::FMT_UNKNOWN || !img->data || record.width < 1 || record.height < 1 || record.levels < 1 ||
        !g.device)
        return false;
    // The faces of a cube texture are square: a taller image would overrun them.
    if (record.cube && record.width != record.height) return false;

    const bool swap = img->format == cImage::Rgba8;
    const uint32_t levels = uint32_t(record.levels);
    d3d9::Texture* tex2d = nullptr;
    d3d9::CubeTexture* cube = nullptr;
    d3d9::VolumeTexture* volume = nullptr;
    d3d9::HRESULT hr;
    if (record.cube)
        hr = g.device->CreateCubeTexture(uint32_t(record.width), levels, 0, deviceFormat, d3d9::POOL_MANAGED, &cube);
    else if (record.depth > 1)
        hr = g.device->CreateVolumeTexture(uint32_t(record.width), uint32_t(record.height), uint32_t(record.depth),
                                           levels, 0, deviceFormat, d3d9::POOL_MANAGED, &volume);
    else
        hr = g.device->CreateTexture(uint32_t(record.width), uint32_t(record.height), levels, 0, deviceFormat,
                                     d3d9::POOL_MANAGED, &tex2d);
    if (d3d9::Failed(hr)) return false;
    record.device = cube ? static_cast<d3d9::BaseTexture*>(cube)
                         : volume ? static_cast<d3d9::BaseTexture*>(volume) : static_cast<d3d9::BaseTexture*>(tex2d);

    for (int i = 0; i < 127 && i < img->mipCount; ++i) {
        const uint8_t* src = img->GetMipData(i);
        if (!src) break;
        const int w = LevelSide(img->width, i), h = LevelSide(img->height, i);
        const int row = PackedRow(img->format, w), rows = RowCount(img->format, h);
        if (cube) {
            const size_t face = size_t(row) * rows;
            for (uint32_t f = 0; f < 6; ++f, src += face) {
                d3d9::LockedRect lr;
                if (d3d9::Failed(cube->LockRect(f, uint32_t(i), &lr, nullptr, 0))) continue;
                CopyRows(static_cast<uint8_t*>(lr.bits), lr.pitch, src, row, rows, swap);
                cube->UnlockRect(f, uint32_t(i));
            }
        } else if (volume) {
            d3d9::LockedBox lb;
            if (d3d9::Failed(volume->LockBox(uint32_t(i), &lb, nullptr, 0))) continue;
            const int slices = LevelSide(img->depth, i);
            for (int z = 0; z < slices; ++z)
                CopyRows(static_cast<uint8_t*>(lb.bits) + size_t(z) * lb.slicePitch, lb.rowPitch,
                         src + size_t(z) * row * rows, row, rows, swap);
            volume->UnlockBox(uint32_t(i));
        } else {
            d3d9::LockedRect lr;
            if (d3d9::Failed(tex2d->LockRect(uint32_t(i), &lr, nullptr, 0))) continue;
            CopyRows(static_cast<uint8_t*>(lr.bits), lr.pitch, src, row, rows, swap);
            tex2d->UnlockRect(uint32_t(i));
        }
    }
    return true;
}

bool CreateRenderSurfaces(cTextureRecord& r) {
    Globals& g = G();
    const d3d9::Format f = DeviceFormat(r.format);
    if (!g.device) return false;
    if (IsDepthTextureFormat(r.format)) {
        if (!r.surfaces) r.surfaces = new void*[1]{};
        d3d9::Surface* s = nullptr;
        if (d3d9::Failed(g.device->CreateDepthStencilSurface(uint32_t(r.width), uint32_t(r.height), f, 0, 0, false, &s))) {
            delete[] r.surfaces;
            r.surfaces = nullptr;
            return false;
        }
        r.surfaces[0] = s;
        return true;
    }
    if (r.cube) {
        d3d9::CubeTexture* cube = nullptr;
        if (d3d9::Failed(g.device->CreateCubeTexture(uint32_t(r.width), 1, d3d9::USAGE_RENDERTARGET, f,
                                                     d3d9::POOL_DEFAULT, &cube)))
            return false;
        r.device = static_cast<d3d9::BaseTexture*>(cube);
        if (!r.surfaces) r.surfaces = new void*[6]{};
        for (uint32_t face = 0; face < 6; ++face) {
            d3d9::Surface* s = nullptr;
            cube->GetCubeMapSurface(face, 0, &s);
            r.surfaces[face] = s;
        }
        return true;
    }
    d3d9::Texture* tex = nullptr;
    if (d3d9::Failed(g.device->CreateTexture(uint32_t(r.width), uint32_t(r.height), 1, d3d9::USAGE_RENDERTARGET, f,
                                             d3d9::POOL_DEFAULT, &tex)))
        return false;
    r.device = static_cast<d3d9::BaseTexture*>(tex);
    if (!r.surfaces) r.surfaces = new void*[1]{};
    d3d9::Surface* s = nullptr;
    tex->GetSurfaceLevel(0, &s);
    r.surfaces[0] = s;
    return true;
}

SamplerRecord DeriveSampler(int filter, int wrapU, int wrapV, int wrapW) {
    auto address = [](int wrap) {
        return uint32_t(wrap == WrapClamp ? d3d9::TADDRESS_CLAMP : wrap == WrapMirror ? d3d9::TADDRESS_MIRROR
                                                                                       : d3d9::TADDRESS_WRAP);
    };
    SamplerRecord s;
    s.minFilter = s.magFilter =
        filter >= 4 ? d3d9::TEXF_ANISOTROPIC : filter != 0 ? d3d9::TEXF_LINEAR : d3d9::TEXF_POINT;
    s.mipFilter = (filter == 3 || filter == 5) ? d3d9::TEXF_LINEAR : filter > 1 ? d3d9::TEXF_POINT : d3d9::TEXF_NONE;
    s.anisotropic = filter > 3;
    s.mipmapped = filter > 1;
    s.addressU = address(wrapU), s.addressV = address(wrapV), s.addressW = address(wrapW);
    return s;
}

}  // namespace dx

using dx::G;

// ---- Texture table operations (shared bookkeeping, Direct3D uploads)

int cRenderDX::GetTexture(const char* fileName) { return G().textures.Find(fileName, dx::TextureDevice()); }
void cRenderDX::ReloadTextures() { G().textures.ReloadAll(dx::TextureDevice()); }
void cRenderDX::ReloadTexturesByName(const char* fileName) {
    G().textures.ReloadByName(fileName, dx::TextureDevice());
}
bool cRenderDX::ReloadTexture(int texture) { return G().textures.Reload(texture, dx::TextureDevice()); }
void cRenderDX::UnloadTextures() { G().textures.Unload(dx::TextureDevice()); }
int cRenderDX::CreateTextureFromImage(const cImage* image) {
    return G().textures.CreateFromImage(image, dx::TextureDevice());
}
int cRenderDX::LoadTexture(const char* fileName) { return G().textures.Load(fileName, dx::TextureDevice()); }
void cRenderDX::DeleteTexture(int texture) { G().textures.Delete(texture, dx::TextureDevice()); }

const cTextureRecord* cRenderDX::GetTextureRecord(int texture) { return G().textures.Record(texture); }
int cRenderDX::GetTextureWidth(int t) { return G().textures.IsValid(t) ? G().textures.records[t].width : -1; }
int cRenderDX::GetTextureHeight(int t) { return G().textures.IsValid(t) ? G().textures.records[t].height : -1; }
int cRenderDX::GetTextureDepth(int t) { return G().textures.IsValid(t) ? G().textures.records[t].depth : -1; }
int cRenderDX::GetTextureFormat(int t) { return G().textures.IsValid(t) ? G().textures.records[t].format : 0; }
int cRenderDX::GetTextureLevels(int t) { return G().textures.IsValid(t) ? G().textures.records[t].levels : 1; }
bool cRenderDX::IsRenderTexture(int t) { return G().textures.IsValid(t) && G().textures.records[t].renderTexture; }

void cRenderDX::UpdateTexture(int texture, const cList<cImage*>& images, const cList<cBounds2>& rects) {
    cTextureTable& table = G().textures;
    if (!table.IsValid(texture) || table.IsFree(texture)) return;
    cTextureRecord& r = table.records[texture];
    if (!r.device || r.depth != 1 || r.format > 16 || r.format < 1 || r.cube) return;
    auto* tex = static_cast<d3d9::BaseTexture*>(r.device);
    if (tex->GetType() != d3d9::RTYPE_TEXTURE) return;
    auto* t2d = static_cast<d3d9::Texture*>(tex);
    d3d9::LockedRect lr;
    if (d3d9::Failed(t2d->LockRect(0, &lr, nullptr, d3d9::LOCK_NO_DIRTY_UPDATE))) return;
    const int b = cImage::GetBytesPerTexel(r.format);
    const bool swap = r.format == cImage::Rgba8;
    const int n = rects.count < images.count ? rects.count : images.count;
    for (int i = 0; i < n; ++i) {
        const cImage* img = images[i];
        if (!img || img->format != r.format || !img->data) continue;
        const cBounds2& rc = rects[i];
        const int x = int(rc.x0), y = int(rc.y0), w = int(rc.x1 - rc.x0), h = int(rc.y1 - rc.y0);
        // A patch must lie inside level 0 and its image hold exactly w x h texels.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > r.width || y + h > r.height) continue;
        if (img->width != w || img->height != h || img->depth != 1) continue;
        dx::CopyRows(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch + size_t(x) * b, lr.pitch, img->data, w * b,
                 h, swap);
        d3d9::Rect dirty;
        dirty.left = x, dirty.top = y, dirty.right = x + w, dirty.bottom = y + h;
        t2d->AddDirtyRect(&dirty);
    }
    t2d->UnlockRect(0);
}

// ---- Samplers

int cRenderDX::CreateSamplerState(int filter, int wrapU, int wrapV, int wrapW) {
    cList<dx::SamplerRecord>& list = G().samplers;
    const dx::SamplerRecord s = dx::DeriveSampler(filter, wrapU, wrapV, wrapW);
    for (int i = 0; i < list.count; ++i)
        if (list[i].SameAs(s)) return i;
    return list.Add(s);
}

void cRenderDX::SetTextureSampler(int texture, int samplerState) {
    G().textures.SetSampler(texture, samplerState, G().samplers.count);
}

void cRenderDX::SetTexture(int shaderSampler, int texture) {
    dx::Globals& g = G();
    if (g.currentShader < 0 || g.currentShader >= g.shaders.count) return;
    const dx::ShaderRecord& shader = g.shaders[g.currentShader];
    if (shaderSampler < 0 || shaderSampler >= shader.samplerUnits.count || !g.textures.IsValid(texture)) return;
    if (g.textures.records[texture].samplerState < 0 || g.textures.records[texture].samplerState >= g.samplers.count)
        return;
    const int stage = shader.samplerUnits[shaderSampler];
    if (stage < 0 || stage >= dx::kTextureStages) return;
    dx::SamplerRecord s = g.samplers[g.textures.records[texture].samplerState];
    if (!g.textures.records[texture].device) ReloadTexture(texture);
    cTextureRecord& r = g.textures.records[texture];
    auto* tex = static_cast<d3d9::BaseTexture*>(r.device);
    g.device->SetTexture(uint32_t(stage), tex);
    g.bound[stage] = tex;
    if (s.mipmapped && r.levels <= 1) {
        s.minFilter = s.magFilter = d3d9::TEXF_LINEAR;
        s.mipFilter = d3d9::TEXF_NONE;
        s.anisotropic = false;
    }
    const uint32_t st = uint32_t(stage);
    g.device->SetSamplerState(st, d3d9::SAMP_MINFILTER, s.minFilter);
    g.device->SetSamplerState(st, d3d9::SAMP_MAGFILTER, s.magFilter);
    g.device->SetSamplerState(st, d3d9::SAMP_MIPFILTER, s.mipFilter);
    g.device->SetSamplerState(st, d3d9::SAMP_ADDRESSU, s.addressU);
    g.device->SetSamplerState(st, d3d9::SAMP_ADDRESSV, s.addressV);
    g.device->SetSamplerState(st, d3d9::SAMP_ADDRESSW, s.addressW);
    g.device->SetSamplerState(st, d3d9::SAMP_MAXANISOTROPY, s.anisotropic ? g.caps.maxAnisotropy : 1);
}

// ---- Render textures and depth buffers

int cRenderDX::CreateTexture(int width, int height, int format, bool cube, int reservedCount) {
    if (IsCompressedTextureFormat(format) || width <= 0 || height <= 0 ||
        dx::DeviceFormat(format) == d3d9::FMT_UNKNOWN)
        return -1;
    cTextureRecord r;
    r.format = format;
    r.width = width;
    r.height = height;
    r.depth = cube ? 0 : 1;
    r.cube = cube;
    r.renderTexture = true;
    r.reservedCount = reservedCount;
    if (!dx::CreateRenderSurfaces(r)) {
        dx::ReleaseTextureObjects(r);
        return -1;
    }
    return G().textures.Insert(r);
}

int cRenderDX::CreateDepthBuffer(int texture, int format) {
    cTextureTable& table = G().textures;
    if (!IsDepthTextureFormat(format) || !table.IsValid(texture) || !table.records[texture].renderTexture) return -1;
    const cTextureRecord& colour = table.records[texture];
    cTextureRecord r;
    r.format = format;
    r.width = colour.width;
    r.height = colour.height;
    r.reservedCount = colour.reservedCount;
    if (!dx::CreateRenderSurfaces(r)) return -1;
    return table.Insert(r);
}

void cRenderDX::SetRenderTargets(const int* textures, int count, int depthBuffer, const int* faces) {
    dx::Globals& g = G();
    const int maxTargets = int(g.caps.numSimultaneousRTs);
    if (!textures) {
        g.device->SetRenderTarget(0, g.backBuffer);
        for (int i = 1; i < maxTargets; ++i) g.device->SetRenderTarget(uint32_t(i), nullptr);
        g.device->SetDepthStencilSurface(g.backDepth);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (!g.textures.IsValid(textures[i])) return;
        const cTextureRecord& r = g.textures.records[textures[i]];
        int index = 0;
        if (r.cube) {
            // A face outside 0..5 would read past the six surfaces: refused.
            if (!faces || faces[i] < 0 || faces[i] > 5) return;
            index = faces[i];
        }
        if (!r.surfaces || !r.surfaces[index]) return;
        g.device->SetRenderTarget(uint32_t(i), static_cast<d3d9::Surface*>(r.surfaces[index]));
    }
    for (int i = count; i < maxTargets; ++i) g.device->SetRenderTarget(uint32_t(i), nullptr);
    if (depthBuffer == -1) {
        g.device->SetDepthStencilSurface(nullptr);
    } else if (g.textures.IsValid(depthBuffer) && g.textures.records[depthBuffer].surfaces) {
        g.device->SetDepthStencilSurface(static_cast<d3d9::Surface*>(g.textures.records[depthBuffer].surfaces[0]));
    }
}

void cRenderDX::ResizeTexture(int texture, int width, int height) {
    cTextureTable& table = G().textures;
    if (!table.IsValid(texture)) return;
    cTextureRecord& r = table.records[texture];
    if (r.width == width && r.height == height) return;
    dx::ReleaseTextureObjects(r);
    r.width = width;
    r.height = height;
    dx::CreateRenderSurfaces(r);
}

bool cRenderDX::ReadRenderTarget(int texture, cImage* out) {
    dx::Globals& g = G();
    if (!g.textures.IsValid(texture)) return false;
    const cTextureRecord& r = g.textures.records[texture];
    if (!r.renderTexture || !r.surfaces || !r.surfaces[0]) return false;
    d3d9::Surface* copy = nullptr;
    if (d3d9::Failed(g.device->CreateOffscreenPlainSurface(uint32_t(r.width), uint32_t(r.height),
                                                           dx::DeviceFormat(r.format), d3d9::POOL_SYSTEMMEM, &copy)))
        return false;
    d3d9::LockedRect lr;
    if (d3d9::Failed(g.device->GetRenderTargetData(static_cast<d3d9::Surface*>(r.surfaces[0]), copy)) ||
        d3d9::Failed(copy->LockRect(&lr, nullptr, d3d9::LOCK_READONLY))) {
        copy->Release();
        return false;
    }
    out->Create(r.format, r.width, r.height, 1, 1);
    const int row = dx::PackedRow(r.format, r.width);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(out->data + size_t(y) * row, static_cast<const uint8_t*>(lr.bits) + size_t(y) * lr.pitch,
                    size_t(row));
    copy->UnlockRect();
    out->SwapChannels(0, 2);
    out->FlipVertical();
    copy->Release();
    return true;
}

}  // namespace comms
