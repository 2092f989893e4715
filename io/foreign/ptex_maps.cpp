#include "io/foreign/ptex_maps.h"

#include <Imath/half.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "comms/core/log.h"
#include "io/exchange/map_files.h"
#include "io/exchange/model_import.h"
#include "paint/layers/layers.h"
#include "platform/ptex/ptex_codec.h"
#include "platform/win32/diskfile.h"
#include "scene/file/paint_undo.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/panels/panel_builders.h"
#include "ui/options/option_values.h"
#include "voxel/extensions/ptex_resolution.h"

namespace io {
namespace {

using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::PaintScene;
using scene::PatchMicroVertex;
using scene::SubFaceList;

// Ptex faces per task of the data pass and per part of its undo record.
constexpr size_t kFacesPerPart = 128;

// The fields of the current layer's texels that an import of the kind writes.
uint32_t ImportedFields(int kind) {
    if (kind == 0) return scene::kLayerColor | scene::kLayerOpacity;
    if (kind == 1) return scene::kLayerColor;
    return scene::kLayerDisplacement;
}

// Faces of more texels per side than this are neither written nor read.
constexpr int kMaxImportLog2 = 13;

struct KindLayout {
    ptex::DataType type;
    int channels;
    int alpha;
};
constexpr KindLayout kLayouts[5] = {
    {ptex::kUInt8, 4, 3}, {ptex::kUInt8, 1, -1}, {ptex::kFloat, 1, -1}, {ptex::kFloat, 3, -1}, {ptex::kFloat, 3, -1}};

// The Ptex face's grid when it has one: n and its n x n scene faces.
const SubFaceList* GridOf(const PaintScene& s, int face, int& n) {
    const SubFaceList* list = s.SubFaceLists[face];
    n = list ? list->GridWidth : 0;
    if (!list || n <= 0 || n > 4096 || list->Faces.count < n * n) return nullptr;
    return list;
}

// The four corner vertices c0..c3 of a grid, false when its vertex grid is short.
bool Corners(const SubFaceList& list, int n, int c[4]) {
    const int points = (n + 1) * (n + 1);
    if (list.Vertices.count < points) return false;
    c[0] = list.Vertices[0];
    c[1] = list.Vertices[n];
    c[2] = list.Vertices[points - 1];
    c[3] = list.Vertices[(n + 1) * n];
    return true;
}

int Log2Ceil(int64_t extent) {
    int k = 0;
    while (k < ptex::kMaxLog2 && (int64_t(1) << k) < extent) ++k;
    return k;
}

bool ValidFace(const PaintScene& s, int f) {
    return f >= 0 && f < s.Faces.NValues && s.Faces[f].MicroVertices && s.Faces[f].Width > 0 &&
           s.Faces[f].Height > 0;
}

// Edge table: sorted vertex pair → {Ptex face, edge}, in one sorted vector.
struct EdgeEntry {
    uint64_t key;
    int32_t face;
    int32_t edge;
    bool operator<(const EdgeEntry& o) const {
        return key != o.key ? key < o.key : (face != o.face ? face < o.face : edge < o.edge);
    }
};
uint64_t EdgeKey(int a, int b) {
    const uint32_t lo = uint32_t(std::min(a, b)), hi = uint32_t(std::max(a, b));
    return uint64_t(lo) << 32 | hi;
}

// The entry of another face on the edge, or null.
const EdgeEntry* Neighbour(const std::vector<EdgeEntry>& table, uint64_t key, int face) {
    auto it = std::lower_bound(table.begin(), table.end(), EdgeEntry{key, INT32_MIN, INT32_MIN});
    for (; it != table.end() && it->key == key; ++it)
        if (it->face != face) return &*it;
    return nullptr;
}

uint8_t ToByte(double value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value * 255.0);
    if (t > 9.2e18 || t < -9.2e18) return 0;
    return uint8_t(int64_t(t) & 255);
}

// Work tables of one reading thread, kept from face to face.
struct ReadScratch {
    std::vector<uint8_t> data;
    std::vector<int64_t> columns, rows;
};

// One file face into the current layer of its sub-faces; false when its
// data is damaged.
bool ReadFace(PaintScene& s, const ptex::Texture& texture, int f, int kind, bool flip, ReadScratch& scratch) {
    const int C = texture.NumChannels();
    const uint32_t type = texture.GetDataType();
    const int pixel = texture.PixelSize();
    const int channelBytes = ptex::DataSize(type);
    // 8-bit colour of three or four channels, the common case, takes a
    // shorter way with the same results.
    const bool byteColour = kind == 0 && type == ptex::kUInt8 && (C == 3 || C == 4);
    int n = 0;
    const SubFaceList* list = GridOf(s, f, n);
    if (!list) return true;
    const ptex::FaceInfo& info = texture.GetFaceInfo(f);
    const int rowLength = info.UWidth();
    const int P = flip ? info.UWidth() : info.VHeight(), Q = flip ? info.VHeight() : info.UWidth();
    std::vector<uint8_t>& data = scratch.data;
    data.resize(size_t(info.UWidth()) * info.VHeight() * pixel);
    if (!texture.GetData(f, data.data())) return false;
    for (int m = 0; m < n; ++m)
        for (int j = 0; j < n; ++j) {
            const int face = list->Faces[m * n + j];
            if (!ValidFace(s, face)) continue;
            scene::FaceLayerBlock* block = paint::GetCurrentLayerData(s, face, true);
            if (!block || !block->Data) continue;
            FacePatch& p = s.Faces[face];
            const int W = p.Width, H = p.Height;
            // The file texel of each column and row, as offsets into the face's data.
            scratch.columns.resize(size_t(W));
            scratch.rows.resize(size_t(H));
            // A grid that fits the file face is read texel for texel, as the
            // export wrote it (the rest of a power of two is padding); a
            // larger one spreads the file's texels over its own.
            const bool wholeX = int64_t(W) * n <= P, wholeY = int64_t(H) * n <= Q;
            for (int x = 0; x < W; ++x) {
                const int64_t X = wholeX ? int64_t(W) * j + x : int64_t(W * j + x) * P / (int64_t(W) * n);
                scratch.columns[size_t(x)] = flip ? X : X * rowLength;
            }
            for (int y = 0; y < H; ++y) {
                const int64_t Y = wholeY ? int64_t(H) * m + y : int64_t(H * m + y) * Q / (int64_t(H) * n);
                scratch.rows[size_t(y)] = flip ? Y * rowLength : Y;
            }
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int64_t source = scratch.columns[size_t(x)] + scratch.rows[size_t(y)];
                    const uint8_t* raw = data.data() + size_t(source) * pixel;
                    LayerMicroVertex& t = block->Data[y * W + x];
                    if (byteColour) {
                        t.Color = (t.Color & 0xFF000000u) | uint32_t(raw[0]) << 16 | uint32_t(raw[1]) << 8 | raw[2];
                        if (C == 4) t.Opacity = float(raw[3]) / 255.0f;
                        continue;
                    }
                    const PatchMicroVertex& mv = p.MicroVertices[y * W + x];
                    for (int k = 0; k < C; ++k) {
                        const uint8_t* at = raw + size_t(k) * channelBytes;
                        double value;
                        uint16_t word = 0;
                        switch (type) {
                        case ptex::kUInt8: value = at[0]; break;
                        case ptex::kUInt16: std::memcpy(&word, at, 2), value = word; break;
                        case ptex::kHalf: {
                            Imath::half h;
                            std::memcpy(&word, at, 2);
                            h.setBits(word);
                            value = float(h);
                            break;
                        }
                        default: {
                            float v;
                            std::memcpy(&v, at, 4);
                            value = v;
                        }
                        }
                        if (kind <= 1) {
                            uint8_t b;
                            if (type == ptex::kUInt8)
                                b = uint8_t(value);
                            else if (type == ptex::kUInt16)
                                b = uint8_t(word >> 8);
                            else
                                b = ToByte(value);
                            if (kind == 1) {
                                if (k == 0) t.Color = (t.Color & 0x00FFFFFFu) | uint32_t(b) << 24;
                            } else if (C == 1) {
                                t.Color = uint32_t(b) * 65793u;
                                t.Opacity = 1.0f;
                            } else if (k < 3) {
                                const int shiftBits = 8 * (2 - k);
                                t.Color = (t.Color & ~(0xFFu << shiftBits)) | uint32_t(b) << shiftBits;
                            } else {
                                t.Opacity = float(b) / 255.0f;
                            }
                            continue;
                        }
                        float v;
                        if (type == ptex::kUInt8)
                            v = float((value - 128.0) / 128.0);
                        else if (type == ptex::kUInt16)
                            v = float((value - 32768.0) / 32768.0);
                        else
                            v = float(value);
                        if (!std::isfinite(v)) v = 0.0f;
                        // Displacement takes channel 0, the vectors channels 0-2:
                        // a further channel would land on the colour word.
                        if (kind == 2) {
                            if (k == 0) t.Displacement = mv.Normal * v;
                        } else if (k < 3) {
                            float* d = &t.Displacement.x;
                            if (kind == 3)
                                d[k] = v - (&s.ModelShift.x)[k] - (&mv.Position.x)[k];
                            else
                                d[k] += v;
                        }
                    }
                }
        }
    return true;
}

}  // namespace

