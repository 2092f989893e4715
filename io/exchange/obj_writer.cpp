/*
 * Writes the paint model as OBJ text with each quad cut into a lattice, plus a material file and a
 * colour texture for the UV sets that have a size. The OBJ refers to points by their line
 * position, so the order in which points are written and the arithmetic that finds them again must
 * agree. The passes run in a fixed order: averaged corners, positions, texture coordinates,
 * normals, faces. Positions record which faces have usable corners, texture coordinates gather the
 * corner normals, and the faces look up edge points numbered by the earlier passes.
 */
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
#include "scene/model/uv_sets.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/kit/localized_text.h"
#include "platform/win32/diskfile.h"

namespace io {

namespace {

using comms::cVec2;
using comms::cVec3;

// An index out of range or an empty slot gives an empty name, so callers can pass a face's set
// unchecked.
const char* SetName(const scene::PaintScene& s, int set) {
    return set >= 0 && set < s.UVSets.Count() && s.UVSets[set] ? s.UVSets[set]->Name.string.TextOr("") : "";
}

// Text written with explicit CR LF line ends.
class ObjText {
public:
    explicit ObjText(std::FILE* f) : file(f) { buffer.reserve(1 << 20); }
    // The last lines reach the file only here, so the object has to go out of scope before the
    // file is closed.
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
    // Entries past the fourth are counted but not stored. A loop with the entries 7, 8, 9 comes
    // out as 7, 8, 9, 7.
    int n = 0;
    scene::ForEachLoopEntry(s, face, [&](int corner) {
        if (n < 4) c[n] = corner;
        ++n;
    });
    if (n == 0) return false;
    for (int k = n; k < 4; ++k) c[k] = c[0];
    // One corner index out of range drops the whole face, so code that works on accepted corners
    // can index Corners without a test.
    for (int k = 0; k < 4; ++k)
        if (c[k] < 0 || c[k] >= s.Corners.NValues) return false;
    return true;
}

}  // namespace

// Unit normal of a face at (u, v): blended from the four nearest micro-vertices when the face has
// a patch, else taken from the face surface. A bad face index or a zero-length result gives (0, 0,
// 1), so callers never divide by zero.
cVec3 SurfaceNormalAt(scene::PaintScene& s, int face, float u, float v) {
    if (face < 0 || face >= s.Faces.NValues) return cVec3(0, 0, 1);
    const scene::FacePatch& f = s.Faces[face];
    cVec3 n;
    if (f.MicroVertices && f.Width > 0 && f.Height > 0) {
        // Texel centres lie at half steps, hence the 0.5: with Width 8, u = 0.5 gives p = 3.5,
        // halfway between texels 3 and 4. At u = 0, p is -0.5 and floor gives -1, where a plain
        // cast would give 0; the clamped lookup takes such indices.
        const float p = float(f.Width) * u - 0.5f, q = float(f.Height) * v - 0.5f;
        const int i = int(std::floor(p)), j = int(std::floor(q));
        const float fx = p - float(i), fy = q - float(j);
        cVec3 m[4];
        const int at[4][2] = {{i, j}, {i + 1, j}, {i, j + 1}, {i + 1, j + 1}};
        for (int k = 0; k < 4; ++k) {
            const scene::PatchTexelRef r = s.ResolvePatchTexelClamped(face, at[k][0], at[k][1]);
            m[k] = r.Point ? r.Point->Normal : cVec3(0, 0, 0);
        }
        // Bilinear blend written as differences from m[0]. A texel without a point adds a zero
        // vector, so it only weakens the sum, and the length is restored below.
        n = m[0] + (m[1] - m[0]) * fx + (m[2] - m[0]) * fy + (m[0] + m[3] - m[1] - m[2]) * (fx * fy);
    } else {
        s.SampleFaceSurface(face, u, v, &n);
    }
    const float length = n.Length();
    return length > 0 ? n * (1.0f / length) : cVec3(0, 0, 1);
}

// One entry per slot of UVSets, in order. For "out/cube.obj", a set named "skin" and the extension
// ".tga" the texture is "out/cube_skin.tga"; a null extension keeps the one of objPath.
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
    // Set before the file is opened, so the caller has the name for its mtllib line even when the
    // material file cannot be written.
    mtlName = p.name + ".mtl";
    const std::string mtlPath = p.folder + p.name + ".mtl";
    const std::vector<MtlEntry> entries = CollectMtlEntries(s, objPath, ".tga");
    std::FILE* file = std::fopen(win32::DiskPath(mtlPath.c_str()).c_str(), "wb");
    if (!file) {
        comms::LogMessage("Can't save file \"%s\"", mtlPath.c_str());
        scene::SelectFirstNamedSubObject(s);
        return false;
    }
    s.AssignFacesToUVSets();
    for (size_t i = 0; i < entries.size(); ++i) {
        ExportLaterItemFlag = i > 0;
        // The material carries the set's name unchanged, as the usemtl lines do, so the two match;
        // only the texture's file name uses the cleaned form.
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
        // The scene's texture size is borrowed for the export of each set and put back afterwards.
        // A set whose TexSizeX is 0 still gets its material entry, but no texture is exported for
        // it.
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
    scene::SelectFirstNamedSubObject(s);
    return true;
}

namespace {

// The four sides of a face as (first corner slot, second corner slot,
// whether the side runs along v, the fixed coordinate) in the order of the
// edges.
struct Side {
    int a, b;
    bool alongV;
    float fixed;
};
// Corner slots run around the quad: 0 at (0, 0), 1 at (1, 0), 2 at (1, 1), 3 at (0, 1). Each side
// starts at its corner with the lower running coordinate, so k / 8 is both the surface parameter
// and the blend from a to b.
constexpr Side kSides[4] = {{0, 3, true, 0.0f}, {1, 2, true, 1.0f}, {0, 1, false, 0.0f}, {3, 2, false, 1.0f}};
constexpr float kCornerU[4] = {0, 1, 1, 0}, kCornerV[4] = {0, 0, 1, 1};

// The same key for an edge point from either direction: the ends are sorted and k is mirrored when
// they change places. Ends 5 and 9 with k = 2 give (5, 9, 2); the neighbour running from 9 to 5
// meets that point at k = 6 and also gets (5, 9, 2).
UniKey3 EdgeKey(uint32_t a, uint32_t b, int k) {
    return UniKey3(a < b ? a : b, a < b ? b : a, uint32_t(b >= a ? k : 8 - k));
}

// The paint model written with every quad cut into a lattice of
// (8 / step)^2 faces: the lattice points inside each face, those on its
// edges once per edge (shared by the faces on both sides), and the corners.
class SubdividedObj {
public:
    // Lattice coordinates always run from 0 to 8 and the level sets only the stride: level 1 gives
    // step 2, 4 by 4 cells and 9 inner points; level 3 gives a single cell and no inner points.
    // The total for the progress bar is an estimate of four lines per cell.
    SubdividedObj(scene::PaintScene& s, int level)
        : s_(s), step_(1 << level), cells_(8 / step_), inner_((cells_ - 1) * (cells_ - 1)), V_(s.Vertices.NValues),
          C_(s.Corners.NValues), F_(s.Faces.NValues), buckets_(V_ > 0 ? uint32_t(2 * V_ + 10) : 32u),
          vertexEdges_(buckets_), uvEdges_(buckets_), caption_(ui::GetLocalizedText("EXPORT_PROGRESS")),
          total_(int64_t(4) * cells_ * cells_ * F_) {}

