/*
 * Holds a grid of texels in one of two forms, moves it to and from disk, builds its chain of
 * reduced copies and answers tiled bilinear reads. At most one of Texels and LiteTexels is set at
 * a time, and that choice steers saving, halving and sampling. EnsureLoaded runs the usual path:
 * Load checks and reads the file, then BuildLevels halves the result until a side gets too short.
 * Sample and SampleHeight split a fractional level in two, LevelClip picks the clip for each part,
 * and FindCell and Mix do the bilinear read.
 */
#include "paint/libraries/material_clip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/tempfiles.h"
#include "comms/core/log.h"
#include "paint/strokes/packed_colour.h"

namespace paint {

namespace {

constexpr int64_t kMaxClipTexels = int64_t(1) << 28;  // 4 GiB of full texels

// The texel count of a size, or 0 when a side is not positive or the count
// is beyond what a clip holds.
int64_t TexelCount(int64_t sizeX, int64_t sizeY) {
    // Dividing the limit by sizeX, rather than multiplying the sides first, keeps the test itself
    // from overflowing. With sizeX = 65536 the limit leaves 4096 rows, so 65536 x 4097 gives 0.
    if (sizeX <= 0 || sizeY <= 0) return 0;
    if (sizeX > kMaxClipTexels || sizeY > kMaxClipTexels / sizeX) return 0;
    return sizeX * sizeY;
}

// A null string gives an empty one. The cast to unsigned char is needed because toupper is
// undefined for negative values other than EOF, and bytes above 127 are negative where char is
// signed.
std::string Upper(const char* s) {
    std::string u = s ? s : "";
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Cell lookup of the samplers: wrapped coordinates, the cell's corners and
// fractions; false for coordinates that are not numbers.
struct Cell {
    int i00, i10, i01, i11;
    float fx, fy;
};

// Rounds x - 0.5 to the nearest whole number, which is floor except at some whole x: ties go to
// even in the default rounding mode, so 2 gives 2, but 3 gives 2 and leaves a fraction of 1. The
// blend comes out the same, as a fraction of 1 puts the full weight on the next texel or level.
inline float CellFloor(float x) { return std::nearbyint(x - 0.49999999999f); }

// With sx = 8, u = -0.05 wraps to 0.95 and X = 7.6, so x0 = 7, fx = 0.6 and x1 wraps to 0: the
// last column blends into the first, which makes the tiling seamless.
bool FindCell(float u, float v, int sx, int sy, Cell& c) {
    if (sx <= 0 || sy <= 0) return false;
    u -= std::floor(u);
    if (u < 0) u += 1;
    v -= std::floor(v);
    if (v < 0) v += 1;
    const float X = u * float(sx), Y = v * float(sy);
    const float fx0 = CellFloor(X), fy0 = CellFloor(Y);
    // Written as negated comparisons so that NaN fails them; an infinite u has already become NaN
    // in the subtraction above. This has to come before the int conversion, which is undefined for
    // such values.
    if (!(fx0 >= -1 && fx0 <= float(sx)) || !(fy0 >= -1 && fy0 <= float(sy))) return false;
    int x0 = int(fx0), y0 = int(fy0);
    c.fx = X - fx0;
    c.fy = Y - fy0;
    // x0 can equal sx here, because a tiny negative u less its floor rounds to exactly 1; the
    // modulo brings it back to column 0.
    x0 = ((x0 % sx) + sx) % sx;
    y0 = ((y0 % sy) + sy) % sy;
    const int x1 = (x0 + 1) % sx, y1 = (y0 + 1) % sy;
    c.i00 = y0 * sx + x0;
    c.i10 = y0 * sx + x1;
    c.i01 = y1 * sx + x0;
    c.i11 = y1 * sx + x1;
    return true;
}

// a, b, cc and d belong to i00, i10, i01 and i11. With both fractions at 0.5 each corner weighs
// 0.25; with fx = 1 and fy = 0 the result is b.
inline float Mix(const Cell& c, float a, float b, float cc, float d) {
    return a + (b - a) * c.fx + (cc - a) * c.fy + c.fx * c.fy * (d - b - cc + a);
}

void Zero(float* v, int n) {
    for (int i = 0; i < n; ++i) v[i] = 0;
}

// Splits a fractional level into e and t; false for level 0 reads.
bool SplitLevel(float level, int* e, float* t) {
    // The negated test sends NaN to level 0 as well. Level 1.25 gives e = 1 and t = 0.25; level 1
    // gives e = 0 and t = 1, so the whole weight falls on e + 1.
    if (!(level > 0)) return false;
    // The cap of a million keeps the int conversion in range for huge levels, and leaves room for
    // the callers' e + 1.
    const float f = CellFloor(level);
    *e = int(std::min(f, 1.0e6f));
    *t = level - f;
    return true;
}

}  // namespace

MaterialClip::MaterialClip() = default;

MaterialClip::~MaterialClip() {
    FreeTexels();
    FreeLevels();
}

// The copies made by BuildLevels have empty Levels of their own, as the whole chain hangs on the
// first clip, so one pass over the list releases it.
void MaterialClip::FreeLevels() {
    for (MaterialClip* c : Levels) delete c;
    Levels.Free();
}

// Afterwards HasTexels is false and Levels is empty, so a later EnsureLoaded reads the file in
// FileName again and rebuilds the copies.
void MaterialClip::Clear() {
    FreeTexels();
    FreeLevels();
}

// The pointers must be nulled as well as deleted: HasTexels and the samplers test them, and a
// second call then deletes null, which does nothing.
void MaterialClip::FreeTexels() {
    delete[] Texels;
    delete[] LiteTexels;
    Texels = nullptr;
    LiteTexels = nullptr;
}

// The old texels go first, so two grids are not in memory together and the other form cannot stay
// set. A refused size or a failed allocation leaves both sides 0. Levels is not touched.
bool MaterialClip::CreateFull(int sizeX, int sizeY) {
    FreeTexels();
    const int64_t n = TexelCount(sizeX, sizeY);
    SizeX = n ? sizeX : 0;
    SizeY = n ? sizeY : 0;
    if (!n) return false;
    Texels = new (std::nothrow) ClipTexel[size_t(n)]();
    if (!Texels) SizeX = SizeY = 0;
    return Texels != nullptr;
}

bool MaterialClip::CreateLite(int sizeX, int sizeY) {
    FreeTexels();
    const int64_t n = TexelCount(sizeX, sizeY);
    SizeX = n ? sizeX : 0;
    SizeY = n ? sizeY : 0;
    if (!n) return false;
    LiteTexels = new (std::nothrow) ClipTexelLite[size_t(n)]();
    if (!LiteTexels) SizeX = SizeY = 0;
    return LiteTexels != nullptr;
}

bool MaterialClip::Save(const char* path) {
    if (!path || !*path) return false;
    FileName.Set(path);
    if (!HasTexels()) return false;
    // The form in memory picks the tag, so a full file that Load turned lite is written back as a
    // lite one.
    const bool full = Texels != nullptr;
    const uint32_t head[3] = {full ? kClipFullTag : kClipLiteTag, uint32_t(SizeX), uint32_t(SizeY)};
    const int64_t bytes = int64_t(SizeX) * SizeY * (full ? 16 : 12);
    const char* body = full ? reinterpret_cast<const char*>(Texels) : reinterpret_cast<const char*>(LiteTexels);

    const std::string target = diskfile::DiskPath(path, true);
    diskfile::MakeParentFolders(target);
    std::string part;
    // The temporary file sits beside the target, so the old clip stays whole until the finished
    // file is moved over it.
    const int h = tempfiles::CreateBeside(target, &part);
    if (h < 0) {
        FileWriteError().Set(2, path);
        return false;
    }
    bool ok = diskfile::Write(h, head, 12) == 12;
    // The piece size is an int, so the body goes out in parts of at most 1 GiB; the largest full
    // clip, 4 GiB, takes four. A short write ends the loop.
    for (int64_t done = 0; ok && done < bytes;) {
        const int n = int(std::min<int64_t>(bytes - done, 1 << 30));
        ok = diskfile::Write(h, body + done, n) == n;
        done += n;
    }
    // Synced before the move, so that the final name does not come to stand for data still on its
    // way to the disk. Close is called first in its expression, so the handle is released after a
    // failed write too.
    ok = ok && diskfile::Sync(h);
    ok = diskfile::Close(h) && ok;
    if (!ok) {
        FileWriteError().Set(1, path);
        diskfile::RemoveSource(part.c_str());
        return false;
    }
    if (!MoveFileOntoTarget(part.c_str(), path)) return false;
    // A clip converted from a picture replaces it once it is safely written.
    if (SourceFile.c_str()[0] && diskfile::DiskPath(SourceFile.c_str(), true) != target)
        diskfile::Remove(SourceFile.c_str());
    return true;
}

void MaterialClip::Load(const char* path) {
    FreeTexels();
    FileName.Set(path ? path : "");
    if (!path || !*path) return;
    if (Upper(path).find(".MCLP") == std::string::npos) {
        ImportFile(path, false);
        return;
    }
    const int h = diskfile::OpenRead(path);
    if (h < 0) return;
    const int64_t length = diskfile::Size(h);
    uint32_t head[3] = {0, 0, 0};
    const bool headOk = length >= 12 && diskfile::Read(h, head, 12) == 12;
    const bool full = head[0] == kClipFullTag, lite = head[0] == kClipLiteTag;
    const int64_t n = TexelCount(int64_t(head[1]), int64_t(head[2]));
    // A lite file of 64 x 64 must be 12 + 4096 * 12 = 49164 bytes long. The length is compared
    // before anything is allocated, so a short file with a large size in its header costs no
    // memory.
    const int64_t expected = 12 + n * (full ? 16 : 12);
    if (!headOk || !(full || lite) || n == 0 || head[1] > INT32_MAX || head[2] > INT32_MAX || length != expected) {
        comms::LogMessage("Material clip %s: not a clip file of the size it names, not loaded\n", path);
        diskfile::Close(h);
        // FreeTexels keeps the sizes, so they are zeroed here to agree with the missing texels.
        SizeX = SizeY = 0;
        return;
    }
    const bool made = full ? CreateFull(int(head[1]), int(head[2])) : CreateLite(int(head[1]), int(head[2]));
    if (!made) {
        comms::LogMessage("No memory for the material clip %s\n", path);
        diskfile::Close(h);
        return;
    }
    char* body = full ? reinterpret_cast<char*>(Texels) : reinterpret_cast<char*>(LiteTexels);
    const int64_t bytes = expected - 12;
    bool ok = true;
    for (int64_t done = 0; ok && done < bytes;) {
        const int want = int(std::min<int64_t>(bytes - done, 1 << 30));
        const int got = diskfile::Read(h, body + done, want);
        ok = got == want;
        done += got;
    }
    diskfile::Close(h);
    if (!ok) {
        comms::LogMessage("Material clip %s: read failed\n", path);
        FreeTexels();
        SizeX = SizeY = 0;
        return;
    }
    if (!full) return;
    // A white clip that erases nothing is kept lite.
    for (int64_t i = 0; i < n; ++i)
        if ((Texels[i].Color & 0xFFFFFFu) != 0xFFFFFFu || Texels[i].EraseMask != 0.0f) return;
    // Both arrays exist for a moment; when there is no room for the second, the full texels stay
    // and hold the same picture. Opacity goes from a byte to 0..1: 0x80FFFFFF becomes Alpha 128 /
    // 255, about 0.502.
    ClipTexelLite* lt = new (std::nothrow) ClipTexelLite[size_t(n)];
    if (!lt) return;
    for (int64_t i = 0; i < n; ++i)
        lt[i] = ClipTexelLite{float(Texels[i].Color >> 24) / 255.0f, Texels[i].Height, Texels[i].Specular};
    delete[] Texels;
    Texels = nullptr;
    LiteTexels = lt;
}

// A file that fails to load leaves HasTexels false, so it is tried again at the next call.
void MaterialClip::EnsureLoaded() {
    if (!FileName.c_str()[0] || HasTexels()) return;
    Load(FileName.c_str());
    BuildLevels();
}

MaterialClip* MaterialClip::MakeHalfSize() const {
    const int w = SizeX / 2, h = SizeY / 2;
    if (w < 8 || h < 8 || !HasTexels()) return nullptr;
    auto* half = new MaterialClip;
    // The copy takes this clip's form. The samplers depend on that, since SampleFull and
    // SampleLite return zeros for a level of the other form.
    const bool lite = LiteTexels != nullptr;
    if (!(lite ? half->CreateLite(w, h) : half->CreateFull(w, h))) {
        delete half;
        return nullptr;
    }
    // Block edges come from i * SizeY / h, so each source row falls in exactly one block: 17 rows
    // give h = 8, seven blocks of 2 rows and a last one of rows 14 to 16.
    for (int i = 0; i < h; ++i) {
        // In 64 bits: a tall clip (a side over 65535) overflows the products.
        const int r0 = int(int64_t(i) * SizeY / h), r1 = int(int64_t(i + 1) * SizeY / h);
        for (int j = 0; j < w; ++j) {
            const int c0 = int(int64_t(j) * SizeX / w), c1 = int(int64_t(j + 1) * SizeX / w);
            const float count = float((r1 - r0) * (c1 - c0));
            if (lite) {
                float a = 0, hh = 0, s = 0;
                for (int y = r0; y < r1; ++y)
                    for (int x = c0; x < c1; ++x) {
                        const ClipTexelLite& t = LiteTexels[y * SizeX + x];
                        a += t.Alpha;
                        hh += t.Height;
                        s += t.Specular;
                    }
                half->LiteTexels[i * w + j] = ClipTexelLite{a / count, hh / count, s / count};
            } else {
                float c[4] = {0, 0, 0, 0}, hh = 0, s = 0, e = 0;
                for (int y = r0; y < r1; ++y)
                    for (int x = c0; x < c1; ++x) {
                        const ClipTexel& t = Texels[y * SizeX + x];
                        float p[4];
                        UnpackColor(t.Color, p);
                        const float a = p[3] / 255;
                        // Weighting by opacity keeps clear texels from tinting the mean. One
                        // opaque red texel and three clear ones average to red 63.75 and opacity
                        // 0.25; dividing the two restores red 255, with the opacity left at a
                        // quarter.
                        for (int k = 0; k < 3; ++k) c[k] += p[k] * a;
                        c[3] += a;
                        hh += t.Height;
                        s += t.Specular;
                        e += t.EraseMask;
                    }
                for (float& x : c) x /= count;
                // A wholly clear block keeps colour 0 instead of dividing by zero.
                if (c[3] > 0)
                    for (int k = 0; k < 3; ++k) c[k] /= c[3];
                c[3] *= 255;
                ClampColor255(c);
                half->Texels[i * w + j] = ClipTexel{PackColor(c), hh / count, s / count, e / count};
            }
        }
    }
    return half;
}

// Each copy is halved from the one before it. 64 x 32 gives 32 x 16 and 16 x 8, then stops because
// 8 x 4 is too small. New texels get new copies only once Levels has been emptied, as Clear does.
void MaterialClip::BuildLevels() {
    if (Levels.count) return;
    for (MaterialClip* c = MakeHalfSize(); c; c = c->MakeHalfSize()) Levels.Add(c);
}

void MaterialClip::ResampleFrom(const MaterialClip& source) {
    if (source.SizeX <= 0 || source.SizeY <= 0 || !Texels || SizeX <= 0 || SizeY <= 0) return;
    // One smaller side is enough for the bilinear path, as the box filter below needs at least one
    // source texel for each target texel along both sides.
    if (source.SizeX < SizeX || source.SizeY < SizeY) {
        for (int y = 0; y < SizeY; ++y)
            for (int x = 0; x < SizeX; ++x) {
                float c[4], ch[4];
                source.Sample(float(x) / float(SizeX), float(y) / float(SizeY), c, ch, 0);
                for (float& k : c) k *= 255;
                ClampColor255(c);
                Texels[y * SizeX + x] = ClipTexel{PackColor(c), ch[0], ch[1], ch[2]};
            }
        return;
    }
    const int64_t n = int64_t(SizeX) * SizeY;
    struct Sum {
        float c[4], h, s, e;
        int count;
    };
    // Value-initialised, so sums and counts start at 0. When memory runs out this clip keeps its
    // texels as they were.
    Sum* sums = new (std::nothrow) Sum[size_t(n)]();
    if (!sums) return;
    for (int i = 0; i < source.SizeY; ++i)
        for (int j = 0; j < source.SizeX; ++j) {
            // Each source texel is added to the single target texel it falls in: from 5 columns to
            // 2, columns 0 to 2 go to column 0, and 3 and 4 to column 1.
            const int x = int(int64_t(j) * SizeX / source.SizeX), y = int(int64_t(i) * SizeY / source.SizeY);
            Sum& d = sums[int64_t(y) * SizeX + x];
            const int64_t k = int64_t(i) * source.SizeX + j;
            float p[4];
            if (source.Texels) {
                UnpackColor(source.Texels[k].Color, p);
                d.h += source.Texels[k].Height;
                d.s += source.Texels[k].Specular;
                d.e += source.Texels[k].EraseMask;
            } else if (source.LiteTexels) {
                p[0] = p[1] = p[2] = 255;
                p[3] = source.LiteTexels[k].Alpha * 255;
                d.h += source.LiteTexels[k].Height;
                d.s += source.LiteTexels[k].Specular;
            } else {
                p[0] = p[1] = p[2] = p[3] = 0;
            }
            for (int q = 0; q < 4; ++q) d.c[q] += p[q];
            ++d.count;
        }
    for (int64_t k = 0; k < n; ++k) {
        Sum& d = sums[k];
        if (!d.count) continue;
        const float inv = 1.0f / float(d.count);
        float c[4] = {d.c[0] * inv, d.c[1] * inv, d.c[2] * inv, d.c[3] * inv};
        ClampColor255(c);
        Texels[k] = ClipTexel{PackColor(c), d.h * inv, d.s * inv, d.e * inv};
    }
    delete[] sums;
}

// ---- sampling

const MaterialClip& MaterialClip::LevelClip(int level) const {
    // Levels past the end read the last copy, so callers can ask for e + 1 without knowing the
    // count. Before BuildLevels the clip itself answers for every level.
    if (level <= 0 || Levels.count == 0) return *this;
    return *Levels[std::min(level, Levels.count - 1)];
}

void MaterialClip::SampleFull(float u, float v, float colour[4], float channels[4], int level) const {
    const MaterialClip& m = LevelClip(level);
    Cell c;
    if (!m.Texels || !FindCell(u, v, m.SizeX, m.SizeY, c)) {
        Zero(colour, 4);
        Zero(channels, 4);
        return;
    }
    const ClipTexel &a = m.Texels[c.i00], &b = m.Texels[c.i10], &cc = m.Texels[c.i01], &d = m.Texels[c.i11];
    float pa[4], pb[4], pc[4], pd[4];
    UnpackColor(a.Color, pa);
    UnpackColor(b.Color, pb);
    UnpackColor(cc.Color, pc);
    UnpackColor(d.Color, pd);
    // The factor is 1 / 255 and takes the unpacked bytes to 0..1.
    for (int k = 0; k < 4; ++k) colour[k] = Mix(c, pa[k], pb[k], pc[k], pd[k]) * 0.003921569f;
    channels[0] = Mix(c, a.Height, b.Height, cc.Height, d.Height);
    channels[1] = Mix(c, a.Specular, b.Specular, cc.Specular, d.Specular);
    channels[2] = Mix(c, a.EraseMask, b.EraseMask, cc.EraseMask, d.EraseMask);
    channels[3] = 0;
}

void MaterialClip::SampleLite(float u, float v, float out[3], int level) const {
    const MaterialClip& m = LevelClip(level);
    Cell c;
    if (!m.LiteTexels || !FindCell(u, v, m.SizeX, m.SizeY, c)) {
        Zero(out, 3);
        return;
    }
    const ClipTexelLite &a = m.LiteTexels[c.i00], &b = m.LiteTexels[c.i10], &cc = m.LiteTexels[c.i01],
                        &d = m.LiteTexels[c.i11];
    out[0] = Mix(c, a.Alpha, b.Alpha, cc.Alpha, d.Alpha);
    out[1] = Mix(c, a.Height, b.Height, cc.Height, d.Height);
    out[2] = Mix(c, a.Specular, b.Specular, cc.Specular, d.Specular);
}

// Past the last copy both reads hit the same clip, so the blend returns that value whatever t is.
// A lite clip reads as white, with its Alpha as the opacity and no erasing.
void MaterialClip::Sample(float u, float v, float colour[4], float channels[4], float level) const {
    int e = 0;
    float t = 0;
    const bool blend = SplitLevel(level, &e, &t);
    if (LiteTexels) {
        float s[3];
        SampleLite(u, v, s, blend ? e : 0);
        if (blend) {
            float s2[3];
            SampleLite(u, v, s2, e + 1);
            for (int k = 0; k < 3; ++k) s[k] = (1 - t) * s[k] + t * s2[k];
        }
        colour[0] = colour[1] = colour[2] = 1;
        colour[3] = s[0];
        channels[0] = s[1];
        channels[1] = s[2];
        channels[2] = channels[3] = 0;
        return;
    }
    if (!Texels) {
        Zero(colour, 4);
        Zero(channels, 4);
        return;
    }
    SampleFull(u, v, colour, channels, blend ? e : 0);
    if (!blend) return;
    float c2[4], ch2[4];
    SampleFull(u, v, c2, ch2, e + 1);
    for (int k = 0; k < 4; ++k) {
        colour[k] = (1 - t) * colour[k] + t * c2[k];
        channels[k] = (1 - t) * channels[k] + t * ch2[k];
    }
}

float MaterialClip::SampleHeightAt(float u, float v, int level) const {
    if (LiteTexels) {
        float s[3];
        SampleLite(u, v, s, level);
        return s[1];
    }
    if (!Texels) return 0.0f;
    float c[4], ch[4];
    SampleFull(u, v, c, ch, level);
    return ch[0];
}

float MaterialClip::SampleHeight(float u, float v, float level) const {
    int e = 0;
    float t = 0;
    if (!SplitLevel(level, &e, &t)) return SampleHeightAt(u, v, 0);
    return (1 - t) * SampleHeightAt(u, v, e) + t * SampleHeightAt(u, v, e + 1);
}

float MaterialClip::HeightAt(float u, float v) const {
    Cell c;
    if (!Texels || !FindCell(u, v, SizeX, SizeY, c)) return 0.0f;
    return Mix(c, Texels[c.i00].Height, Texels[c.i10].Height, Texels[c.i01].Height, Texels[c.i11].Height);
}

comms::cVec3 MaterialClip::HeightGradient(float u, float v) const {
    if (SizeX <= 0 || SizeY <= 0) return comms::cVec3(0, 0, 1);
    // Half a texel each way makes the difference span one texel: at SizeX = 256, du is 1 / 512.
    // The z part is above zero, so level ground still leaves a vector that can be normalised.
    // HeightAt reads full texels, so a lite clip gives (0, 0, 1).
    const float du = 0.5f / float(SizeX), dv = 0.5f / float(SizeY);
    const float gx = HeightAt(u + du, v) - HeightAt(u - du, v);
    const float gy = HeightAt(u, v + dv) - HeightAt(u, v - dv);
    comms::cVec3 n(gx, gy, 1.0f / float(SizeX));
    n.Normalize();
    return n;
}

void MaterialClip::ChooseHeightScale() {
    float lo = 1e20f, hi = -1e20f;
    const int64_t n = int64_t(SizeX) * SizeY;
    for (int64_t i = 0; i < n; ++i) {
        const float h = Texels ? Texels[i].Height : (LiteTexels ? LiteTexels[i].Height : 0.0f);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // Heights from -0.25 to 0.1 give m = 0.25 and a scale of 0.5. With no texels lo and hi still
    // hold their huge start values, which is why n is tested first.
    const float m = n ? std::max(std::fabs(lo), std::fabs(hi)) : 0.0f;
    ClipHeightScale = m > 0 ? 2 * m : 2.0f;
}

}  // namespace paint
