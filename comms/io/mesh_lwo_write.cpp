// The LWO2 writer.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/io_hooks.h"
#include "comms/io/lwo_format.h"
#include "comms/io/lwo_nodes.h"
#include "comms/io/mesh_lwo.h"

namespace comms {

namespace {

// The ordinal string of a texture block: blocks sort by it. Each surface's
// blocks get the character 0x80 followed by a number unique to the
// surface's count of materials and the block's clip.
std::string LwoOrdinal(int base, int clip) {
    char text[32];
    std::snprintf(text, sizeof text, "\x80%d", base + clip);
    return text;
}

// The UV set of a material word: its high 16 bits, arithmetically (0xFFFF
// is -1, none).
int UvSetOfWord(int32_t word) { return int(int16_t(uint16_t(uint32_t(word) >> 16))); }

const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

struct UvSlot {
    float u = -100000.0f, v = -100000.0f;
    int changes = 0;
    int lastSet = -1;
};

class Writer {
public:
    explicit Writer(PolyMesh& mesh) : m_(mesh) {}

    void Run(NamedBuffer& out) {
        CopyVertexColours();
        BuildTables();
        NamedBuffer body;
        WriteTags(body);
        for (int g = 0; g < m_.objects.count; ++g) WriteLayer(body, g);
        WriteClips(body);
        for (int i = 0; i < m_.materials.count; ++i) WriteSurface(body, i);
        LwoAppendU4(out, LwoTag("FORM"));
        LwoAppendU4(out, uint32_t(body.Size() + 4));
        LwoAppendU4(out, LwoTag("LWO2"));
        if (out.Size() == 12 && out.bytes.capacity < body.Size() + 12) out.bytes.SetCapacity(body.Size() + 12);
        LwoAppendBytes(out, body.Data(), body.Size());
    }

private:
    void CopyVertexColours() {
        const int P = m_.positions.count;
        if (P == 0 || m_.vertexColours.count != P) return;
        int map = -1;
        for (int i = 0; i < m_.channels.count; ++i)
            if (m_.channels[i].name == "Vertex Color") map = i;
        if (map < 0) {
            MeshChannel channel;
            channel.name.Set("Vertex Color");
            channel.type = LwoTag("RGBA");
            map = m_.channels.Add(channel);
        } else {
            int kept = 0;
            for (int i = 0; i < m_.channelValues.count; ++i)
                if (m_.channelValues[i].channel != map) m_.channelValues[kept++] = m_.channelValues[i];
            m_.channelValues.count = kept;
        }
        const float scale = 1.0f / 255.0f;
        for (int i = 0; i < P; ++i) {
            const uint32_t c = m_.vertexColours[i];
            ChannelValue value;
            value.vertex = i;
            value.channel = map;
            value.dimension = 4;
            value.values[0] = float((c >> 16) & 0xFF) * scale;
            value.values[1] = float((c >> 8) & 0xFF) * scale;
            value.values[2] = float(c & 0xFF) * scale;
            value.values[3] = float(c >> 24) * scale;
            m_.channelValues.Add(value);
        }
    }

    void BuildTables() {
        const int P = m_.positions.count;
        layerOf_.assign(size_t(P), -1);
        uvSetOfMaterial_.assign(size_t(m_.materials.count), -1);
        for (int h = 0; h < m_.polygons.count; h += m_.polygons[h].a + 1) {
            const RawPolyRecord& header = m_.polygons[h];
            headers_.push_back(h);
            for (int k = h + 1; k <= h + header.a; ++k) layerOf_[size_t(m_.polygons[k].a)] = header.c;
            const int material = MaterialOfWord(header.b), set = UvSetOfWord(header.b);
            if (material < m_.materials.count && set >= 0) uvSetOfMaterial_[size_t(material)] = set;
        }
        for (int& s : uvSetOfMaterial_)
            if (s < 0) s = 0;
        // Local indices: each vertex's place in its layer's point list.
        const int objects = m_.objects.count;
        vertsOfLayer_.assign(size_t(objects), {});
        localIndex_.assign(size_t(P), -1);
        for (int i = 0; i < P; ++i) {
            const int layer = layerOf_[size_t(i)];
            if (layer < 0 || layer >= objects) continue;
            localIndex_[size_t(i)] = int(vertsOfLayer_[size_t(layer)].size());
            vertsOfLayer_[size_t(layer)].push_back(i);
        }
        polygonsOfLayer_.assign(size_t(objects), {});
        for (int h : headers_) {
            const int object = m_.polygons[h].c;
            if (object >= 0 && object < objects) polygonsOfLayer_[size_t(object)].push_back(h);
        }
        valuesOfLayer_.assign(size_t(objects), {});
        for (int i = 0; i < m_.channelValues.count; ++i) {
            const int v = m_.channelValues[i].vertex;
            if (v < 0 || v >= P) continue;
            const int layer = layerOf_[size_t(v)];
            if (layer >= 0 && layer < objects) valuesOfLayer_[size_t(layer)].push_back(i);
        }
        slots_.assign(size_t(P), UvSlot());
    }