    // Corner positions: the mean of what the quads give each vertex.
    void AverageCornerPositions() {
        accum_.resize(static_cast<size_t>(V_));
        for (int i = 0; i < V_; ++i) {
            const cVec3& q = s_.Vertices[i].Position;
            // The vertex's own position enters with weight 1 against 1024 for each quad sample. It
            // hardly moves the mean, yet a vertex no quad touches keeps its place and the later
            // division by w never meets zero.
            accum_[size_t(i)] = comms::cVec4(q.x, q.y, q.z, 1.0f);
        }
        for (int f = 0; f < F_; ++f) {
            int loop[5], n = 0;
            scene::ForEachLoopEntry(s_, f, [&](int c) {
                if (n < 5) loop[n] = c;
                ++n;
            });
            // Only loops of exactly five entries count as quads here; other faces add nothing to
            // the mean.
            if (n != 5) continue;
            for (int k = 0; k < 4; ++k) {
                if (loop[k] < 0 || loop[k] >= C_) continue;
                const uint32_t vi = s_.Corners[loop[k]].VertexIndex;
                if (vi >= uint32_t(V_)) continue;
                const cVec3 q = s_.SampleFaceSurface(f, kCornerU[k], kCornerV[k], nullptr) * 1024.0f;
                comms::cVec4& a = accum_[vi];
                a.x += q.x, a.y += q.y, a.z += q.z, a.w += 1024.0f;
            }
        }
    }