bool cMeshPtex_Encode(PaintScene& s, const char* path, int kind) {
    if (!path || kind < 0 || kind > 4) return false;
    const KindLayout layout = kLayouts[kind];
    const int faces = s.SubFaceLists.NValues;
    std::string error;
    auto writer = ptex::Writer::Open(win32::DiskPath(path), ptex::kQuadMesh, layout.type, layout.channels, layout.alpha, faces, error);
    if (!writer) {
        comms::LogError("Ptex export: %s", error.c_str());
        return false;
    }
    const bool flip = ui::opt::FlipPtexQuads;

    std::vector<EdgeEntry> table;
    std::vector<int32_t> counts(size_t(faces), 0);
    std::vector<int32_t> indices;
    for (int f = 0; f < faces; ++f) {
        int n = 0, c[4];
        const SubFaceList* list = GridOf(s, f, n);
        if (!list || !Corners(*list, n, c)) continue;
        for (int e = 0; e < 4; ++e) table.push_back({EdgeKey(c[e], c[(e + 1) & 3]), f, e});
        counts[size_t(f)] = 4;
        const int order[4] = {0, flip ? 1 : 3, 2, flip ? 3 : 1};
        for (int k : order) indices.push_back(c[k]);
    }
    std::sort(table.begin(), table.end());

    const int bytes = ptex::DataSize(layout.type);
    const int pixel = bytes * layout.channels;
    const comms::cVec3 shift = s.ModelShift;
    std::atomic<bool> failed{false};
    tbb::parallel_for(tbb::blocked_range<int>(0, faces, 64), [&](const tbb::blocked_range<int>& range) {
        std::vector<uint8_t> buffer;
        for (int f = range.begin(); f != range.end(); ++f) {
            ptex::FaceInfo info;
            int n = 0, c[4];
            const SubFaceList* list = GridOf(s, f, n);
            if (!list || !Corners(*list, n, c) || !ValidFace(s, list->Faces[0])) {
                // No grid or no texels: a zero face of one texel.
                buffer.assign(size_t(pixel), 0);
                if (!writer->WriteFace(f, info, buffer.data())) failed = true;
                continue;
            }
            for (int e = 0; e < 4; ++e) {
                const EdgeEntry* other = Neighbour(table, EdgeKey(c[e], c[(e + 1) & 3]), f);
                const int slot = flip ? e : 3 - e;
                info.adjFaces[slot] = other ? other->face : -1;
                info.adjEdges[slot] = uint8_t(other ? (flip ? other->edge : 3 - other->edge) : 0);
            }
            const FacePatch& first = s.Faces[list->Faces[0]];
            const int W = first.Width, H = first.Height;
            const int64_t uExtent = int64_t(flip ? W : H) * n, vExtent = int64_t(flip ? H : W) * n;
            if (uExtent > (1 << kMaxImportLog2) || vExtent > (1 << kMaxImportLog2)) {
                // Larger than any reader takes: a zero face of one texel.
                buffer.assign(size_t(pixel), 0);
                if (!writer->WriteFace(f, ptex::FaceInfo{}, buffer.data())) failed = true;
                continue;
            }
            info.ulog2 = int8_t(Log2Ceil(uExtent));
            info.vlog2 = int8_t(Log2Ceil(vExtent));
            const int U = info.UWidth(), V = info.VHeight();
            const int cols = int(std::min<int64_t>(uExtent, U)), rows = int(std::min<int64_t>(vExtent, V));
            // Zeroed first: extents short of the power of two stay zero.
            buffer.assign(size_t(U) * V * pixel, 0);
            for (int r = 0; r < rows; ++r) {
                for (int col = 0; col < cols; ++col) {
                    const int sub = flip ? (r / H) * n + col / W : (col / H) * n + r / W;
                    const int fx = flip ? col % W : r % W, fy = flip ? r % H : col % H;
                    const int face = list->Faces[sub];
                    if (!ValidFace(s, face)) continue;
                    const FacePatch& p = s.Faces[face];
                    // A sub-face of another size is read inside its own patch.
                    const int x = std::min(fx, p.Width - 1), y = std::min(fy, p.Height - 1);
                    const int t = y * p.Width + x;
                    const PatchMicroVertex& m = p.MicroVertices[t];
                    uint8_t* out = buffer.data() + (size_t(r) * U + col) * pixel;
                    if (kind == 0) {
                        out[0] = uint8_t(m.Color >> 16), out[1] = uint8_t(m.Color >> 8), out[2] = uint8_t(m.Color);
                        out[3] = uint8_t(int(std::clamp(m.Weight, 0.0f, 1.0f) * 255.0f));
                        continue;
                    }
                    if (kind == 1) {
                        out[0] = uint8_t(m.Color >> 24);
                        continue;
                    }
                    comms::cVec3 disp(0, 0, 0);
                    if (kind != 3) {
                        // Layer 0's block is read when there is one; none means no displacement.
                        for (const scene::FaceLayerBlock& b : p.LayerBlocks)
                            if (b.LayerID == 0 && b.Data) {
                                disp = b.Data[t].Displacement;
                                break;
                            }
                    }
                    float v[3];
                    if (kind == 2) {
                        const comms::cVec3 d = m.Position - disp;
                        v[0] = d.x * m.Normal.x + d.y * m.Normal.y + d.z * m.Normal.z;
                    } else {
                        const comms::cVec3 d = kind == 3 ? m.Position + shift : m.Position - disp;
                        v[0] = d.x, v[1] = d.y, v[2] = d.z;
                    }
                    std::memcpy(out, v, size_t(pixel));
                }
            }
            if (!writer->WriteFace(f, info, buffer.data())) failed = true;
        }
    });

    int vertices = 0;
    for (int32_t i : indices) vertices = std::max(vertices, i + 1);
    std::vector<float> positions(size_t(vertices) * 3, 0.0f);
    for (int i = 0; i < vertices && i < s.Vertices.NValues; ++i) {
        const comms::cVec3& p = s.Vertices[i].Position;
        positions[size_t(i) * 3] = p.x, positions[size_t(i) * 3 + 1] = p.y, positions[size_t(i) * 3 + 2] = p.z;
    }
    writer->WriteMeta("PtexFaceVertCounts", counts.data(), int(counts.size()));
    writer->WriteMeta("PtexFaceVertIndices", indices.data(), int(indices.size()));
    writer->WriteMeta("PtexVertPositions", positions.data(), int(positions.size()));
    if (!writer->Close(error)) {
        comms::LogError("Ptex export: %s", error.c_str());
        return false;
    }
    if (failed) comms::LogError("Ptex export: some faces of %s could not be written", path);
    return true;
}

