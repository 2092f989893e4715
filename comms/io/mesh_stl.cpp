#include "comms/io/mesh_stl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "comms/core/log.h"
#include "comms/core/parsefloat.h"
#include "comms/core/weldgrid.h"
#include "comms/io/codec_bytes.h"
#include "comms/io/meshio.h"
#include "comms/io/meshtext.h"

namespace comms {

namespace {

constexpr int kFacetBytes = 50;

float LoadFloat(const uint8_t* p) {
    const uint32_t v = codec_bytes::U32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

int FindOrAddObject(PolyMesh& mesh, const char* name) {
    for (int i = 0; i < mesh.objects.count; ++i)
        if (std::strcmp(mesh.objects[i].Name.text, name) == 0) return i;
    MeshObjectInfo o;
    o.Name.Set(name);
    return mesh.objects.Add(o);
}

// The facet normal: the normalised sum of the cross products of successive
// edges (zero stays zero).
cVec3 FacetNormal(const PolyMesh& mesh, int header) {
    const int n = mesh.polygons[header].a;
    const RawPolyRecord* c = mesh.polygons.items + header + 1;
    auto at = [&](int k) { return mesh.positions[c[((k % n) + n) % n].a]; };
    cVec3 sum(0, 0, 0);
    for (int k = 0; k < n; ++k) {
        const cVec3 e0 = at(k) - at(k + 1), e1 = at(k + 1) - at(k + 2);
        sum += cVec3(e0.y * e1.z - e0.z * e1.y, e0.z * e1.x - e0.x * e1.z, e0.x * e1.y - e0.y * e1.x);
    }
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length > 0) sum = cVec3(sum.x / length, sum.y / length, sum.z / length);
    return sum;
}

}  // namespace

int cMeshStl::ReadStlLine(cFile& file) {
    if (!file.ReadToken(line_, "\r\n", 80)) return -1;
    const int hash = line_.FindChar('#');
    if (hash >= 0) line_.Truncate(hash);
    tokens_.Reset();
    int i = 0;
    while (i < line_.length) {
        while (i < line_.length && (line_[i] == ' ' || line_[i] == '\t')) ++i;
        const int start = i;
        while (i < line_.length && line_[i] != ' ' && line_[i] != '\t') ++i;
        if (i > start) tokens_.Add(line_.Substring(start, i - start));
    }
    return tokens_.count > 0 ? 1 : 0;
}

PolyMesh* cMeshStl::Decode(cFile& file) {
    return DecodeNamedMesh(file, [this](cFile& f, PolyMesh& mesh) { return DecodeStl(f, mesh); });
}

float cMeshStl::WeldToleranceFor(const cVec3& low, const cVec3& high) {
    const cVec3 d = high - low;
    const float diagonal = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(diagonal > 0) || !std::isfinite(diagonal)) return kWeldTolerance;
    return std::min(kWeldTolerance, diagonal * kWeldFraction);
}