    // Vertices: the corners, the inner lattice points face by face, then the
    // edge points, each edge's once.
    void WritePositions(ObjText& out) {
        const cVec3 shift = s_.ModelShift;
        for (int i = 0; i < V_; ++i) {
            const comms::cVec4& a = accum_[size_t(i)];
            V3(out, "v ", cVec3(a.x, a.y, a.z) * (1.0f / a.w) + shift);
        }
        // Faces without usable corners get their inner points too, so the points of face f always
        // start at V_ + f * inner_.
        for (int f = 0; f < F_; ++f)
            for (int y = step_; y < 8; y += step_)
                for (int x = step_; x < 8; x += step_)
                    V3(out, "v ", s_.SampleFaceSurface(f, x / 8.0f, y / 8.0f, nullptr) + shift);
        // Edge points are numbered from here, after the corners and the inner block; next advances
        // only when a line is written, which keeps it equal to the 0-based line position.
        int next = V_ + F_ * inner_;
        hasQuad_.assign(size_t(F_), 0);
        quads_.assign(size_t(F_) * 4, 0);
        for (int f = 0; f < F_; ++f) {
            int* c = &quads_[size_t(f) * 4];
            if (!QuadCorners(s_, f, c)) continue;
            hasQuad_[size_t(f)] = 1;
            ForEdgePoints(c, [&](const Side& side, int k, const int* q) {
                const uint32_t a = uint32_t(VertexOf(q[side.a])), b = uint32_t(VertexOf(q[side.b]));
                const UniKey3 key = EdgeKey(a, b, k);
                // The face that reaches an edge first writes its points; a neighbour finds the key
                // and writes nothing, so both sides share one vertex and no crack opens.
                if (vertexEdges_.Get(key)) return;
                vertexEdges_.Add(key, next++);
                const float t = k / 8.0f;
                V3(out, "v ",
                   s_.SampleFaceSurface(f, side.alongV ? side.fixed : t, side.alongV ? t : side.fixed, nullptr) + shift);
            });
        }
    }

    // Texture coordinates in the same order (edge points per corner pair),
    // and the normal sums at the corners.
    void WriteTexCoords(ObjText& out) {
        normalSum_.assign(size_t(V_), cVec3(0, 0, 0));
        // One line per face corner rather than per vertex, so a corner's index is also its texture
        // index.
        for (int i = 0; i < C_; ++i) Vt(out, UVOf(i));
        for (int f = 0; f < F_; ++f) {
            if (!hasQuad_[size_t(f)]) {
                // Placeholders that keep the inner block at inner_ lines per face, which the index
                // arithmetic of LatticePoint relies on.
                for (int k = 0; k < inner_; ++k) Vt(out, cVec2(0, 0));
                continue;
            }
            const int* c = &quads_[size_t(f) * 4];
            const cVec2 a0 = UVOf(c[0]), a1 = UVOf(c[1]), a2 = UVOf(c[2]), a3 = UVOf(c[3]);
            for (int y = step_; y < 8; y += step_)
                for (int x = step_; x < 8; x += step_) {
                    const float u = x / 8.0f, v = y / 8.0f;
                    Vt(out, a0 + (a1 - a0) * u + (a3 - a0) * v + (a0 + a2 - a1 - a3) * (u * v));
                }
        }
        int nextUV = C_ + F_ * inner_;
        for (int f = 0; f < F_; ++f) {
            if (!hasQuad_[size_t(f)]) continue;
            const int* c = &quads_[size_t(f) * 4];
            for (int k = 0; k < 4; ++k) {
                // Adding the unit normals of all quads that meet at a vertex lets WriteNormals
                // give it one smooth normal.
                const uint32_t vi = uint32_t(VertexOf(c[k]));
                if (vi < uint32_t(V_)) normalSum_[vi] += SurfaceNormalAt(s_, f, kCornerU[k], kCornerV[k]);
            }
            ForEdgePoints(c, [&](const Side& side, int k, const int* q) {
                // Keyed by corners, not vertices: where two faces meet at one edge with different
                // corners, as on a UV seam, each gets its own texture points.
                const UniKey3 key = EdgeKey(uint32_t(q[side.a]), uint32_t(q[side.b]), k);
                if (uvEdges_.Get(key)) return;
                uvEdges_.Add(key, nextUV++);
                const cVec2 from = UVOf(q[side.a]), to = UVOf(q[side.b]);
                Vt(out, from + (to - from) * (k / 8.0f));
            });
        }
    }

