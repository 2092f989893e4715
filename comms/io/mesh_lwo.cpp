// The LWO2 reader.
#include "comms/io/mesh_lwo.h"

#include <cstring>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/io_hooks.h"
#include "comms/io/lwo_format.h"

namespace comms {

namespace {

constexpr uint32_t kWaiting = 0x40000000u;  // a tag number waiting for its surface

// Reads bounded by an end inside the buffer: a value that would cross the
// end reads as 0 and does not move the position.
class Span {
public:
    Span(NamedBuffer& b, int end) : b_(b), end_(end < b.Size() ? end : b.Size()) {}
    int End() const { return end_; }
    int Left() const { return b_.position < 0 ? 0 : end_ - b_.position; }
    bool Has(int n) const { return Left() >= n; }
    uint32_t U4() { return Has(4) ? LwoReadU4(b_) : 0; }
    uint32_t U2() { return Has(2) ? LwoReadU2(b_) : 0; }
    float F4() { return Has(4) ? LwoReadFloat(b_) : 0.0f; }
    // A VX index; false when it does not fit before the end.
    bool VX(int* out) {
        if (!Has(2)) return false;
        const uint8_t first = uint8_t(b_.Data()[b_.position]);
        if (first == 0xFF && !Has(4)) return false;
        *out = LwoReadIndex(b_);
        return true;
    }
    cStr S0() { return LwoReadString(b_, end_); }
    void Seek(int64_t p) {
        if (p < 0) p = 0;
        if (p > end_) p = end_;
        b_.position = int(p);
    }
    int Position() const { return b_.position; }

private:
    NamedBuffer& b_;
    int end_;
};

struct Layer {
    int number = 0;
    cVec3 pivot;
    int pointOffset = 0;
};

struct UvEntry {  // the UVs a point received (newest first)
    int uv, set, polygon, next;
};

struct DiscUv {  // the UVs of "VMAD" maps, shared when equal
    int set, uv;
    float u, v;
    int next;
};

struct Clip {
    std::string path;
    uint32_t index;
};

class Reader {
public:
    Reader(NamedBuffer& buffer, const char* path, PolyMesh& mesh) : b_(buffer), path_(path ? path : ""), mesh_(mesh) {}

    void Run() {
        const int size = b_.Size();
        while (b_.position >= 0 && b_.position + 8 <= size) {
            const uint32_t tag = LwoReadU4(b_);
            const uint32_t length = LwoReadU4(b_);
            const int64_t end = int64_t(b_.position) + length + (length & 1);
            const int clamped = int(end > size ? size : end);
            LogMessage("%s : %d", LwoTagText(tag), int(length));
            Span chunk(b_, clamped);
            Handle(tag, chunk);
            b_.position = clamped;
        }
        Finish();
    }

private:
    void Handle(uint32_t tag, Span& c) {
        if (tag == LwoTag("TAGS")) {
            while (c.Has(1)) AddTag(c.S0());
        } else if (tag == LwoTag("LAYR")) {
            ReadLayer(c);
        } else if (tag == LwoTag("PNTS")) {
            ReadPoints(c);
        } else if (tag == LwoTag("VMAP")) {
            ReadVertexMap(c);
        } else if (tag == LwoTag("POLS")) {
            ReadPolygons(c);
        } else if (tag == LwoTag("VMAD")) {
            ReadDiscontinuousMap(c);
        } else if (tag == LwoTag("PTAG")) {
            ReadPolygonTags(c);
        } else if (tag == LwoTag("CLIP")) {
            ReadClip(c);
        } else if (tag == LwoTag("SURF")) {
            ReadSurface(c);
        }
    }

    void AddTag(const cStr& text) {
        tagsByText_[text.text].push_back(int(tags_.size()));
        tags_.push_back(text.text);
    }

    int FindOrAddUvSet(const cStr& name) {
        auto it = uvSetIndex_.find(name.text);
        if (it != uvSetIndex_.end()) return it->second;
        const int set = int(uvSets_.size());
        uvSets_.push_back(name.text);
        uvSetIndex_.emplace(name.text, set);
        return set;
    }

