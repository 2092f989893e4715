/*
 * Reads and writes polygon meshes as PLY. Decoding runs in three steps: the header's lines are
 * gathered into a Header, the element counts are weighed against the bytes left in the file, and
 * the body is read as binary records or as text lines. The body is read strictly forward, vertices
 * first and faces second, so the header check refuses element orders that would need skipping. A
 * failure is logged and yields a null mesh, with the partly built one deleted. Encoding is
 * narrower than decoding: it writes little-endian binary with positions, optional vertex colours
 * and faces, but no texture coordinates.
 */
#include "comms/io/mesh_ply.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comms/core/log.h"
#include "comms/io/meshtext.h"

namespace comms {

namespace {

constexpr int kLineLength = 255;
constexpr int kMaxVertexRecord = 268;  // 12 bytes of coordinates and 256 more

// A header or ASCII line: CR is taken to be followed by LF, line ends before
// the first character are skipped, characters beyond the 255th end the line
// early. False at a zero byte or when the file ended before any character.
bool ReadPlyLine(cFile& file, char* line) {
    int n = 0;
    line[0] = 0;
    while (true) {
        if (file.AtEnd()) break;
        const char c = char(file.ReadByte());
        if (c == 0) return false;
        if (c == '\r' || c == '\n') {
            if (c == '\r') file.ReadByte();
            if (n == 0) continue;
            break;
        }
        line[n++] = c;
        // The rest of an overlong line stays in the file and comes back as the next line. After a
        // line of exactly 255 characters only its line end is left, which the next call skips as a
        // leading one.
        if (n == kLineLength) break;
    }
    line[n] = 0;
    // A last line without a line end still counts, because reaching the end of the file only fails
    // when nothing was collected.
    return n > 0;
}

// A count after its keyword, saturated to the int range.
int ParseCount(const char* text) {
    // Parsing in 64 bits lets an oversized count be seen before it is narrowed: 3000000000 becomes
    // 2147483647. Text without digits gives 0.
    const long long v = std::strtoll(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The width of a property type word (with its trailing blank); 0 for any
// other type, lists among them. The sized names (int8 ... float64) are the
// same types as the classic ones (char ... double).
int TypeWidth(const char* type) {
    // The blank that ends each word makes the match exact: "int " does not match "int32 x", so the
    // order of the table does not matter.
    static const struct {
        const char* word;
        int width;
    } kTypes[] = {{"float32 ", 4}, {"float ", 4}, {"float64 ", 8}, {"double ", 8}, {"uchar ", 1}, {"uint8 ", 1},
                  {"char ", 1},    {"int8 ", 1},  {"ushort ", 2},  {"uint16 ", 2}, {"short ", 2}, {"int16 ", 2},
                  {"uint ", 4},    {"uint32 ", 4}, {"int ", 4},    {"int32 ", 4}};
    for (const auto& t : kTypes)
        if (StartsWith(type, t.word)) return t.width;
    return 0;
}

// A face list the reader takes: one-byte unsigned counts and four-byte
// indices, under either name of each type.
bool IsReadableFaceList(const char* type) {
    for (const char* count : {"list uchar ", "list uint8 "}) {
        if (!StartsWith(type, count)) continue;
        const char* index = type + std::strlen(count);
        for (const char* word : {"int ", "uint ", "int32 ", "uint32 "})
            if (StartsWith(index, word)) return true;
    }
    return false;
}

// The name of a property line's property: its last word.
const char* PropertyName(const char* line) {
    // A word starts where a blank is followed by something other than a blank or the end, so
    // "property float x" gives "x". Trailing blanks do not move the start, but they remain part of
    // the returned name.
    const char* last = line;
    for (const char* p = line; *p; ++p)
        if (*p == ' ' && p[1] && p[1] != ' ') last = p + 1;
    return last;
}

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t Swap4(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// A binary real of 4 or 8 bytes.
double LoadReal(const uint8_t* p, int width, bool bigEndian) {
    // The bytes are swapped as an integer and only then copied into a float, so no float ever
    // holds the unswapped pattern. Copying with memcpy also allows any alignment, which packed
    // records need.
    if (width == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        if (bigEndian) v = Swap4(v);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = bigEndian ? p[7 - i] : p[i];
    double d;
    std::memcpy(&d, b, 8);
    return d;
}

uint32_t Load4(const uint8_t* p, bool bigEndian) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return bigEndian ? Swap4(v) : v;
}

float BitsToFloat(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

enum class Element { None, Vertex, Face, Other };

// Each property is recorded twice: by byte offset for binary records and by place for text lines.
// After float x, y, z a uchar red has offset 12 and place 3. A value of -1 means the property has
// not been found, and the first match keeps its slot.
struct Header {
    int vertices = 0, faces = 0;
    bool binary = false, bigEndian = false;
    int record = 0;       // bytes of one binary vertex record
    int properties = 0;   // scalar properties of the vertex element
    int offset[3] = {-1, -1, -1};
    int index[3] = {-1, -1, -1};  // the coordinates' places among the vertex properties
    int colour[3] = {-1, -1, -1};
    int colourIndex[3] = {-1, -1, -1};  // the colours' places among the vertex properties
    float colourScale[3] = {1, 1, 1};   // to 0..255: floats hold 0..1, shorts 0..65535
    // Texture coordinates (s and t, as Blender writes them, or u and v):
    // their byte offsets, widths (4 or 8 for binary reals) and places.
    int uv[2] = {-1, -1};
    int uvWidth[2] = {0, 0};
    int uvIndex[2] = {-1, -1};
    bool vertexList = false;  // a list property in the vertex element
    int faceProperties = 0;
    bool faceListOk = false;
    bool seenVertex = false, seenFace = false, misplaced = false, otherAfterVertex = false;
};

bool Refuse(const char* why) {
    LogError("cMeshPly::Decode(): %s.", why);
    return false;
}

// Gathers everything up to end_header and judges it afterwards, since some checks depend on lines
// that may come later, such as the format or the face list. Lines it does not recognise, comments
// among them, are passed over, and without a binary format line the body is taken as text.
bool ReadHeader(cFile& file, Header& h) {
    char line[kLineLength + 1];
    if (!ReadPlyLine(file, line) || std::strcmp(line, "ply") != 0) return Refuse("Not a PLY file");
    Element current = Element::None;
    while (true) {
        if (!ReadPlyLine(file, line)) return Refuse("The header has no end");
        if (std::strcmp(line, "end_header") == 0) break;
        if (StartsWith(line, "element ")) {
            if (StartsWith(line, "element vertex")) {
                // A second vertex element, or one after the faces, would break the fixed reading
                // order of the body.
                if (h.seenVertex || h.seenFace) h.misplaced = true;
                h.vertices = ParseCount(line + 14);
                h.seenVertex = true;
                current = Element::Vertex;
            } else if (StartsWith(line, "element face")) {
                if (!h.seenVertex || h.seenFace || h.otherAfterVertex) h.misplaced = true;
                h.faces = ParseCount(line + 12);
                h.seenFace = true;
                current = Element::Face;
            } else {
                // Data before the vertices, or between them and the faces,
                // cannot be skipped; after them it is not read.
                if (!h.seenVertex) h.misplaced = true;
                // An extra element after the vertices is harmless until a face element follows it,
                // so it is only noted here and judged when the faces appear.
                if (!h.seenFace) h.otherAfterVertex = true;
                current = Element::Other;
            }
        } else if (StartsWith(line, "format binary_big_endian")) {
            h.binary = h.bigEndian = true;
        } else if (StartsWith(line, "format binary_little_endian")) {
            h.binary = true;
            h.bigEndian = false;
        } else if (StartsWith(line, "property ")) {
            const char* type = line + 9;
            if (current == Element::Vertex) {
                const int width = TypeWidth(type);
                if (width == 0) h.vertexList = true;
                const char* name = PropertyName(line);
                for (int a = 0; a < 3; ++a) {
                    const char axis[2] = {char('x' + a), 0};
                    if (width == 4 && StartsWith(name, axis) && h.offset[a] < 0) {
                        h.offset[a] = h.record;
                        h.index[a] = h.properties;
                    }
                }
                static const char* kColours[3] = {"red", "green", "blue"};
                for (int c = 0; c < 3; ++c)
                    if (StartsWith(name, kColours[c]) && h.colour[c] < 0) {
                        h.colour[c] = h.record;
                        h.colourIndex[c] = h.properties;
                        const bool real = StartsWith(type, "float") || StartsWith(type, "double");
                        // Shorts are divided by 257 because 65535 / 257 is exactly 255.
                        h.colourScale[c] = real ? 255.0f : width == 2 ? 1.0f / 257.0f : 1.0f;
                    }
                // Only whole names: "s" must not take "scalar_intensity".
                static const char* kUvNames[4][2] = {{"s", "t"}, {"u", "v"}, {"texture_u", "texture_v"},
                                                     {"texture_s", "texture_t"}};
                const bool real = StartsWith(type, "float") || StartsWith(type, "double");
                for (const auto& pair : kUvNames)
                    for (int k = 0; k < 2; ++k)
                        if (std::strcmp(name, pair[k]) == 0 && h.uvIndex[k] < 0 && real) {
                            h.uv[k] = h.record;
                            h.uvWidth[k] = width;
                            h.uvIndex[k] = h.properties;
                        }
                // Offset and place advance only after the names were matched, so the values stored
                // above describe the start of this property. A list adds no bytes but still takes
                // a place.
                h.record += width;
                h.properties += 1;
                // Holding the size at 269 keeps the sum from overflowing however many properties
                // follow, while still marking the record as too long. With 68 floats the sum is
                // 272 and is stored as 269. Text files do not use the size and are not refused for
                // it.
                if (h.record > kMaxVertexRecord) h.record = kMaxVertexRecord + 1;  // refused below
            } else if (current == Element::Face) {
                ++h.faceProperties;
                if (IsReadableFaceList(type)) h.faceListOk = true;
            }
        }
    }
    if (h.offset[0] < 0 || h.offset[1] < 0 || h.offset[2] < 0) return Refuse("No 4-byte x, y and z properties");
    // Must come before the counts are used, as they size the mesh arrays and the loops.
    if (h.vertices < 0 || h.faces < 0) return Refuse("Negative element counts");
    if (h.misplaced) return Refuse("The vertex and face elements are not the first two");
    if (h.faces > 0 && (h.faceProperties != 1 || !h.faceListOk))
        return Refuse("The faces are not one list of uchar counts and int indices");
    if (h.binary) {
        if (h.vertexList) return Refuse("A list in the binary vertex records");
        if (h.record > kMaxVertexRecord) return Refuse("Vertex records over 268 bytes");
        for (int c = 0; c < 3; ++c)
            if (h.colour[c] >= 0 && h.colour[c] < 12) return Refuse("Colour properties before the coordinates");
    }
    return true;
}

// Numbers of an ASCII line: strtod from one number to the next.
int ReadNumbers(char* line, double* out, int most) {
    // strtod expects the decimal separator of the current locale, so the line is adapted in place
    // before parsing and has to be writable.
    LocalizeDecimalSeparator(line);
    int n = 0;
    char* p = line;
    while (n < most) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // strtod leaves its end pointer at the start when no number follows, which covers both the
        // end of the line and a word that is not a number. The caller learns of it through a
        // smaller count.
        if (end == p) break;
        out[n++] = v;
        p = end;
    }
    return n;
}

}  // namespace

PolyMesh* cMeshPly::Decode(cFile& file) {
    Header h;
    if (!ReadHeader(file, h)) return nullptr;

    // The smallest possible body is compared with the bytes left before anything is allocated, so
    // a short file cannot claim a huge mesh. Binary needs the vertex records and one count byte
    // per face: 8 vertices of 12 bytes and 6 faces make 102. Text needs 6 bytes for "0 0 0" with
    // its line end and 2 for a face, less one for a missing last line end: 48 + 12 - 1 = 59. The
    // sums use 64 bits because the products can exceed an int.
    const int64_t left = int64_t(file.Size()) - file.Position();
    const int64_t needed = h.binary ? int64_t(h.vertices) * h.record + h.faces
                                    : (int64_t(h.vertices) + h.faces > 0 ? 6 * int64_t(h.vertices) + 2 * int64_t(h.faces) - 1
                                                                           : 0);
    if (needed > left) {
        Refuse("The body is shorter than the header's counts");
        return nullptr;
    }

    PolyMesh* mesh = new PolyMesh();
    cMeshMaterial material;
    material.Name.Set("plyMaterial");
    mesh->materials.Add(material);
    MeshObjectInfo object;
    object.Name.Set("plyObject");
    mesh->objects.Add(object);
    mesh->positions.SetCount(h.vertices, cVec3(0, 0, 0));
    const bool coloured = h.colour[0] >= 0;
    // Opaque grey is the starting value and remains wherever no full colour is read, for instance
    // when green or blue is not declared.
    if (coloured) mesh->vertexColours.SetCount(h.vertices, 0xff808080u);
    // Per-vertex texture coordinates: each corner takes its vertex's, so
    // a model that carries them comes in with its UV set filled.
    const bool textured = h.uvIndex[0] >= 0 && h.uvIndex[1] >= 0;
    // Texture coordinates share the numbering of the positions, which is why a corner can use its
    // vertex index for both.
    if (textured) mesh->uvs.SetCount(h.vertices, cVec2(0, 0));
    // A corner's texture coordinate, when the vertex it names has one.
    auto uvOf = [&](int index) { return textured && index >= 0 && index < h.vertices ? index : -1; };

    // Every failure after the mesh is allocated has to leave through this, because it frees the
    // mesh as well as logging the reason.
    auto fail = [&](const char* why) {
        Refuse(why);
        delete mesh;
        return nullptr;
    };

    if (h.binary) {
        const bool allColours = h.colour[0] >= 0 && h.colour[1] >= 0 && h.colour[2] >= 0;
        std::vector<uint8_t> block;
        // Vertices are read in blocks to save a file call for each one. With records of at most
        // 268 bytes a block stays below 1.1 million bytes, so its size fits an int.
        const int perBlock = 4096;
        block.resize(size_t(perBlock) * size_t(h.record > 0 ? h.record : 1));
        for (int v = 0; v < h.vertices;) {
            const int n = std::min(perBlock, h.vertices - v);
            const int bytes = n * h.record;
            if (file.Read(block.data(), bytes) != bytes) return fail("The vertex records end early");
            // The inner loop advances v too, so the outer loop has no step of its own.
            for (int i = 0; i < n; ++i, ++v) {
                const uint8_t* r = block.data() + size_t(i) * size_t(h.record);
                mesh->positions[v] = cVec3(BitsToFloat(Load4(r + h.offset[0], h.bigEndian)),
                                           BitsToFloat(Load4(r + h.offset[1], h.bigEndian)),
                                           BitsToFloat(Load4(r + h.offset[2], h.bigEndian)));
                // Colours are packed with alpha in the top byte, then red, green and blue; the
                // file has no alpha that is used, so it is set to opaque.
                if (allColours)
                    mesh->vertexColours[v] = 0xFF000000u | (uint32_t(r[h.colour[0]]) << 16) |
                                             (uint32_t(r[h.colour[1]]) << 8) | uint32_t(r[h.colour[2]]);
                if (textured)
                    mesh->uvs[v] = cVec2(float(LoadReal(r + h.uv[0], h.uvWidth[0], h.bigEndian)),
                                         float(LoadReal(r + h.uv[1], h.uvWidth[1], h.bigEndian)));
            }
        }
        // The corner count is a single byte, so 255 indices of four bytes are the most a face can
        // bring.
        uint8_t indices[255 * 4];
        for (int f = 0; f < h.faces; ++f) {
            uint8_t n = 0;
            if (file.Read(&n, 1) != 1) return fail("The faces end early");
            if (file.Read(indices, 4 * n) != 4 * n) return fail("The faces end early");
            mesh->AddHeader(n, 0, 0);
            for (int k = 0; k < n; ++k) {
                const int index = int(Load4(indices + 4 * k, h.bigEndian));
                mesh->AddCorner(index, uvOf(index));
            }
        }
        return mesh;
    }

    char line[kLineLength + 1];
    // The number of values a line must hold to reach the last coordinate: places 0, 1 and 2 need
    // 3. Beyond the size of the values array the file is refused.
    const int most = std::max(std::max(h.index[0], h.index[1]), h.index[2]) + 1;
    if (most > kMaxVertexRecord) return fail("Vertex lines of more than 268 values");
    // Colours written as text (Blender's ASCII PLY gives uchar red, green,
    // blue after the normals) come in as the binary ones do.
    const bool textColours = h.colourIndex[0] >= 0 && h.colourIndex[1] >= 0 && h.colourIndex[2] >= 0;
    const int colourMost =
        textColours ? std::max(std::max(h.colourIndex[0], h.colourIndex[1]), h.colourIndex[2]) + 1 : 0;
    const int uvMost = textured ? std::max(h.uvIndex[0], h.uvIndex[1]) + 1 : 0;
    // Parsing stops at the last value of use. For x y z nx ny nz red green blue the coordinates
    // need 3 and the colours 9, so 9 are read. Colours or texture coordinates placed beyond the
    // array are never reached, and their defaults stay.
    const int wanted = std::min(std::max(std::max(most, colourMost), uvMost), kMaxVertexRecord);
    double values[kMaxVertexRecord];
    for (int v = 0; v < h.vertices; ++v) {
        if (!ReadPlyLine(file, line)) return fail("The vertex lines end early");
        const int got = ReadNumbers(line, values, wanted);
        // Only missing coordinates are fatal; a line too short for its colours or texture
        // coordinates keeps the defaults for them.
        if (got < most) return fail("A vertex line lacks coordinates");
        mesh->positions[v] = cVec3(float(values[h.index[0]]), float(values[h.index[1]]), float(values[h.index[2]]));
        if (textColours && got >= colourMost) {
            uint32_t rgb[3];
            for (int c = 0; c < 3; ++c) {
                const double x = values[h.colourIndex[c]] * h.colourScale[c];
                // Adding 0.5 rounds to the nearest step: a float colour of 0.5 gives 127.5 and is
                // stored as 128. The clamp has to precede the conversion, since turning a negative
                // double into an unsigned integer is undefined.
                rgb[c] = uint32_t(std::clamp(x + 0.5, 0.0, 255.0));
            }
            mesh->vertexColours[v] = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
        }
        if (textured && got >= uvMost)
            mesh->uvs[v] = cVec2(float(values[h.uvIndex[0]]), float(values[h.uvIndex[1]]));
    }
    for (int f = 0; f < h.faces; ++f) {
        if (!ReadPlyLine(file, line)) return fail("The face lines end early");
        char* p = line;
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        // An unchanged end pointer means no number was found. The upper bound also keeps the count
        // within an int for the header.
        if (end == p || n < 0 || n > kLineLength) return fail("A face line without its corner count");
        p = end;
        mesh->AddHeader(int(n), 0, 0);
        for (long k = 0; k < n; ++k) {
            const long index = std::strtol(p, &end, 10);
            if (end == p) return fail("A face line lacks corners");
            p = end;
            // A long may be wider than an int, so an index that does not fit becomes -1 instead of
            // wrapping round to some other vertex.
            const int corner = index < INT32_MIN || index > INT32_MAX ? -1 : int(index);
            mesh->AddCorner(corner, uvOf(corner));
        }
    }
    return mesh;
}

// The polygon array is flat: a header record holds the corner count in its a, and that many corner
// records follow, so a + 1 leads to the next header. The array is walked twice, because the face
// count stands in the file header ahead of the data. Both walks must split polygons alike, or the
// count would not match the faces written.
void cMeshPly::Encode(PolyMesh& mesh, cFile& file) {
    // Polygons of more than 255 corners (the count is one byte) go as fans.
    int faces = 0;
    for (int h = 0; h < mesh.polygons.count; h += mesh.polygons[h].a + 1) {
        const int n = mesh.polygons[h].a;
        // A fan of n corners has n - 2 triangles: 300 corners are counted as 298 faces.
        faces += n > 255 ? n - 2 : 1;
    }
    const int P = mesh.positions.count;
    // Colours are written only when there is one for each position, as the header declares them
    // for the whole vertex element.
    const bool colours = mesh.vertexColours.count == P;
    char header[512];
    std::snprintf(header, sizeof header,
                  colours ? "ply\nformat binary_little_endian 1.0\ncomment by Quillom\nelement vertex %d\n"
                            "property float x\nproperty float y\nproperty float z\nproperty uchar red\n"
                            "property uchar green\nproperty uchar blue\nelement face %d\n"
                            "property list uchar int vertex_indices\nend_header\n"
                          : "ply\nformat binary_little_endian 1.0\ncomment by Quillom\nelement vertex %d\n"
                            "property float x\nproperty float y\nproperty float z\nelement face %d\n"
                            "property list uchar int vertex_indices\nend_header\n",
                  P, faces);
    file.WriteText(header);
    for (int i = 0; i < P; ++i) {
        const cVec3& p = mesh.positions[i];
        file.WriteFloat(p.x);
        file.WriteFloat(p.y);
        file.WriteFloat(p.z);
        if (colours) {
            const uint32_t c = mesh.vertexColours[i];
            // Takes red, green and blue from the packed value in the order the header declares;
            // alpha is dropped.
            const uint8_t rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            file.Write(rgb, 3);
        }
    }
    for (int h = 0; h < mesh.polygons.count; h += mesh.polygons[h].a + 1) {
        const int n = mesh.polygons[h].a;
        const RawPolyRecord* c = mesh.polygons.items + h + 1;
        if (n <= 255) {
            file.WriteByte(uint8_t(n));
            for (int k = 0; k < n; ++k) file.WriteDWord(uint32_t(c[k].a));
            continue;
        }
        // Each triangle joins the first corner to two neighbouring ones, (0, 1, 2), (0, 2, 3) and
        // so on, which keeps the polygon's winding.
        for (int k = 1; k + 1 < n; ++k) {
            file.WriteByte(3);
            file.WriteDWord(uint32_t(c[0].a));
            file.WriteDWord(uint32_t(c[k].a));
            file.WriteDWord(uint32_t(c[k + 1].a));
        }
    }
}

}  // namespace comms
