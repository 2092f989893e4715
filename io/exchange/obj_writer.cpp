#include "io/exchange/obj_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/core/log.h"
#include "comms/io/meshtext.h"
#include "io/exchange/export_state.h"
#include "io/exchange/map_files.h"
#include "io/exchange/model_export.h"
#include "io/exchange/model_import.h"
#include "paint/tools/progress_box.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/kit/localized_text.h"
#include "platform/win32/diskfile.h"

namespace io {

namespace {

using comms::cVec2;
using comms::cVec3;

const char* SetName(const scene::PaintScene& s, int set) {
    return set >= 0 && set < s.UVSets.Count() && s.UVSets[set] ? s.UVSets[set]->Name.string.TextOr("") : "";
}

// Text written with explicit CR LF line ends.
class ObjText {
public:
    explicit ObjText(std::FILE* f) : file(f) { buffer.reserve(1 << 20); }
    ~ObjText() { Flush(); }
    void Line(const char* prefix, const char* body) {
        buffer += prefix;
        buffer += body;
        buffer += "\r\n";
        if (buffer.size() > (1 << 20)) Flush();
    }
    void Text(const char* t) { buffer += t; }
    void Flush() {
        if (!buffer.empty()) std::fwrite(buffer.data(), 1, buffer.size(), file);
        buffer.clear();
    }

private:
    std::FILE* file;
    std::string buffer;
};

// The first four corner loop entries of a face (a shorter loop repeats its
// first corner); false for a face without corners.
bool QuadCorners(const scene::PaintScene& s, int face, int c[4]) {
    int n = 0;
    scene::ForEachLoopEntry(s, face, [&](int corner) {
        if (n < 4) c[n] = corner;
        ++n;
    });
    if (n == 0) return false;
    for (int k = n; k < 4; ++k) c[k] = c[0];
    for (int k = 0; k < 4; ++k)
        if (c[k] < 0 || c[k] >= s.Corners.NValues) return false;
    return true;
}

}  // namespace

cVec3 SurfaceNormalAt(scene::PaintScene& s, int face, float u, float v) {
    if (face < 0 || face >= s.Faces.NValues) return cVec3(0, 0, 1);
    const scene::FacePatch& f = s.Faces[face];
    cVec3 n;
    if (f.MicroVertices && f.Width > 0 && f.Height > 0) {
        const float p = float(f.Width) * u - 0.5f, q = float(f.Height) * v - 0.5f;
        const int i = int(std::floor(p)), j = int(std::floor(q));
        const float fx = p - float(i), fy = q - float(j);
        cVec3 m[4];
        const int at[4][2] = {{i, j}, {i + 1, j}, {i, j + 1}, {i + 1, j + 1}};
        for (int k = 0; k < 4; ++k) {
            const scene::PatchTexelRef r = s.ResolvePatchTexelClamped(face, at[k][0], at[k][1]);
            m[k] = r.Point ? r.Point->Normal : cVec3(0, 0, 0);
        }
        n = m[0] + (m[1] - m[0]) * fx + (m[2] - m[0]) * fy + (m[0] + m[3] - m[1] - m[2]) * (fx * fy);
    } else {
        s.SampleFaceSurface(face, u, v, &n);
    }
    const float length = n.Length();
    return length > 0 ? n * (1.0f / length) : cVec3(0, 0, 1);
}

std::vector<MtlEntry> CollectMtlEntries(const scene::PaintScene& s, const char* objPath, const char* extension) {
    const ExportPathParts p = SplitExportPath(objPath ? objPath : "");
    std::vector<MtlEntry> out;
    for (int i = 0; i < s.UVSets.Count(); ++i)
        out.push_back({i, p.folder + p.name + "_" + FileNamePartOf(SetName(s, i)) +
                              (extension ? extension : p.extension.c_str())});
    return out;
}

bool WritePaintObjectMtl(scene::PaintScene& s, const char* objPath, std::string& mtlName, bool restrictToSet) {
    const ExportPathParts p = SplitExportPath(objPath ? objPath : "");
    mtlName = p.name + ".mtl";
    const std::string mtlPath = p.folder + p.name + ".mtl";
    const std::vector<MtlEntry> entries = CollectMtlEntries(s, objPath, ".tga");
    std::FILE* file = std::fopen(win32::DiskPath(mtlPath.c_str()).c_str(), "wb");
    if (!file) {
        comms::LogMessage("Can't save file \"%s\"", mtlPath.c_str());
        return false;
    }
    s.AssignFacesToUVSets();
    const int savedSet = s.ActiveTextureSet, savedMaterial = s.ActiveMaterial;
    for (size_t i = 0; i < entries.size(); ++i) {
        ExportLaterItemFlag = i > 0;
        const char* name = SetName(s, entries[i].uvSet);
        const std::string part = FileNamePartOf(name);
        std::fprintf(file,
                     "newmtl %s\r\nNs 100.000\r\nd 1.00000\r\nillum 2\r\nKd 1.00000 1.00000 1.00000\r\n"
                     "Ka 1.00000 1.00000 1.00000\r\nKs 1.00000 1.00000 1.00000\r\n"
                     "Ke 0.00000e+0 0.00000e+0 0.00000e+0\r\nmap_Kd %s_%s.tga\r\n\r\n",
                     name, p.name.c_str(), part.c_str());
        s.ActiveMaterial = -2;
        s.ActiveTextureSet = restrictToSet ? entries[i].uvSet : -1;
        const scene::RTUVSet* set = s.UVSets[entries[i].uvSet];
        const int width = s.TextureWidth, height = s.TextureHeight;
        if (set && set->TexSizeX != 0) {
            s.TextureWidth = set->TexSizeX;
            s.TextureHeight = set->TexSizeY;
            ExportColorTexture(s, entries[i].textureFile.c_str(), false);
        }
        s.TextureWidth = width;
        s.TextureHeight = height;
    }
    ExportLaterItemFlag = false;
    std::fclose(file);
    s.ActiveTextureSet = savedSet;
    s.ActiveMaterial = savedMaterial;
    return true;
}

bool ExportPaintObjectObj(scene::PaintScene& s, const char* path, int level, int restrictToSet) {
    if (!path || !*path || level < 0 || level > 3) return false;
    const int step = 1 << level, cells = 8 / step, inner = (cells - 1) * (cells - 1);
    const int V = s.Vertices.NValues, C = s.Corners.NValues, F = s.Faces.NValues;
    const uint32_t buckets = V > 0 ? uint32_t(2 * V + 10) : 32u;
    UniHash<UniKey3, int> vertexEdges(buckets), uvEdges(buckets);
    const char* caption = ui::GetLocalizedText("EXPORT_PROGRESS");
    const int64_t total = int64_t(4) * cells * cells * F;
    int64_t lines = 0, shown = 0;
    auto count = [&] {
        if (++lines - shown > 10000) {
            paint::ShowProgress(int(std::min<int64_t>(lines, total)), int(total), caption);
            shown = lines;
        }
    };

    // Corner positions: the mean of what the quads give each vertex.
    std::vector<comms::cVec4> accum(static_cast<size_t>(V));
    for (int i = 0; i < V; ++i) {
        const cVec3& q = s.Vertices[i].Position;
        accum[size_t(i)] = comms::cVec4(q.x, q.y, q.z, 1.0f);
    }
    const float cornerU[4] = {0, 1, 1, 0}, cornerV[4] = {0, 0, 1, 1};
    for (int f = 0; f < F; ++f) {
        int loop[5], n = 0;
        scene::ForEachLoopEntry(s, f, [&](int c) {
            if (n < 5) loop[n] = c;
            ++n;
        });
        if (n != 5) continue;
        for (int k = 0; k < 4; ++k) {
            if (loop[k] < 0 || loop[k] >= C) continue;
            const uint32_t vi = s.Corners[loop[k]].VertexIndex;
            if (vi >= uint32_t(V)) continue;
            const cVec3 q = s.SampleFaceSurface(f, cornerU[k], cornerV[k], nullptr) * 1024.0f;
            comms::cVec4& a = accum[vi];
            a.x += q.x, a.y += q.y, a.z += q.z, a.w += 1024.0f;
        }
    }

    std::FILE* file = std::fopen(win32::DiskPath(path).c_str(), "wb");
    if (!file) {
        comms::LogMessage("Can't save file \"%s\"", path);
        return false;
    }
    {
        ObjText out(file);
        std::string mtlName;
        WritePaintObjectMtl(s, path, mtlName, restrictToSet != 0);
        out.Line("mtllib ", mtlName.c_str());
        const cVec3 shift = s.ModelShift;
        auto v3 = [&](const char* prefix, const cVec3& p) {
            out.Line(prefix, comms::Float3ToText(p.x, p.y, p.z));
            count();
        };
        auto uvOf = [&](int corner) {
            const scene::FaceCorner& c = s.Corners[corner];
            return scene::UVSource ? cVec2(c.SourceU, c.SourceV) : cVec2(c.U, c.V);
        };
        auto vertexOf = [&](int corner) { return int(s.Corners[corner].VertexIndex); };

        // The four sides of a face as (first corner slot, second corner
        // slot, whether the side runs along v) in the order of the edges.
        struct Side {
            int a, b;
            bool alongV;
            float fixed;
        };
        const Side sides[4] = {{0, 3, true, 0.0f}, {1, 2, true, 1.0f}, {0, 1, false, 0.0f}, {3, 2, false, 1.0f}};
        // Visits the edge lattice points of face f in file order.
        auto forEdgePoints = [&](int f, const int c[4], auto&& fn) {
            for (int pass = 0; pass < 2; ++pass)
                for (int k = step; k < 8; k += step)
                    for (int side = pass * 2; side < pass * 2 + 2; ++side) fn(sides[side], k, c);
            (void)f;
        };
        auto edgeKey = [](uint32_t a, uint32_t b, int k) {
            return UniKey3(a < b ? a : b, a < b ? b : a, uint32_t(b >= a ? k : 8 - k));
        };

        // Vertices.
        for (int i = 0; i < V; ++i) {
            const comms::cVec4& a = accum[size_t(i)];
            v3("v ", cVec3(a.x, a.y, a.z) * (1.0f / a.w) + shift);
        }
        for (int f = 0; f < F; ++f)
            for (int y = step; y < 8; y += step)
                for (int x = step; x < 8; x += step) v3("v ", s.SampleFaceSurface(f, x / 8.0f, y / 8.0f, nullptr) + shift);
        int next = V + F * inner;
        std::vector<uint8_t> hasQuad(size_t(F), 0);
        std::vector<int> quads(size_t(F) * 4, 0);
        for (int f = 0; f < F; ++f) {
            int* c = &quads[size_t(f) * 4];
            if (!QuadCorners(s, f, c)) continue;
            hasQuad[size_t(f)] = 1;
            forEdgePoints(f, c, [&](const Side& side, int k, const int* q) {
                const uint32_t a = uint32_t(vertexOf(q[side.a])), b = uint32_t(vertexOf(q[side.b]));
                const UniKey3 key = edgeKey(a, b, k);
                if (vertexEdges.Get(key)) return;
                vertexEdges.Add(key, next++);
                const float t = k / 8.0f;
                v3("v ", s.SampleFaceSurface(f, side.alongV ? side.fixed : t, side.alongV ? t : side.fixed, nullptr) +
                             shift);
            });
        }

        // Texture coordinates, and the normal sums at the corners.
        std::vector<cVec3> normalSum(size_t(V), cVec3(0, 0, 0));
        auto vt = [&](const cVec2& uv) {
            out.Line("vt ", comms::Float2ToText(uv.x, uv.y));
            count();
        };
        for (int i = 0; i < C; ++i) vt(uvOf(i));
        for (int f = 0; f < F; ++f) {
            if (!hasQuad[size_t(f)]) {
                for (int k = 0; k < inner; ++k) vt(cVec2(0, 0));
                continue;
            }
            const int* c = &quads[size_t(f) * 4];
            const cVec2 a0 = uvOf(c[0]), a1 = uvOf(c[1]), a2 = uvOf(c[2]), a3 = uvOf(c[3]);
            for (int y = step; y < 8; y += step)
                for (int x = step; x < 8; x += step) {
                    const float u = x / 8.0f, v = y / 8.0f;
                    vt(a0 + (a1 - a0) * u + (a3 - a0) * v + (a0 + a2 - a1 - a3) * (u * v));
                }
        }
        int nextUV = C + F * inner;
        for (int f = 0; f < F; ++f) {
            if (!hasQuad[size_t(f)]) continue;
            const int* c = &quads[size_t(f) * 4];
            for (int k = 0; k < 4; ++k) {
                const uint32_t vi = uint32_t(vertexOf(c[k]));
                if (vi < uint32_t(V)) normalSum[vi] += SurfaceNormalAt(s, f, cornerU[k], cornerV[k]);
            }
            forEdgePoints(f, c, [&](const Side& side, int k, const int* q) {
                const UniKey3 key = edgeKey(uint32_t(q[side.a]), uint32_t(q[side.b]), k);
                if (uvEdges.Get(key)) return;
                uvEdges.Add(key, nextUV++);
                const cVec2 from = uvOf(q[side.a]), to = uvOf(q[side.b]);
                vt(from + (to - from) * (k / 8.0f));
            });
        }

        // Normals, one per vertex line.
        for (int i = 0; i < V; ++i) {
            cVec3 n = normalSum[size_t(i)];
            const float length = n.Length();
            v3("vn ", length > 0 ? n * (1.0f / length) : cVec3(0, 0, 1));
        }
        for (int f = 0; f < F; ++f)
            for (int y = step; y < 8; y += step)
                for (int x = step; x < 8; x += step) v3("vn ", SurfaceNormalAt(s, f, x / 8.0f, y / 8.0f));
        vertexEdges.Clear();
        next = V + F * inner;
        for (int f = 0; f < F; ++f) {
            if (!hasQuad[size_t(f)]) continue;
            forEdgePoints(f, &quads[size_t(f) * 4], [&](const Side& side, int k, const int* q) {
                const UniKey3 key = edgeKey(uint32_t(vertexOf(q[side.a])), uint32_t(vertexOf(q[side.b])), k);
                if (vertexEdges.Get(key)) return;
                vertexEdges.Add(key, next++);
                const float t = k / 8.0f;
                v3("vn ", SurfaceNormalAt(s, f, side.alongV ? side.fixed : t, side.alongV ? t : side.fixed));
            });
        }

        // Faces.
        int lastSet = -1, lastObject = -1;
        char corner[64];
        std::string line;
        for (int f = 0; f < F; ++f) {
            if (!hasQuad[size_t(f)]) continue;
            const int* c = &quads[size_t(f) * 4];
            const scene::FacePatch& face = s.Faces[f];
            // Vertex and texture index (0-based) of lattice point (x, y).
            auto point = [&](int x, int y, int& vi, int& ti) {
                const int slot = x == 0 && y == 0 ? 0 : x == 8 && y == 0 ? 1 : x == 8 && y == 8 ? 2 : x == 0 && y == 8 ? 3 : -1;
                if (slot >= 0) {
                    vi = vertexOf(c[slot]);
                    ti = c[slot];
                    return;
                }
                if (x > 0 && x < 8 && y > 0 && y < 8) {
                    const int local = (x / step - 1) + (cells - 1) * (y / step - 1);
                    vi = V + f * inner + local;
                    ti = C + f * inner + local;
                    return;
                }
                const Side& side = x == 0 ? sides[0] : x == 8 ? sides[1] : y == 0 ? sides[2] : sides[3];
                const int k = side.alongV ? y : x;
                const int* v = vertexEdges.Get(edgeKey(uint32_t(vertexOf(c[side.a])), uint32_t(vertexOf(c[side.b])), k));
                const int* t = uvEdges.Get(edgeKey(uint32_t(c[side.a]), uint32_t(c[side.b]), k));
                vi = v ? *v : 0;
                ti = t ? *t : 0;
            };
            for (int y = 0; y < 8; y += step)
                for (int x = 0; x < 8; x += step) {
                    if (scene::UVSource) {
                        if (face.TextureSet != lastSet) {
                            lastSet = face.TextureSet;
                            out.Line("usemtl ", SetName(s, lastSet));
                        }
                        if (face.SubObject != lastObject) {
                            lastObject = face.SubObject;
                            out.Line("g ", face.SubObject < s.SubObjects.Count() && s.SubObjects[face.SubObject]
                                               ? s.SubObjects[face.SubObject]->Name.string.TextOr("")
                                               : "");
                        }
                    }
                    line = "f ";
                    const int at[4][2] = {{x, y}, {x + step, y}, {x + step, y + step}, {x, y + step}};
                    for (const auto& p : at) {
                        int vi = 0, ti = 0;
                        point(p[0], p[1], vi, ti);
                        std::snprintf(corner, sizeof corner, "%d/%d/%d ", vi + 1, ti + 1, vi + 1);
                        line += corner;
                    }
                    out.Line(line.c_str(), "");
                    count();
                }
        }
    }
    const bool ok = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !ok) {
        comms::LogMessage("Can't save file \"%s\"", path);
        return false;
    }
    return true;
}

}  // namespace io