    void ReadLayer(Span& c) {
        Layer layer;
        layer.number = int(c.U2());
        c.U2();  // flags
        const float x = c.F4(), y = c.F4(), z = c.F4();
        layer.pivot = cVec3(x, y, z);
        cStr name = c.S0();
        if (name.IsEmpty()) name = cStr::Format("Layer %d", layer.number);
        layer.pointOffset = mesh_.positions.count;
        layers_.push_back(layer);
        current_ = int(layers_.size()) - 1;
        MeshObjectInfo object;
        object.Name = name;
        mesh_.objects.Add(object);
    }

    void ReadPoints(Span& c) {
        if (current_ < 0) return;
        const cVec3& pivot = layers_[size_t(current_)].pivot;
        const int n = c.Left() / 12;
        for (int i = 0; i < n; ++i) {
            const float x = c.F4(), y = c.F4(), z = c.F4();
            mesh_.positions.Add(cVec3(x + pivot.x, y + pivot.y, -(z + pivot.z)));
        }
    }

    int PointOffset() const { return current_ < 0 ? 0 : layers_[size_t(current_)].pointOffset; }

    void AddPointUv(int point, int uv, int set, int polygon) {
        auto it = uvHead_.find(point);
        const int next = it == uvHead_.end() ? -1 : it->second;
        uvHead_[point] = int(uvEntries_.size());
        uvEntries_.push_back({uv, set, polygon, next});
    }

    void ReadVertexMap(Span& c) {
        if (current_ < 0) return;
        const uint32_t type = c.U4();
        const int dimension = int(c.U2());
        const cStr name = c.S0();
        char typeText[5];
        std::memcpy(typeText, LwoTagText(type), 5);
        LogMessage("    type: %s dim: %d name: %s", typeText, dimension, name.text);
        const int offset = PointOffset();
        if (type == LwoTag("TXUV")) {
            if (dimension != 2) return;
            const int set = FindOrAddUvSet(name);
            int point;
            while (c.Has(10) && c.VX(&point)) {
                if (!c.Has(8)) break;
                const float u = c.F4(), v = c.F4();
                const int uv = mesh_.uvs.Add(cVec2(u, v));
                AddPointUv(point + offset, uv, set, -1);
            }
            return;
        }
        if (dimension > 4) return;
        MeshChannel channel;
        channel.name = name;
        channel.type = type;
        const int index = mesh_.channels.Add(channel);
        int count = 0, point;
        while (c.Has(2 + 4 * dimension) && c.VX(&point)) {
            if (!c.Has(4 * dimension)) break;
            ChannelValue value;
            value.vertex = point + offset;
            value.channel = index;
            value.dimension = dimension;
            for (int k = 0; k < dimension; ++k) value.values[k] = c.F4();
            mesh_.channelValues.Add(value);
            ++count;
        }
        LogMessage("    count: %d", count);
    }

    void ReadPolygons(Span& c) {
        if (current_ < 0) return;
        c.U4();  // faces, patches and the rest all become polygons
        polygonOffset_ = int(polygonStart_.size());
        const int offset = PointOffset();
        while (c.Has(2)) {
            const int corners = int(c.U2() & 0x3FF);
            const int header = mesh_.AddHeader(corners, 0, current_);
            bool whole = true;
            for (int k = 0; k < corners; ++k) {
                int point;
                if (!c.VX(&point)) {
                    whole = false;
                    break;
                }
                mesh_.AddCorner(point + offset);
            }
            if (!whole) {  // the chunk ended inside the polygon: it goes
                mesh_.polygons.count = header;
                break;
            }
            if (corners > 2) {
                RawPolyRecord* first = mesh_.polygons.items + header + 1;
                for (int i = 0, j = corners - 1; i < j; ++i, --j) std::swap(first[i], first[j]);
            }
            polygonStart_.push_back(header);
            polygonSet_.push_back(-1);
        }
    }