bool cMeshStl::DecodeStl(cFile& file, PolyMesh& mesh) {
    int object = -1;
    const int64_t size = file.Size();
    // The corners as the file gives them, and each polygon's corner count and
    // object; they are welded once the model's size is known.
    std::vector<cVec3> corners;
    struct Polygon {
        int count, object;
    };
    std::vector<Polygon> polygons;

    // A file whose size is exactly that of its facet count is binary, even
    // when its header begins with "solid".
    bool binary = false;
    int64_t facets = 0;
    if (size >= 84) {
        uint8_t head[84];
        file.Read(head, 84);
        const uint32_t count = codec_bytes::U32(head + 80);
        if (84 + int64_t(kFacetBytes) * count == size) {
            binary = true;
            facets = count;
        } else {
            file.Rewind();
        }
    }
    if (!binary) {
        const int first = ReadStlLine(file);
        const bool ascii = first >= 0 && tokens_.count > 0 && std::strcmp(tokens_[0].text, "solid") == 0;
        if (!ascii) {
            // Binary: the count at byte 80, at most as many facets as the
            // file holds.
            if (size < 84) {
                LogError("cMeshStl::DecodeStl(): The file is too short for a binary STL (%d bytes).", int(size));
                return false;
            }
            file.Rewind();
            uint8_t head[84];
            file.Read(head, 84);
            const uint32_t count = codec_bytes::U32(head + 80);
            facets = std::min<int64_t>(count, (size - 84) / kFacetBytes);
            binary = true;
            // A file cut short (or a count past its end) keeps the whole
            // triangles it holds, and says what is missing.
            if (facets < int64_t(count))
                NoteMeshShortfall("it holds " + std::to_string(facets) + " of the " + std::to_string(count) +
                                  " triangles its header announces");
        } else {
            int open = 0;  // corners of the facet being read
            bool ended = false;  // "endsolid" was read
            auto handle = [&]() -> bool {
                const char* key = tokens_[0].text;
                if (std::strcmp(key, "endsolid") == 0) {
                    ended = true;
                } else if (std::strcmp(key, "solid") == 0) {
                    ended = false;
                    object = FindOrAddObject(mesh, tokens_.count > 1 ? tokens_[1].text : "");
                } else if (std::strcmp(key, "vertex") == 0) {
                    if (tokens_.count < 4) {
                        LogError("cMeshStl::DecodeStl(): Too few position coordinates: \"%s\".", line_.text);
                        return false;
                    }
                    corners.emplace_back(ParseFloat(tokens_[1].text), ParseFloat(tokens_[2].text),
                                         ParseFloat(tokens_[3].text));
                    ++open;
                } else if (std::strcmp(key, "endloop") == 0) {
                    if (object < 0) object = FindOrAddObject(mesh, "default");
                    polygons.push_back(Polygon{open, object});
                    open = 0;
                }
                return true;
            };
            if (!handle()) return false;
            for (int r; (r = ReadStlLine(file)) >= 0;)
                if (r > 0 && !handle()) return false;
            // Corners after the last "endloop" make no polygon.
            corners.resize(corners.size() - size_t(open));
            // A text file cut short ends before its "endsolid": the facets
            // read whole are kept, and the cut is told.
            if (!ended) {
                std::string what = "it ends before its \"endsolid\" line, after " + std::to_string(polygons.size()) +
                                   " whole facets";
                if (open > 0) what += " and a facet cut after " + std::to_string(open) + " of its corners";
                NoteMeshShortfall(what);
            }
        }
    }
    if (binary) {
        std::vector<uint8_t> block;
        constexpr int kPerBlock = 4096;
        block.resize(size_t(kPerBlock) * kFacetBytes);
        corners.reserve(size_t(std::min<int64_t>(facets, int64_t(1) << 26)) * 3);
        for (int64_t done = 0; done < facets;) {
            const int n = int(std::min<int64_t>(kPerBlock, facets - done));
            const int got = file.Read(block.data(), n * kFacetBytes) / kFacetBytes;
            if (got <= 0) break;
            for (int i = 0; i < got; ++i) {
                const uint8_t* f = block.data() + size_t(i) * kFacetBytes + 12;  // the normal is not kept
                for (int k = 0; k < 3; ++k)
                    corners.emplace_back(LoadFloat(f + 12 * k), LoadFloat(f + 12 * k + 4), LoadFloat(f + 12 * k + 8));
                if (object < 0) object = FindOrAddObject(mesh, "default");
                polygons.push_back(Polygon{3, object});
            }
            done += got;
            if (got < n) break;
        }
    }

    // The weld, with a tolerance that follows the model's size.
    cVec3 low(0, 0, 0), high(0, 0, 0);
    bool any = false;
    for (const cVec3& c : corners) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) continue;
        if (!any) low = high = c, any = true;
        low = cVec3(std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z));
        high = cVec3(std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z));
    }
    PointWeldGrid welder;
    // 2,000,000 buckets for large files; a small file needs no table that size.
    welder.Init(int(std::min<int64_t>(kWeldBuckets, std::max<int64_t>(4096, int64_t(corners.size())))),
                WeldToleranceFor(low, high));
    std::vector<int> index;
    size_t at = 0;
    for (const Polygon& p : polygons) {
        index.clear();
        for (int k = 0; k < p.count; ++k, ++at) {
            const cVec3& c = corners[at];
            int i = welder.FindOrAdd(c.x, c.y, c.z, 0);
            // Distinct corners of one polygon never become one position: the
            // corner that is the position exactly keeps it and the other gets
            // its own, so no two positions are equal.
            for (int j = 0; j < k; ++j) {
                const cVec3& other = corners[at - size_t(k - j)];
                if (index[size_t(j)] != i || other == c) continue;
                if (welder.points.Values[i] == c) index[size_t(j)] = welder.Add(other.x, other.y, other.z, 0);
                else i = welder.Add(c.x, c.y, c.z, 0);
                break;
            }
            index.push_back(i);
        }
        mesh.AddHeader(p.count, 0, p.object);
        for (int i : index) mesh.AddCorner(i);
    }
    mesh.positions.AddArray(welder.points.Values, welder.count);
    if (mesh.materials.count == 0) {
        cMeshMaterial m;
        m.Name.Set("default");
        mesh.materials.Add(m);
    }
    return true;
}