    // Normals, one per vertex line.
    void WriteNormals(ObjText& out) {
        for (int i = 0; i < V_; ++i) {
            cVec3 n = normalSum_[size_t(i)];
            const float length = n.Length();
            V3(out, "vn ", length > 0 ? n * (1.0f / length) : cVec3(0, 0, 1));
        }
        for (int f = 0; f < F_; ++f)
            for (int y = step_; y < 8; y += step_)
                for (int x = step_; x < 8; x += step_) V3(out, "vn ", SurfaceNormalAt(s_, f, x / 8.0f, y / 8.0f));
        // The table is emptied and filled again by the same walk as in WritePositions, so each
        // normal gets the number of its vertex. It must stay filled afterwards, because WriteFaces
        // looks up edge vertices in it.
        vertexEdges_.Clear();
        int next = V_ + F_ * inner_;
        for (int f = 0; f < F_; ++f) {
            if (!hasQuad_[size_t(f)]) continue;
            ForEdgePoints(&quads_[size_t(f) * 4], [&](const Side& side, int k, const int* q) {
                const UniKey3 key = EdgeKey(uint32_t(VertexOf(q[side.a])), uint32_t(VertexOf(q[side.b])), k);
                if (vertexEdges_.Get(key)) return;
                vertexEdges_.Add(key, next++);
                const float t = k / 8.0f;
                // As with the positions, the normal comes from the first face that visits the edge
                // point.
                V3(out, "vn ", SurfaceNormalAt(s_, f, side.alongV ? side.fixed : t, side.alongV ? t : side.fixed));
            });
        }
    }

    // Faces, the lattice cells of each quad row by row; with the second
    // texture coordinates each change of UV set or sub-object is named.
    void WriteFaces(ObjText& out) {
        int lastSet = -1, lastObject = -1;
        char corner[64];
        std::string line;
        for (int f = 0; f < F_; ++f) {
            if (!hasQuad_[size_t(f)]) continue;
            const int* c = &quads_[size_t(f) * 4];
            const scene::FacePatch& face = s_.Faces[f];
            for (int y = 0; y < 8; y += step_)
                for (int x = 0; x < 8; x += step_) {
                    if (scene::UVSource) NameSetAndObject(out, face, lastSet, lastObject);
                    line = "f ";
                    // The cell's corners go round in the same direction as the corner slots, so
                    // every small face keeps the winding of its quad.
                    const int at[4][2] = {{x, y}, {x + step_, y}, {x + step_, y + step_}, {x, y + step_}};
                    for (const auto& p : at) {
                        int vi = 0, ti = 0;
                        LatticePoint(f, c, p[0], p[1], vi, ti);
                        // OBJ indices start at 1. The normal reuses the vertex index, which holds
                        // because WriteNormals writes one line per vertex line in the same order.
                        std::snprintf(corner, sizeof corner, "%d/%d/%d ", vi + 1, ti + 1, vi + 1);
                        line += corner;
                    }
                    out.Line(line.c_str(), "");
                    Count();
                }
        }
    }

private:
    void Count() {
        // The progress box is refreshed only after more than 10000 further lines; the value is
        // capped because the total is an estimate.
        if (++lines_ - shown_ > 10000) {
            paint::ShowProgress(int(std::min<int64_t>(lines_, total_)), int(total_), caption_);
            shown_ = lines_;
        }
    }
    void V3(ObjText& out, const char* prefix, const cVec3& p) {
        out.Line(prefix, comms::Float3ToText(p.x, p.y, p.z));
        Count();
    }
    void Vt(ObjText& out, const cVec2& uv) {
        out.Line("vt ", comms::Float2ToText(uv.x, uv.y));
        Count();
    }
    cVec2 UVOf(int corner) const {
        const scene::FaceCorner& c = s_.Corners[corner];
        // UVSource chooses the second coordinates for every texture line, so it must not change
        // during an export.
        return scene::UVSource ? cVec2(c.SourceU, c.SourceV) : cVec2(c.U, c.V);
    }
    int VertexOf(int corner) const { return int(s_.Corners[corner].VertexIndex); }

    // Visits the edge lattice points of a face in file order.
    template <class Fn>
    void ForEdgePoints(const int c[4], Fn&& fn) const {
        // Both sides along v come first, then both along u, the two taking turns at each k. Level
        // 1 visits k = 2, 4, 6 and gives 12 points a face; level 3 visits none. Positions and
        // normals both depend on this order.
        for (int pass = 0; pass < 2; ++pass)
            for (int k = step_; k < 8; k += step_)
                for (int side = pass * 2; side < pass * 2 + 2; ++side) fn(kSides[side], k, c);
    }