    int FindDiscUv(int point, int set, float u, float v) {
        auto it = discHead_.find(point);
        for (int e = it == discHead_.end() ? -1 : it->second; e >= 0; e = disc_[size_t(e)].next) {
            const DiscUv& d = disc_[size_t(e)];
            const float du = d.u - u, dv = d.v - v;
            if (d.set == set && du * du + dv * dv < 1e-10f) return d.uv;
        }
        const int uv = mesh_.uvs.Add(cVec2(u, v));
        const int next = it == discHead_.end() ? -1 : it->second;
        discHead_[point] = int(disc_.size());
        disc_.push_back({set, uv, u, v, next});
        return uv;
    }

    void ReadDiscontinuousMap(Span& c) {
        if (current_ < 0) return;
        if (c.U4() != LwoTag("TXUV")) return;
        if (c.U2() != 2) return;
        const cStr name = c.S0();
        const int set = FindOrAddUvSet(name);
        const int offset = PointOffset();
        int items = 0, point, polygon;
        while (c.Has(12) && c.VX(&point) && c.VX(&polygon)) {
            if (!c.Has(8)) break;
            const float u = c.F4(), v = c.F4();
            ++items;
            point += offset;
            polygon += polygonOffset_;
            if (polygon < 0 || polygon >= int(polygonStart_.size())) continue;
            polygonSet_[size_t(polygon)] = set;
            const int uv = FindDiscUv(point, set, u, v);
            const int header = polygonStart_[size_t(polygon)];
            const int n = mesh_.polygons[header].a;
            for (int k = header + 1; k <= header + n; ++k)
                if (mesh_.polygons[k].a == point) mesh_.polygons[k].b = uv;
            AddPointUv(point, uv, set, polygon);
        }
        LogMessage("    name :%s, %d items", name.text, items);
    }

    void ReadPolygonTags(Span& c) {
        const uint32_t type = c.U4();
        LogMessage("    type: %s", LwoTagText(type));
        int polygon;
        while (c.Has(4) && c.VX(&polygon)) {
            if (!c.Has(2)) break;
            const int tag = int(c.U2());
            if (type != LwoTag("SURF")) continue;
            polygon += polygonOffset_;
            if (polygon < 0 || polygon >= int(polygonStart_.size())) continue;
            mesh_.polygons[polygonStart_[size_t(polygon)]].b = int32_t(uint32_t(tag) | kWaiting);
            waiting_[tag].push_back(polygon);
        }
    }

    // Sub-chunks: U4 tag, U2 size; each ends at its start plus its size
    // rounded up to even, clamped to the enclosing end.
    template <class Visit>
    void SubChunks(Span& outer, const char* indent, Visit visit) {
        while (outer.Has(6)) {
            const uint32_t tag = outer.U4();
            const int size = int(outer.U2());
            const int start = outer.Position();
            LogMessage("%s%s : %d", indent, LwoTagText(tag), size);
            const int64_t end = int64_t(start) + size + (size & 1);
            Span sub(b_, int(end < outer.End() ? end : outer.End()));
            visit(tag, sub);
            outer.Seek(end);
        }
    }

    void ReadClip(Span& c) {
        const uint32_t index = c.U4();
        SubChunks(c, "    ", [&](uint32_t tag, Span& s) {
            if (tag != LwoTag("STIL")) return;
            const cStr path = s.S0();
            clips_.push_back({path.text, index});
            LogMessage("texture = %s ID=%d", path.text, int(index));
        });
    }

    // The path of clip k as the LWO file's folders find it; empty when no
    // clip has that index.
    std::string ClipPath(uint32_t k) {
        std::string folder;
        const size_t cut = path_.find_last_of("/\\");
        if (cut != std::string::npos) folder = path_.substr(0, cut + 1);
        std::string result;
        for (const Clip& clip : clips_) {
            if (clip.index != k) continue;
            if (LwoFileExists(clip.path.c_str())) {
                result = clip.path;
                continue;
            }
            result = folder + clip.path;
            if (LwoFileExists(result.c_str())) continue;
            const bool images = clip.path.size() >= 6 && StrNICmp(clip.path.c_str(), "IMAGES", 6) == 0;
            if (images && !folder.empty() && folder.back() == '\\') {
                const size_t parentCut = folder.find_last_of('\\', folder.size() - 2);
                const std::string parent = parentCut == std::string::npos ? std::string() : folder.substr(0, parentCut + 1);
                result = parent + "Images\\" + (clip.path.size() > 7 ? clip.path.substr(7) : std::string());
            }
        }
        return result;
    }