void cMeshStl::Encode(PolyMesh& mesh, cFile& file) {
    mesh.Triangulate();
    bool triangles = true;
    int count = 0;
    for (int h = 0; h < mesh.polygons.count; h += mesh.polygons[h].a + 1) {
        const int n = mesh.polygons[h].a;
        if (n > 3) triangles = false;
        if (n == 3) ++count;
    }
    if (!triangles) count = 0;
    if (count > 0) {
        // Binary: 80 header bytes, the facet count, then the facets.
        char header[81];
        std::memset(header, ' ', 80);
        const char* first = "Exported from Quillom\n";
        const char* second = "Binary STL of triangles in the program's units";
        std::memcpy(header, first, std::strlen(first));
        std::memcpy(header + std::strlen(first), second, std::strlen(second));
        file.Write(header, 80);
        file.WriteDWord(uint32_t(count));
        for (int h = 0; h < mesh.polygons.count; h += mesh.polygons[h].a + 1) {
            if (mesh.polygons[h].a != 3) continue;  // nothing shorter goes into a facet
            const cVec3 normal = FacetNormal(mesh, h);
            file.WriteFloat(normal.x);
            file.WriteFloat(normal.y);
            file.WriteFloat(normal.z);
            for (int k = 1; k <= 3; ++k) {
                const cVec3& p = mesh.positions[mesh.polygons[h + k].a];
                file.WriteFloat(p.x);
                file.WriteFloat(p.y);
                file.WriteFloat(p.z);
            }
            file.WriteWord(0);
        }
        return;
    }
    const char* name = mesh.name.IsEmpty() ? "object" : mesh.name.text;
    file.WriteText("solid ");
    file.WriteText(name);
    file.WriteText("\r\n");
    for (int h = 0; h < mesh.polygons.count; h += mesh.polygons[h].a + 1) {
        const int n = mesh.polygons[h].a;
        const cVec3 normal = n > 0 ? FacetNormal(mesh, h) : cVec3(0, 0, 0);
        file.WriteText("facet normal ");
        file.WriteText(Float3ToText(normal.x, normal.y, normal.z));
        file.WriteText("\r\nouter loop\r\n");
        for (int k = 1; k <= n; ++k) {
            const cVec3& p = mesh.positions[mesh.polygons[h + k].a];
            file.WriteText("vertex ");
            file.WriteText(Float3ToText(p.x, p.y, p.z));
            file.WriteText("\r\n");
        }
        file.WriteText("endloop\r\nendfacet\r\n \r\n");
    }
    file.WriteText("endsolid ");
    file.WriteText(name);
    file.WriteText("\r\n");
}

}  // namespace comms