    // Vertex and texture index (0-based) of lattice point (x, y) of face f.
    void LatticePoint(int f, const int* c, int x, int y, int& vi, int& ti) {
        // The four corners use their own vertex and corner index, so neighbouring quads meet in
        // the same vertex.
        const int slot = x == 0 && y == 0 ? 0 : x == 8 && y == 0 ? 1 : x == 8 && y == 8 ? 2 : x == 0 && y == 8 ? 3 : -1;
        if (slot >= 0) {
            vi = VertexOf(c[slot]);
            ti = c[slot];
            return;
        }
        if (x > 0 && x < 8 && y > 0 && y < 8) {
            // Inner points count row by row, as they were written: at level 1 the point (4, 6) is
            // column 1 of row 2, so local is 1 + 3 * 2 = 7, and for face 2 the vertex index is V_
            // + 18 + 7.
            const int local = (x / step_ - 1) + (cells_ - 1) * (y / step_ - 1);
            vi = V_ + f * inner_ + local;
            ti = C_ + f * inner_ + local;
            return;
        }
        const Side& side = x == 0 ? kSides[0] : x == 8 ? kSides[1] : y == 0 ? kSides[2] : kSides[3];
        const int k = side.alongV ? y : x;
        // The vertex and the texture point of one edge position are looked up separately, since a
        // seam can split the second while the first stays shared.
        const int* v = vertexEdges_.Get(EdgeKey(uint32_t(VertexOf(c[side.a])), uint32_t(VertexOf(c[side.b])), k));
        const int* t = uvEdges_.Get(EdgeKey(uint32_t(c[side.a]), uint32_t(c[side.b]), k));
        vi = v ? *v : 0;
        ti = t ? *t : 0;
    }

    void NameSetAndObject(ObjText& out, const scene::FacePatch& face, int& lastSet, int& lastObject) {
        // The last values persist across faces, so a run of faces with the same set or sub-object
        // gets a single line.
        if (face.TextureSet != lastSet) {
            lastSet = face.TextureSet;
            out.Line("usemtl ", SetName(s_, lastSet));
        }
        if (face.SubObject != lastObject) {
            lastObject = face.SubObject;
            out.Line("g ", face.SubObject < s_.SubObjects.Count() && s_.SubObjects[face.SubObject]
                               ? s_.SubObjects[face.SubObject]->Name.string.TextOr("")
                               : "");
        }
    }

    scene::PaintScene& s_;
    // Members are initialised in the order they are declared: cells_ needs step_, inner_ needs
    // cells_, and the counts must come before the table size and the total made from them.
    const int step_, cells_, inner_;
    const int V_, C_, F_;
    const uint32_t buckets_;
    UniHash<UniKey3, int> vertexEdges_, uvEdges_;
    const char* caption_;
    const int64_t total_;
    int64_t lines_ = 0, shown_ = 0;
    std::vector<comms::cVec4> accum_;
    std::vector<uint8_t> hasQuad_;
    std::vector<int> quads_;
    std::vector<cVec3> normalSum_;
};

}  // namespace

bool ExportPaintObjectObj(scene::PaintScene& s, const char* path, int level, int restrictToSet) {
    if (!path || !*path || level < 0 || level > 3) return false;
    SubdividedObj obj(s, level);
    // Has to run before WritePositions, which divides the sums gathered here.
    obj.AverageCornerPositions();
    std::FILE* file = std::fopen(win32::DiskPath(path).c_str(), "wb");
    if (!file) {
        comms::LogMessage("Can't save file \"%s\"", path);
        return false;
    }
    {
        // The inner scope ends the writer before the error check and the close, so its last
        // buffered text is handed to the file first.
        ObjText out(file);
        std::string mtlName;
        WritePaintObjectMtl(s, path, mtlName, restrictToSet != 0);
        // Only the bare file name is written, so the material file has to stay in the same folder
        // as the OBJ.
        out.Line("mtllib ", mtlName.c_str());
        obj.WritePositions(out);
        obj.WriteTexCoords(out);
        obj.WriteNormals(out);
        obj.WriteFaces(out);
    }
    // The error state is read while the file is still open. Closing writes out what the C library
    // still holds and can fail by itself, for instance on a full disk, so both results count.
    const bool ok = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !ok) {
        comms::LogMessage("Can't save file \"%s\"", path);
        return false;
    }
    return true;
}

}  // namespace io