    // Polygons whose tag names the new surface take its material and choose
    // the first UV set under which every corner has a UV.
    void ResolvePolygons(const cStr& name, int material) {
        auto tags = tagsByText_.find(name.text);
        if (tags == tagsByText_.end()) return;
        for (int tag : tags->second) {
            auto w = waiting_.find(tag);
            if (w == waiting_.end()) continue;
            const uint32_t word = uint32_t(tag) | kWaiting;
            for (int polygon : w->second) {
                const int header = polygonStart_[size_t(polygon)];
                if (uint32_t(mesh_.polygons[header].b) != word) continue;  // tagged again since
                mesh_.polygons[header].b = material;
                ChooseUvs(polygon, header);
            }
            waiting_.erase(w);
        }
    }

    void ChooseUvs(int polygon, int header) {
        const int n = mesh_.polygons[header].a;
        std::vector<int> found(size_t(n), -1);
        for (int set = 0; set < int(uvSets_.size()); ++set) {
            bool all = true;
            for (int k = 0; k < n && all; ++k) {
                const int point = mesh_.polygons[header + 1 + k].a;
                auto it = uvHead_.find(point);
                int uv = -1;
                for (int e = it == uvHead_.end() ? -1 : it->second; e >= 0; e = uvEntries_[size_t(e)].next) {
                    const UvEntry& entry = uvEntries_[size_t(e)];
                    if (entry.set == set && (entry.polygon == -1 || entry.polygon == polygon)) {
                        uv = entry.uv;
                        break;
                    }
                }
                found[size_t(k)] = uv;
                all = uv >= 0;
            }
            if (!all) continue;
            for (int k = 0; k < n; ++k) mesh_.polygons[header + 1 + k].b = found[size_t(k)];
            polygonSet_[size_t(polygon)] = set;
            return;
        }
    }

    void ReadSurface(Span& c) {
        const cStr name = c.S0();
        const int index = mesh_.materials.count;
        ResolvePolygons(name, index);
        ++surfaces_;
        cMeshMaterial material;
        material.Name = name;
        LogMessage("Surface name: %s", name.text);
        const cStr source = c.S0();
        LogMessage("Source: %s", source.text);
        SubChunks(c, "    ", [&](uint32_t tag, Span& s) {
            if (tag == LwoTag("COLR")) {
                for (int i = 0; i < 3; ++i) material.Color[i] = s.F4();
            } else if (tag == LwoTag("DIFF")) {
                const float v = s.F4();
                for (int i = 0; i < 3; ++i) material.Diffuse[i] = v;
            } else if (tag == LwoTag("SPEC")) {
                const float v = s.F4();
                for (int i = 0; i < 3; ++i) material.Specular[i] = v;
            } else if (tag == LwoTag("GLOS")) {
                const float v = s.F4();
                for (int i = 0; i < 3; ++i) material.Glossiness[i] = v;
            } else if (tag == LwoTag("REFL")) {
                material.Reflection = s.F4();
            } else if (tag == LwoTag("TRAN")) {
                material.Transparency = s.F4();
            } else if (tag == LwoTag("TRNL")) {
                material.Translucency = s.F4();
            } else if (tag == LwoTag("LUMI")) {
                material.Luminosity = s.F4();
            } else if (tag == LwoTag("SMAN")) {
                material.Smoothing = true;
                material.SmoothingAngle = 3.1415926f - s.F4();
            } else if (tag == LwoTag("NODS")) {
                cMeshDataBlock block;
                block.tag = LwoTag("NODS");
                const int n = s.Left();
                if (n > 0) block.bytes.AddArray(reinterpret_cast<const uint8_t*>(b_.Data()) + s.Position(), n);
                material.ExtraBlocks.Add(block);
            } else if (tag == LwoTag("BLOK")) {
                ReadBlock(s, material);
            }
        });
        mesh_.materials.Add(material);
    }