    std::string UvSetName(int set) const {
        return set >= 0 && set < m_.textureNames.count ? m_.textureNames[set].text : std::string();
    }

    void WriteTags(NamedBuffer& body) {
        NamedBuffer tags;
        for (const cMeshMaterial& material : m_.materials) LwoAppendString(tags, material.Name.text);
        LwoAppendChunk(body, LwoTag("TAGS"), tags);
    }

    static void AppendVmpa(NamedBuffer& body) {
        NamedBuffer params;
        LwoAppendU4(params, 0);  // UV subdivision type
        LwoAppendU4(params, 6);  // sketch colour
        LwoAppendChunk(body, LwoTag("VMPA"), params);
    }

    bool CornersInLayer(int header, int g) const {
        const int n = m_.polygons[header].a;
        for (int k = header + 1; k <= header + n; ++k)
            if (layerOf_[size_t(m_.polygons[k].a)] != g) return false;
        return true;
    }

    void WriteLayer(NamedBuffer& body, int g) {
        const std::vector<int>& verts = vertsOfLayer_[size_t(g)];
        std::vector<int> written;  // headers of the polygons in "POLS"
        bool tooLarge = false;
        for (int h : polygonsOfLayer_[size_t(g)]) {
            if (!CornersInLayer(h, g)) continue;
            if (m_.polygons[h].a > 0x3FF) {
                tooLarge = true;
                continue;
            }
            written.push_back(h);
        }
        if (int64_t(verts.size()) > int64_t(kLwoMaxIndex) + 1 || int64_t(written.size()) > int64_t(kLwoMaxIndex) + 1) {
            LogError("cMeshLwo::Encode(): layer \"%s\" has more than 2^24 points or polygons, which LWO cannot "
                     "index; it is not written.",
                     m_.objects[g].Name.text);
            return;
        }
        if (tooLarge)
            LogError("cMeshLwo::Encode(): polygons of more than 1023 corners in layer \"%s\" are not written.",
                     m_.objects[g].Name.text);

        NamedBuffer layer;
        LwoAppendU2(layer, uint32_t(g));
        LwoAppendU2(layer, 0);
        for (int i = 0; i < 3; ++i) LwoAppendFloat(layer, 0.0f);
        LwoAppendString(layer, m_.objects[g].Name.text);
        LwoAppendChunk(body, LwoTag("LAYR"), layer);

        const int points = LwoBeginChunk(body, LwoTag("PNTS"));
        for (int v : verts) {
            const cVec3& p = m_.positions[v];
            LwoAppendFloat(body, p.x);
            LwoAppendFloat(body, p.y);
            LwoAppendFloat(body, -p.z);
        }
        LwoEndChunk(body, points);

        for (const MorphTarget* target : m_.morphTargets) {
            AppendVmpa(body);
            const int map = LwoBeginChunk(body, LwoTag("VMAP"));
            LwoAppendU4(body, LwoTag("MORF"));
            LwoAppendU2(body, 3);
            LwoAppendString(body, target->name.text);
            for (int v : verts) {
                const cVec3 d = v < target->offsets.count ? target->offsets[v] : cVec3(0, 0, 0);
                LwoAppendIndex(body, localIndex_[size_t(v)]);
                LwoAppendFloat(body, d.x);
                LwoAppendFloat(body, d.y);
                LwoAppendFloat(body, -d.z);
            }
            LwoEndChunk(body, map);
        }

        if (!verts.empty()) {
            cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
            for (int v : verts) {
                const cVec3 p(m_.positions[v].x, m_.positions[v].y, -m_.positions[v].z);
                lo = cVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = cVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
            NamedBuffer box;
            for (float f : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) LwoAppendFloat(box, f);
            LwoAppendChunk(body, LwoTag("BBOX"), box);
        }

        const int sets = m_.textureNames.count;
        for (int s = 0; s < sets; ++s) {
            for (int h : polygonsOfLayer_[size_t(g)]) {
                if (UvSetOfWord(m_.polygons[h].b) != s) continue;
                for (int k = h + 1; k <= h + m_.polygons[h].a; ++k) {
                    const RawPolyRecord& c = m_.polygons[k];
                    if (layerOf_[size_t(c.a)] != g || c.b < 0 || c.b >= m_.uvs.count) continue;
                    UvSlot& slot = slots_[size_t(c.a)];
                    const cVec2& uv = m_.uvs[c.b];
                    const float du = uv.x - slot.u, dv = uv.y - slot.v;
                    if (du * du + dv * dv > 1e-20f) ++slot.changes;
                    slot.u = uv.x;
                    slot.v = uv.y;
                    slot.lastSet = s;
                }
            }
            const int before = body.Size();
            AppendVmpa(body);
            const int map = LwoBeginChunk(body, LwoTag("VMAP"));
            LwoAppendU4(body, LwoTag("TXUV"));
            LwoAppendU2(body, 2);
            LwoAppendString(body, m_.textureNames[s].text);
            bool any = false;
            for (int v : verts) {
                const UvSlot& slot = slots_[size_t(v)];
                if (slot.changes != 1 || slot.lastSet != s) continue;
                LwoAppendIndex(body, localIndex_[size_t(v)]);
                LwoAppendFloat(body, slot.u);
                LwoAppendFloat(body, slot.v);
                any = true;
            }
            if (any)
                LwoEndChunk(body, map);
            else
                LwoTruncate(body, before);  // a map without entries is not written
        }

        // The other vertex maps (vertex colours among them), values grouped
        // by map in their order.
        std::vector<std::vector<int>> byMap(size_t(m_.channels.count));
        for (int i : valuesOfLayer_[size_t(g)]) {
            const int map = m_.channelValues[i].channel;
            if (map >= 0 && map < m_.channels.count) byMap[size_t(map)].push_back(i);
        }
        for (int map = 0; map < m_.channels.count; ++map) {
            const std::vector<int>& values = byMap[size_t(map)];
            if (values.empty()) continue;
            int dimension = m_.channelValues[values.back()].dimension;
            if (dimension < 0) dimension = 0;
            if (dimension > 4) dimension = 4;
            AppendVmpa(body);
            const int vmap = LwoBeginChunk(body, LwoTag("VMAP"));
            LwoAppendU4(body, m_.channels[map].type);
            LwoAppendU2(body, uint32_t(dimension));
            LwoAppendString(body, m_.channels[map].name.text);
            for (int i : values) {
                const ChannelValue& value = m_.channelValues[i];
                LwoAppendIndex(body, localIndex_[size_t(value.vertex)]);
                for (int k = 0; k < dimension; ++k) LwoAppendFloat(body, value.values[k]);
            }
            LwoEndChunk(body, vmap);
        }

        const int polygons = LwoBeginChunk(body, LwoTag("POLS"));
        LwoAppendU4(body, io_hooks::UseLwoSubpatch() ? LwoTag("PTCH") : LwoTag("FACE"));
        for (int h : written) {
            const int n = m_.polygons[h].a;
            LwoAppendU2(body, uint32_t(n));
            for (int k = h + n; k > h; --k) LwoAppendIndex(body, localIndex_[size_t(m_.polygons[k].a)]);
        }
        LwoEndChunk(body, polygons);

        // Surface tags name materials: a mesh without materials has none.
        if (!written.empty() && m_.materials.count > 0) {
            const int tags = LwoBeginChunk(body, LwoTag("PTAG"));
            LwoAppendU4(body, LwoTag("SURF"));
            for (size_t i = 0; i < written.size(); ++i) {
                LwoAppendIndex(body, int(i));
                LwoAppendU2(body, uint32_t(MaterialOfWord(m_.polygons[written[i]].b)));
            }
            LwoEndChunk(body, tags);
        }

        for (int s = 0; s < sets; ++s) {
            const int before = body.Size();
            const int map = LwoBeginChunk(body, LwoTag("VMAD"));
            LwoAppendU4(body, LwoTag("TXUV"));
            LwoAppendU2(body, 2);
            LwoAppendString(body, m_.textureNames[s].text);
            bool any = false;
            for (size_t i = 0; i < written.size(); ++i) {
                const int h = written[i];
                if (UvSetOfWord(m_.polygons[h].b) != s) continue;
                for (int k = h + 1; k <= h + m_.polygons[h].a; ++k) {
                    const RawPolyRecord& c = m_.polygons[k];
                    if (slots_[size_t(c.a)].changes <= 1 || c.b < 0 || c.b >= m_.uvs.count) continue;
                    LwoAppendIndex(body, localIndex_[size_t(c.a)]);
                    LwoAppendIndex(body, int(i));
                    LwoAppendFloat(body, m_.uvs[c.b].x);
                    LwoAppendFloat(body, m_.uvs[c.b].y);
                    any = true;
                }
            }
            if (any)
                LwoEndChunk(body, map);
            else
                LwoTruncate(body, before);
        }
    }

    void WriteClips(NamedBuffer& body) {
        const bool full = io_hooks::NeedFullTexturePath();
        clipOfSlot_.assign(size_t(m_.materials.count) * 4, 0);
        for (int m = 0; m < m_.materials.count; ++m) {
            for (int s = 0; s < 4; ++s) {
                const cStr& stored = m_.materials[m].TextureSlots[s].Path;
                if (stored.IsEmpty()) continue;
                const std::string path = full ? ReferToMap(stored.text, nullptr).fullPath : FileNameOf(stored.text);
                int number = 0;
                for (size_t i = 0; i < clips_.size(); ++i)
                    if (clips_[i] == path) number = int(i) + 1;
                if (number == 0) {
                    clips_.push_back(path);
                    number = int(clips_.size());
                    NamedBuffer clip, still, flag;
                    LwoAppendU4(clip, uint32_t(number));
                    LwoAppendString(still, path.c_str());
                    LwoAppendSubChunk(clip, LwoTag("STIL"), still);
                    const uint8_t flags[4] = {0x08, 0x00, 0x00, 0x80};
                    LwoAppendBytes(flag, flags, 4);
                    LwoAppendSubChunk(clip, LwoTag("FLAG"), flag);
                    LwoAppendChunk(body, LwoTag("CLIP"), clip);
                }
                clipOfSlot_[size_t(m) * 4 + size_t(s)] = number;
            }
        }
    }

    static void AppendValue(NamedBuffer& surface, uint32_t tag, float value) {
        NamedBuffer sub;
        LwoAppendFloat(sub, value);
        LwoAppendU2(sub, 0);  // envelope
        LwoAppendSubChunk(surface, tag, sub);
    }

    void WriteSurface(NamedBuffer& body, int m) {
        const cMeshMaterial& material = m_.materials[m];
        const std::string uvSet = UvSetName(uvSetOfMaterial_[size_t(m)]);
        NamedBuffer surface;
        LwoAppendString(surface, material.Name.text);
        LwoAppendString(surface, "");
        {
            NamedBuffer sman;
            LwoAppendFloat(sman, material.Smoothing ? 3.1415926f - material.SmoothingAngle : 1.0471976f);
            LwoAppendSubChunk(surface, LwoTag("SMAN"), sman);
        }
        {
            NamedBuffer colour;
            for (int i = 0; i < 3; ++i) LwoAppendFloat(colour, material.Color[i]);
            LwoAppendU2(colour, 0);
            LwoAppendSubChunk(surface, LwoTag("COLR"), colour);
        }
        AppendValue(surface, LwoTag("DIFF"), material.Diffuse[1]);
        AppendValue(surface, LwoTag("SPEC"), material.Specular[1]);
        AppendValue(surface, LwoTag("LUMI"), material.Luminosity);
        AppendValue(surface, LwoTag("REFL"), material.Reflection);
        AppendValue(surface, LwoTag("TRAN"), material.Transparency);
        AppendValue(surface, LwoTag("TRNL"), material.Translucency);
        AppendValue(surface, LwoTag("GLOS"), material.Glossiness[1]);
        AppendValue(surface, LwoTag("BUMP"), material.Spare2);

        for (int s = 0; s < 2; ++s) {
            const int clip = clipOfSlot_[size_t(m) * 4 + size_t(s)];
            if (clip == 0) continue;
            NamedBuffer block, imap, chan, opac, proj, imag, wrap, vmap;
            LwoAppendString(imap, LwoOrdinal(3 * m_.materials.count, clip).c_str());
            LwoAppendU4(chan, s == 0 ? LwoTag("COLR") : LwoTag("SPEC"));
            LwoAppendSubChunk(imap, LwoTag("CHAN"), chan);
            LwoAppendU2(opac, 0);
            LwoAppendFloat(opac, 1.0f);
            LwoAppendU2(opac, 0);
            LwoAppendSubChunk(imap, LwoTag("OPAC"), opac);
            LwoAppendSubChunk(block, LwoTag("IMAP"), imap);
            LwoAppendU2(proj, 5);  // UV mapping
            LwoAppendSubChunk(block, LwoTag("PROJ"), proj);
            LwoAppendIndex(imag, clip);
            LwoAppendSubChunk(block, LwoTag("IMAG"), imag);
            LwoAppendU2(wrap, 1);
            LwoAppendU2(wrap, 1);
            LwoAppendSubChunk(block, LwoTag("WRAP"), wrap);
            LwoAppendString(vmap, uvSet.c_str());
            LwoAppendSubChunk(block, LwoTag("VMAP"), vmap);
            LwoAppendSubChunk(surface, LwoTag("BLOK"), block);
        }

        // The node network: the stored ones merged, the defaults, the
        // surface's node, and a normal map wired into it.
        LwoNodeRoot root;
        for (const cMeshDataBlock& stored : material.ExtraBlocks) {
            if (stored.tag != LwoTag("NODS")) continue;
            NamedBuffer in;
            in.Set(stored.bytes.items, stored.bytes.count, "");
            root.Read(in, 0);
        }
        root.AddDefaults();
        root.FindOrAddNode("Surface", material.Name.text);
        if (clipOfSlot_[size_t(m) * 4 + 3] != 0) {
            if (LwoNodeTree* normalMap = root.FindOrAddNode("NormalMap", "NormalMap (Vrk)")) {
                LwoNodeTree* data = normalMap->AddTree(LwoTag("NDTA"));
                const uint8_t one[4] = {0, 0, 0, 1}, five[4] = {0, 0, 0, 5};
                data->AddData(LwoTag("IINY"), one, 4);
                data->AddTree(LwoTag("IIMG"))->AddTree(LwoTag("CLIP"))->AddString(
                    LwoTag("STIL"), ReferToMap(material.TextureSlots[3].Path.text, nullptr).fullPath.c_str());
                data->AddData(LwoTag("IMAP"), five, 4);
                data->AddString(LwoTag("IUVI"), uvSet.c_str());
            }
            root.Connect("NormalMap (Vrk)", "Normal", material.Name.text, "Normal");
        }
        NamedBuffer nodes;
        root.Write(nodes);
        LwoAppendSubChunk(surface, LwoTag("NODS"), nodes);  // a network over 65535 bytes is left out (logged)
        LwoAppendChunk(body, LwoTag("SURF"), surface);
    }

    PolyMesh& m_;
    std::vector<int> headers_, layerOf_, uvSetOfMaterial_, localIndex_;
    std::vector<std::vector<int>> vertsOfLayer_, polygonsOfLayer_, valuesOfLayer_;
    std::vector<UvSlot> slots_;
    std::vector<std::string> clips_;
    std::vector<int> clipOfSlot_;
};

}  // namespace

void cMeshLwo::EncodeBuffer(PolyMesh& mesh, NamedBuffer& out) {
    Writer writer(mesh);
    writer.Run(out);
}

void cMeshLwo::Encode(PolyMesh& mesh, cFile& file) {
    NamedBuffer out;
    EncodeBuffer(mesh, out);
    file.Write(out.Data(), out.Size());
}

}  // namespace comms
