// Wavefront OBJ text as an engine model: positions, texture coordinates,
// normals, faces and material names.

#include <string>

#include "comms/core/log.h"
#include "comms/core/parsefloat.h"
#include "comms/io/meshtext.h"
#include "comms/io/model_builder.h"
#include "comms/io/model_codecs.h"

namespace comms {

namespace {

// The next non-empty line cut at its first "#" and split at blanks and tabs:
// 1 with tokens, 0 without, -1 at the end of the buffer.
int ReadObjModelLine(NamedBuffer& file, cStr& line, cList<cStr>& tokens) {
    if (!file.ReadToken(line, "\r\n")) return -1;
    // The cut changes line itself, so error messages quote it without its remark.
    const int hash = line.FindChar('#');
    if (hash >= 0) line.Truncate(hash);
    tokens.Reset();
    cStr::Split(line.c_str(), tokens, " \t");
    return tokens.count > 0 ? 1 : 0;
}

// A relative or absolute index of a list of `count` entries: > 0 counts from
// the start, < 0 back from the end; 0 (a missing part) is none.
int ResolveIndex(int value, int count) {
    // With 8 entries, 3 gives 2 and -1 gives 7. A reach too far back, such as -9, gives -1, which
    // the caller tells from a missing part by looking at the original value.
    if (value > 0) return value - 1;
    if (value < 0) return count + value;
    return -1;
}

// "p", "p/t", "p//n" or "p/t/n"; a missing or empty part reads as 0.
void ParseObjModelCorner(const cStr& corner, int parts[3]) {
    parts[0] = parts[1] = parts[2] = 0;
    const char* s = corner.c_str();
    int part = 0;
    const char* start = s;
    for (const char* q = s;; ++q) {
        if (*q == '/' || *q == 0) {
            // An empty piece is skipped and leaves its part at 0: "5//7" gives 5, 0, 7. A piece
            // that doesn't parse also stays 0.
            if (q > start) {
                cStr piece;
                piece.AssignRange(start, 0, int(q - start));
                int v = 0;
                if (cStr::ParseInt(piece.c_str(), &v)) parts[part] = v;
            }
            if (*q == 0) break;
            // Stops at 2, so extra slashes can't index past the three parts.
            part = part == 0 ? 1 : 2;
            start = q + 1;
        }
    }
}

bool AddObjModelFace(ModelMeshBuilder& b, const cList<cStr>& tokens, int material, const cStr& line) {
    // The polygon is opened with its corner count before the corners are checked. A bad corner
    // leaves it incomplete, which is acceptable only because the caller then drops the whole
    // builder.
    b.AddPolygon(tokens.count - 1, material);
    for (int i = 1; i < tokens.count; ++i) {
        int k[3];
        ParseObjModelCorner(tokens[i], k);
        if (k[0] == 0) {
            LogError("cCodecObj: Zero indices not allowed: \"%s\".", line.c_str());
            return false;
        }
        // Counts are those reached at this line of the file, which is what relative indices refer
        // to; it also means a face can only use entries listed above it.
        const int p = ResolveIndex(k[0], b.positions.count);
        const int t = ResolveIndex(k[1], b.texCoords.count);
        const int n = ResolveIndex(k[2], b.normals.count);
        // Texture and normal indices are tested only if the corner names them; a missing one goes
        // on to AddCorner as -1.
        if (p < 0 || p >= b.positions.count || (k[1] != 0 && (t < 0 || t >= b.texCoords.count)) ||
            (k[2] != 0 && (n < 0 || n >= b.normals.count))) {
            LogError("cCodecObj: Face index out of range: \"%s\".", line.c_str());
            return false;
        }
        b.AddCorner(p, t, n);
    }
    return true;
}

float Number(const cStr& token) { return SafeFloat(ParseFloat(token.c_str())); }

bool ParseObjModelText(NamedBuffer& file, ModelMeshBuilder& b) {
    cStr line;
    cList<cStr> tokens;
    // Applies to every following face until the next usemtl; faces ahead of any usemtl use
    // material 0.
    int material = 0;
    for (;;) {
        const int got = ReadObjModelLine(file, line, tokens);
        if (got < 0) return true;
        if (got == 0) continue;
        const cStr& key = tokens[0];
        if (key == "v") {
            // The keyword is a token too, so 4 means three coordinates. Further numbers on the
            // line are ignored.
            if (tokens.count < 4) {
                LogError("cCodecObj: Too few position coordinates: \"%s\".", line.c_str());
                return false;
            }
            b.positions.Add(cVec3(Number(tokens[1]), Number(tokens[2]), Number(tokens[3])));
        } else if (key == "vt") {
            if (tokens.count < 3) {
                LogError("cCodecObj: Too few texture coordinates: \"%s\".", line.c_str());
                return false;
            }
            b.texCoords.Add(cVec2(Number(tokens[1]), Number(tokens[2])));
        } else if (key == "vn") {
            if (tokens.count < 4) {
                LogError("cCodecObj: Too few normal coordinates: \"%s\".", line.c_str());
                return false;
            }
            b.normals.Add(cVec3(Number(tokens[1]), Number(tokens[2]), Number(tokens[3])));
        } else if (key == "f") {
            if (tokens.count < 4) {
                LogError("cCodecObj: Too few face indices: \"%s\".", line.c_str());
                return false;
            }
            if (!AddObjModelFace(b, tokens, material, line)) return false;
        } else if (key == "usemtl" && tokens.count >= 2) {
            cStr name = tokens[1];
            // Keeps what follows the last colon: "scene:old:steel" becomes "steel".
            const int colon = name.FindCharReverse(':');
            if (colon >= 0) name.Erase(0, colon + 1);
            // Until a polygon exists nothing refers to a material, so the list is replaced and the
            // name takes index 0. Later names are looked up or appended, as indices already in use
            // must not move.
            if (b.polygonCount == 0) {
                b.materials.Reset();
                b.materials.Add(name);
                material = 0;
            } else {
                material = b.FindOrAddMaterial(name.c_str());
            }
        }
        // "mtllib" and every other line are not used.
    }
}

}  // namespace

bool cCodecObj::Decode(NamedBuffer& source, cModel& model) {
    model.Clear();
    ModelMeshBuilder b;
    // Everything is gathered in the local builder, so a failed parse or Finish leaves the model
    // cleared rather than half filled.
    if (!ParseObjModelText(source, b)) return false;
    // Corners without a normal part in a file that has normals take their
    // position's smooth normal.
    bool missingNormal = false;
    // The callback gets the index h of a polygon's header record; its corners are the Count()
    // records right after it.
    ForEachRawPolygon(b.polygons, [&](int h, int) {
        for (int c = 0; c < b.polygons[h].Count(); ++c)
            if (b.polygons[h + 1 + c].Normal() < 0) missingNormal = true;
    });
    if (b.normals.count == 0 || missingNormal) {
        if (b.normals.count != 0) {
            // Keep the file's normals where corners name them.
            ModelMeshBuilder smooth;
            // Smooth normals are worked out in a second builder from the same positions and
            // polygons, so b's own normals and corner records stay untouched meanwhile.
            smooth.positions = b.positions;
            smooth.polygons = b.polygons;
            smooth.ComputeNormals(false);
            const int base = b.normals.count;
            b.normals.AddArray(smooth.normals.items, smooth.normals.count);
            ForEachRawPolygon(b.polygons, [&](int h, int) {
                for (int c = 0; c < b.polygons[h].Count(); ++c) {
                    RawPolyRecord& k = b.polygons[h + 1 + c];
                    // The appended normals are addressed by position index, which relies on one
                    // smooth normal per position. With 10 normals from the file, a corner at
                    // position 4 gets normal 14.
                    if (k.c < 0) k.c = base + k.a;
                }
            });
        } else {
            b.ComputeNormals(false);
        }
    }
    cStr error;
    if (!b.Finish(error)) {
        LogError("cCodecObj: Bad model: %s.", error.c_str());
        return false;
    }
    b.SplitStatic(model.meshes);
    model.isStatic = 1;
    model.UpdateBounds();
    return true;
}

bool cCodecObj::Encode(const cModel& model, NamedBuffer& out) {
    std::string text = "# Wavefront Obj file\r\n";
    // Vertex numbers run through the whole file, so each mesh needs the count of vertices before
    // it. Meshes of 100 and 50 vertices get bases 0 and 100.
    cList<int> bases;
    int total = 0;
    // Must choose between static and skinned vertices exactly as the passes below do, or the bases
    // would no longer match the written lines.
    auto count = [](const cModelMesh& m) {
        return m.staticVertices.count > 0 ? m.staticVertices.count : m.skinnedVertices.count;
    };
    for (const cModelMesh& m : model.meshes) {
        bases.Add(total);
        total += count(m);
    }
    text += cStr::Format("# %d vertices\r\n", total).c_str();
    // Each pass visits every vertex in mesh order; a mesh without static
    // vertices gives its skinned ones.
    auto each = [&](auto emit) {
        for (const cModelMesh& m : model.meshes) {
            if (m.staticVertices.count > 0)
                for (const ModelStaticVertex& v : m.staticVertices) emit(v.position, v.texCoord, v.normal);
            else
                for (const ModelSkinnedVertex& v : m.skinnedVertices) emit(v.position, v.texCoord, v.normal);
        }
    };
    text += "# Position\r\n";
    each([&](const cVec3& p, const cVec2&, const cVec3&) {
        text += "v ";
        text += Float3ToText(p.x, p.y, p.z);
        text += "\r\n";
    });
    text += "# TexCoord\r\n";
    each([&](const cVec3&, const cVec2& t, const cVec3&) {
        text += "vt ";
        text += Float2ToText(t.x, t.y);
        text += "\r\n";
    });
    text += "# Normal\r\n";
    each([&](const cVec3&, const cVec2&, const cVec3& n) {
        text += "vn ";
        text += Float3ToText(n.x, n.y, n.z);
        text += "\r\n";
    });
    text += cStr::Format("\r\n# %d tris\r\n", model.GetTriangleCount()).c_str();
    for (int i = 0; i < model.meshes.count; ++i) {
        const cModelMesh& m = model.meshes[i];
        cStr group = m.materialName;
        // A blank would split the name into several tokens for a reader: "walls/old brick" is
        // written as "walls_old_brick".
        group.ReplaceChars(" /", '_');
        text += "g ";
        text += group.c_str();
        text += "\r\n";
        for (int t = 0; t + 2 < m.indices.count; t += 3) {
            // Indices in the file start at 1: index 0 of a mesh with base 100 becomes 101. One
            // number serves position, texture coordinate and normal, because the three passes
            // write them in the same vertex order.
            const int a = m.indices[t] + bases[i] + 1, b = m.indices[t + 1] + bases[i] + 1,
                      c = m.indices[t + 2] + bases[i] + 1;
            text += cStr::Format("f %d/%d/%d %d/%d/%d %d/%d/%d\r\n", a, a, a, b, b, b, c, c, c).c_str();
        }
    }
    // The total has to fit an int. Subtracting from the limit avoids an overflowing sum, and since
    // the text is complete before this test, a refusal leaves the buffer as it was.
    if (text.size() > size_t(0x7FFFFFFF - out.Size())) return false;
    out.Write(text.data(), int(text.size()));
    return true;
}

}  // namespace comms