    void ReadBlock(Span& block, cMeshMaterial& material) {
        int slot = -1;
        SubChunks(block, "        ", [&](uint32_t tag, Span& s) {
            if (tag == LwoTag("IMAP")) {
                s.S0();  // the ordinal
                SubChunks(s, "            ", [&](uint32_t inner, Span& t) {
                    if (inner != LwoTag("CHAN")) return;
                    const uint32_t channel = t.U4();
                    LogMessage("            channel : %s", LwoTagText(channel));
                    if (channel == LwoTag("COLR") || channel == LwoTag("DIFF"))
                        slot = 0;
                    else if (channel == LwoTag("SPEC"))
                        slot = 1;
                });
            } else if (tag == LwoTag("IMAG")) {
                int clip = 0;
                if (!s.VX(&clip)) return;
                LogMessage("        Image idx: %d", clip);
                if (slot < 0) return;
                const std::string path = ClipPath(uint32_t(clip));
                if (!path.empty()) material.TextureSlots[slot].Path.Set(path.c_str());
            }
        });
    }

    void Finish() {
        for (size_t i = 0; i < polygonStart_.size(); ++i) {
            RawPolyRecord& header = mesh_.polygons[polygonStart_[i]];
            int material = header.b;
            if (uint32_t(material) > 0x3FFFFFFFu) material = 0;
            int set = polygonSet_[i];
            if (set == -1 && surfaces_ == 0) set = 0;
            header.b = MakeMaterialWord(material, set < 0 ? 0xFFFF : set);
        }
        for (const std::string& s : uvSets_) mesh_.textureNames.Add(cStr(s.c_str()));
    }

    NamedBuffer& b_;
    std::string path_;
    PolyMesh& mesh_;
    std::vector<std::string> tags_;
    std::unordered_map<std::string, std::vector<int>> tagsByText_;
    std::vector<Layer> layers_;
    int current_ = -1;
    std::vector<int> polygonStart_, polygonSet_;
    int polygonOffset_ = 0;
    std::vector<std::string> uvSets_;
    std::unordered_map<std::string, int> uvSetIndex_;
    std::unordered_map<int, int> uvHead_, discHead_;
    std::vector<UvEntry> uvEntries_;
    std::vector<DiscUv> disc_;
    std::vector<Clip> clips_;
    std::unordered_map<int, std::vector<int>> waiting_;
    int surfaces_ = 0;
};

}  // namespace

PolyMesh* cMeshLwo::Decode(cFile& file) {
    const cStr name = file.Name;
    file.Close();
    NamedBuffer buffer;
    if (!cIO::LoadFile(name.text, &buffer, true)) {
        LogError("cMeshLwo::Decode(): Can't read \"%s\".", name.text);
        return nullptr;
    }
    return DecodeBuffer(buffer, name.text);
}

PolyMesh* cMeshLwo::DecodeBuffer(NamedBuffer& buffer, const char* path) {
    LogMessage("Reading %s", path ? path : "");
    buffer.position = 0;
    // A file that holds no LWO2 object gives no mesh rather than an empty
    // one: cMeshIO::LoadMesh then tells the user the file was not read,
    // where an empty mesh would pass for a model that loaded.
    if (LwoReadU4(buffer) != LwoTag("FORM")) {
        LogError("cMeshLwo::Decode(): \"%s\" is not an IFF FORM file.", path ? path : "");
        return nullptr;
    }
    LwoReadU4(buffer);  // the form's size is not used
    const uint32_t type = LwoReadU4(buffer);
    if (type == LwoTag("LWOB")) {
        hooks::MessageBox("Warning", io_hooks::LocalizedText("OLD_LWO"), 1);
        LogError("cMeshLwo::Decode(): \"%s\" has the old LWOB layout, which is not read.", path ? path : "");
        return nullptr;
    }
    if (type != LwoTag("LWO2")) {
        LogError("cMeshLwo::Decode(): \"%s\" is not an LWO2 object (form type \"%s\").", path ? path : "",
                 LwoTagText(type));
        return nullptr;
    }
    PolyMesh* mesh = new PolyMesh();
    Reader reader(buffer, path, *mesh);
    reader.Run();
    return mesh;
}

}  // namespace comms