bool cMeshPtex_Decode(PaintScene& s, const char* path, int kind) {
    if (!path || kind < 0 || kind > 4) return false;
    std::string error;
    auto texture = ptex::Texture::Open(win32::DiskPath(path), error);
    if (!texture) {
        comms::LogError("Ptex import: %s", error.c_str());
        return false;
    }
    const bool flip = ui::opt::FlipPtexQuads;
    const int faces = std::min(texture->NumFaces(), s.SubFaceLists.NValues);

    // Resolution pass: every sub-face asks for its share of the file's face.
    std::vector<int> readable;
    DynArray<int> listed;
    DynArray<voxel::PatchSizeRequest> requests;
    bool resize = false;
    for (int f = 0; f < faces; ++f) {
        int n = 0;
        const SubFaceList* list = GridOf(s, f, n);
        const ptex::FaceInfo& info = texture->GetFaceInfo(f);
        if (!list || info.ulog2 > kMaxImportLog2 || info.vlog2 > kMaxImportLog2) continue;
        const int P = flip ? info.UWidth() : info.VHeight(), Q = flip ? info.VHeight() : info.UWidth();
        readable.push_back(f);
        for (int i = 0; i < n * n; ++i) {
            const int face = list->Faces[i];
            if (face < 0 || face >= s.Faces.NValues) continue;
            const FacePatch& p = s.Faces[face];
            // A side whose grid the file face holds with no more than the
            // padding up to the next power of two (what our export writes
            // for extents that are not powers of two) keeps its size, so
            // that a round trip gives back every texel.
            const auto side = [n](int own, int texels) {
                const int64_t extent = int64_t(own) * n;
                return own >= 2 && extent <= texels && 2 * extent > texels ? own : PtexBlockSide(texels, n);
            };
            voxel::PatchSizeRequest r{side(p.Width, P), side(p.Height, Q), int8_t(p.Level)};
            // The level follows the change of width in powers of two.
            if (p.Width > 0) {
                int level = int8_t(p.Level);
                for (int w = p.Width; w < r.width && level < 127; w *= 2) ++level;
                for (int w = p.Width; w > r.width && level > -128; w /= 2) --level;
                r.level = level;
            }
            resize = resize || p.Width != r.width || p.Height != r.height;
            listed.Add(face);
            requests.Add(r);
        }
    }
    if (listed.NValues == 0) return false;
    if (s.CurrentLayerId < 0 || s.CurrentLayerId > scene::kMaxLayerId) return false;
    // The resize stores the undo step of the whole faces when it changes them;
    // else the fields the import writes into the current layer are recorded,
    // part by part as the faces are read, and written on a thread of the record.
    std::optional<scene::LayerFieldUndoWriter> undo;
    const int parts = int((readable.size() + kFacesPerPart - 1) / kFacesPerPart);
    if (resize)
        voxel::ResamplePtexFaces(listed, requests, false);
    else
        undo.emplace(s, s.CurrentLayerId, ImportedFields(kind), parts);

    // Data pass, one part of Ptex faces per task: the faces' scene faces are their own.
    std::atomic<int> damaged{0};
    tbb::parallel_for(tbb::blocked_range<int>(0, parts, 1), [&](const tbb::blocked_range<int>& range) {
        ReadScratch scratch;
        std::vector<int> written;
        for (int part = range.begin(); part != range.end(); ++part) {
            const size_t first = size_t(part) * kFacesPerPart;
            const size_t end = std::min(readable.size(), first + kFacesPerPart);
            if (undo) {
                written.clear();
                for (size_t i = first; i < end; ++i) {
                    int n = 0;
                    if (const SubFaceList* list = GridOf(s, readable[i], n))
                        for (int k = 0; k < n * n; ++k)
                            if (ValidFace(s, list->Faces[k])) written.push_back(list->Faces[k]);
                }
                undo->Take(part, written.data(), int(written.size()));
            }
            for (size_t i = first; i < end; ++i)
                if (!ReadFace(s, *texture, readable[i], kind, flip, scratch)) ++damaged;
        }
    });
    if (damaged > 0) comms::LogError("Ptex import: %d faces of %s are damaged", int(damaged), path);
    texture.reset();
    voxel::RefreshPtexFaces(listed);
    ui::RebuildMaterialsPanel();
    if (undo) undo->Finish();
    return true;
}

bool ExportPtexChannelFile(PaintScene& scene, const char* path, int channel) { return cMeshPtex_Encode(scene, path, channel); }
bool ImportPtexChannelFile(PaintScene& scene, const char* path, int channel) { return cMeshPtex_Decode(scene, path, channel); }

}  // namespace io
