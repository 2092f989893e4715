/*
 * Saves the retopology mesh and its selections as one tagged binary record and reads such records
 * back. The writers gather the bytes in memory and pass them to the stream at the end. Reading has
 * two phases: the whole record is parsed into a plain structure, and the mesh is touched after
 * that succeeds, so a truncated record leaves it as it was. The mesh goes in before the selection,
 * whose loose points index the new vertices, and the derived tables are rebuilt last. The vertex,
 * edge and face modes of the shared UV tool travel with each written record.
 */
#include "retopo/mesh/mesh_state.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/xmlnode.h"
#include "comms/core/log.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"

namespace retopo {

namespace {

// The first character lands in the highest byte, so 'SEL1' is 0x53454C31 and appears in the
// little-endian stream as 1LES. The casts through uint8_t keep a negative char from spreading its
// sign into the other letters.
constexpr uint32_t Tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

// The selection block differs by tag: kSel2 ends with loose points and goes with full records,
// kSel3 adds UV vertices and edges and goes with selection records, and kSel1 has neither and is
// just read.
constexpr uint32_t kSel1 = Tag('S', 'E', 'L', '1'), kSel2 = Tag('S', 'E', 'L', '2'), kSel3 = Tag('S', 'E', 'L', '3');
constexpr uint32_t kVer6 = Tag('V', 'E', 'R', '6');

// The record is put together in memory (little-endian, as the platform
// stores its words) and handed to the stream in one write.
struct Writer {
    std::vector<uint8_t> bytes;

    void WriteDWORD(int32_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &v, 4);
    }
    void WriteBYTE(int v) { bytes.push_back(uint8_t(v)); }
    void Write(const void* data, int n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void Flush(BinStream& stream) {
        if (!bytes.empty()) stream.Write(bytes.data(), int(bytes.size()));
    }
};

void WriteFloat(Writer& s, float f) {
    int32_t i;
    std::memcpy(&i, &f, 4);
    s.WriteDWORD(i);
}

void WriteList(Writer& s, const DynArray<int>& list) {
    s.WriteDWORD(list.Count());
    if (list.Count()) s.Write(list.Values, 4 * list.Count());
}

void WritePairs(Writer& s, const DynArray<IntPair>& list) {
    s.WriteDWORD(list.Count());
    // Copies the pairs as they lie in memory, which needs an IntPair to be two 4-byte integers
    // without padding.
    if (list.Count()) s.Write(list.Values, 8 * list.Count());
}

template <class T>
void WriteArrayXml(Writer& s, ClassArray<T>& array) {
    XmlNode tree;
    array.SaveToXml(&tree, static_cast<BaseClass*>(&array), nullptr);
    DString text;
    tree.Write(text, 0);
    const char* t = text.TextOr("");
    const int n = int(std::strlen(t));
    // The stored size counts the terminator: a text of 3 characters gives 4, the 3 bytes and a
    // zero, which Reader::Text takes back in one piece.
    s.WriteDWORD(n + 1);
    s.Write(t, n);
    s.WriteBYTE(0);
}

void WriteSelectionFlags(Writer& s) {
    UV_map_Tool* tool = GetUVMapTool();
    s.WriteBYTE(tool->TweakVerts ? 1 : 0);
    s.WriteBYTE(tool->TweakEdges ? 1 : 0);
    s.WriteBYTE(tool->TweakFaces ? 1 : 0);
}

// Reads values while they fit in what the stream has left; the first one
// that does not clears ok, and every later read gives 0.
struct Reader {
    BinStream& s;
    bool ok = true;

    int64_t Left() { return int64_t(s.Size()) - s.ReadPos(); }
    bool Need(int64_t bytes) {
        if (ok && bytes >= 0 && bytes <= Left()) return true;
        ok = false;
        return false;
    }
    int32_t Int() { return Need(4) ? int32_t(s.ReadDWORD()) : 0; }
    float Float() {
        const int32_t i = Int();
        float f;
        std::memcpy(&f, &i, 4);
        return f;
    }
    bool Bool() { return Need(1) ? s.ReadBYTE() != 0 : false; }
    // A count of records of at least recordBytes each.
    int Count(int recordBytes) {
        const int32_t n = Int();
        if (!ok) return 0;
        // The product is taken in 64 bits so that a large count can't wrap. With 100 bytes left,
        // 10 records of 12 bytes need 120 and are refused here, before a caller sizes a list by
        // the count.
        if (n < 0 || int64_t(n) * recordBytes > Left()) {
            ok = false;
            return 0;
        }
        return n;
    }
    void List(std::vector<int32_t>& out, int perRecord) {
        const int n = Count(4 * perRecord);
        out.resize(size_t(n) * size_t(perRecord));
        Raw(out.data(), 4 * int64_t(out.size()));
    }
    // Values of 4 bytes each, as the platform stores them (little-endian).
    void Raw(void* out, int64_t bytes) {
        if (bytes > 0 && Need(bytes)) s.Read(out, int(bytes));
    }
    // A zero-terminated text of the given size; the terminator is forced.
    std::string Text() {
        const int n = Count(1);
        std::string t(size_t(n), '\0');
        if (n > 0) s.Read(t.data(), n);
        const size_t end = t.find('\0');
        if (end != std::string::npos) t.resize(end);
        return t;
    }
};

struct StoredFace {
    bool Shown = true;
    int32_t Group = 0;
    int32_t UVSet = 0;
    std::vector<int32_t> Verts;
    std::vector<int32_t> UVs;
};

struct LoosePoint {
    int32_t Vertex;
    comms::cVec3 Normal;
    comms::cVec3 Position;
};

// Everything a record holds, read before the mesh changes.
struct StoredState {
    bool Full = false;
    // Full record.
    int32_t FixedClusters = 0;
    std::vector<int32_t> Clusters;  // seed face, id
    std::vector<int32_t> Seams;     // a, b, value
    int Version = 0;                // 1..6, 0 an unknown version
    bool HasGroups = false, HasUVSets = false;
    std::string GroupsXml, UVSetsXml;
    std::vector<comms::cVec3> Positions;
    std::vector<comms::cVec2> UVs;
    std::vector<StoredFace> Faces;
    // Selection block: 0 none, else 1..3.
    int Selection = 0;
    bool Flags[3] = {false, false, false};
    std::vector<int32_t> FreeVerts, FreeFaces, SelVerts, SelUVVerts, SelEdges, SelUVEdges, SelFaces;
    std::vector<LoosePoint> Loose;
};

int VersionOf(uint32_t tag) {
    for (int v = 1; v <= 6; ++v)
        if (tag == Tag('V', 'E', 'R', char('0' + v))) return v;
    return 0;
}

void ReadMeshSection(Reader& r, StoredState& st) {
    const int v = st.Version;
    // Each version adds to the one before: 2 UVs, 3 the shown flag, 4 groups, 5 the UV set of a
    // face, 6 the list of UV sets. The order of the reads is the layout of the record and must
    // match WriteRetopoMeshState.
    if (v >= 4) {
        st.HasGroups = true;
        st.GroupsXml = r.Text();
    }
    if (v >= 6) {
        st.HasUVSets = true;
        st.UVSetsXml = r.Text();
    }
    const int V = r.Count(12);
    st.Positions.resize(size_t(V));
    // The vectors are filled straight from the stream, so padding in either type would shift every
    // value after the first element.
    static_assert(sizeof(comms::cVec3) == 12 && sizeof(comms::cVec2) == 8);
    r.Raw(st.Positions.data(), 12 * int64_t(V));
    if (v >= 2) {
        const int T = r.Count(8);
        st.UVs.resize(size_t(T));
        r.Raw(st.UVs.data(), 8 * int64_t(T));
    }
    // The smallest face of each version, with empty rings: version 5 has 1 byte for the flag, 4
    // each for group and UV set and 4 for each ring count, 17 in all. Count uses it to bound the
    // number of faces before they are allocated.
    const int faceBytes = v == 1 ? 4 : (v == 2 ? 8 : (v == 3 ? 9 : (v == 4 ? 13 : 17)));
    const int F = r.Count(faceBytes);
    st.Faces.resize(size_t(F));
    for (StoredFace& f : st.Faces) {
        if (!r.ok) break;
        if (v >= 3) f.Shown = r.Bool();
        if (v >= 4) f.Group = r.Int();
        if (v >= 5) f.UVSet = r.Int();
        r.List(f.Verts, 1);
        if (v >= 2) r.List(f.UVs, 1);
    }
}

void ReadSelectionSection(Reader& r, StoredState& st) {
    const uint32_t tag = uint32_t(r.Int());
    // A record that ends before the tag is refused, while an unknown tag below is accepted as a
    // record without selections.
    if (!r.ok) return;
    st.Selection = tag == kSel1 ? 1 : (tag == kSel2 ? 2 : (tag == kSel3 ? 3 : 0));
    if (!st.Selection) return;
    for (bool& f : st.Flags) f = r.Bool();
    // Free lists are present in full records alone, since a selection record leaves the vertices
    // and faces in place.
    if (st.Full) {
        r.List(st.FreeVerts, 1);
        r.List(st.FreeFaces, 1);
    }
    r.List(st.SelVerts, 1);
    if (st.Selection == 3) r.List(st.SelUVVerts, 1);
    r.List(st.SelEdges, 2);
    if (st.Selection == 3) r.List(st.SelUVEdges, 2);
    r.List(st.SelFaces, 1);
    if (st.Selection == 2) {
        const int n = r.Count(28);
        st.Loose.resize(size_t(n));
        for (LoosePoint& p : st.Loose) {
            p.Vertex = r.Int();
            p.Normal.x = r.Float(), p.Normal.y = r.Float(), p.Normal.z = r.Float();
            p.Position.x = r.Float(), p.Position.y = r.Float(), p.Position.z = r.Float();
        }
    }
}

template <class T>
void LoadArrayXml(ClassArray<T>& array, const std::string& text) {
    GetTypeHandler<T>();  // elements are created by their tag
    array.ResetMembers(&array);
    if (text.empty()) return;
    XmlNode tree;
    if (tree.Parse(text.c_str()) < 0) {
        comms::LogMessage("Retopology mesh state: the %s list could not be read\n", T::kClassName);
        return;
    }
    // Only the list's own elements are created: a tag naming any other
    // registered class is reported and left out.
    for (int i = tree.ChildCount() - 1; i >= 0; --i) {
        XmlNode* child = tree.Child(i);
        if (child && std::strcmp(child->GetTag(), T::kClassName) == 0) continue;
        comms::LogMessage("Retopology mesh state: element <%s> of the %s list ignored\n",
                          child ? child->GetTag() : "", T::kClassName);
        // Walking from the last child to the first, a removal shifts just the children already
        // checked.
        tree.RemoveChild(i);
    }
    array.LoadFromXml(&tree, &array, nullptr, nullptr);
    for (int i = 0; i < array.Count(); ++i)
        if (array[i]) array[i]->SetParent(&array);
}

// The unsigned comparison also rejects negative indices: -1 becomes 4294967295, above any count.
bool Below(int32_t v, int n) { return uint32_t(v) < uint32_t(n); }

void CommitMesh(ClusteredMesh& mesh, const StoredState& st) {
    mesh.Clusters.Free();
    mesh.FreeFaces.Free();
    mesh.FreeVerts.Free();
    mesh.FixedClusters = st.FixedClusters;
    for (size_t i = 0; i + 1 < st.Clusters.size(); i += 2) {
        ClusterRec rec;
        rec.SeedFace = st.Clusters[i];
        rec.Id = st.Clusters[i + 1];
        mesh.Clusters.Add(rec);
    }
    mesh.SeamEdges.Clear();
    for (size_t i = 0; i + 2 < st.Seams.size(); i += 3)
        mesh.SeamEdges.Add(UniKey2(uint32_t(st.Seams[i]), uint32_t(st.Seams[i + 1])), st.Seams[i + 2]);
    mesh.Hover.Vertex = mesh.Hover.Face = mesh.Hover.HitFace = mesh.Hover.EdgeA = mesh.Hover.EdgeB = -1;
    // An unknown version still replaces clusters and seams but keeps the vertices and faces
    // already there.
    if (st.Version == 0) return;

    if (st.HasGroups) LoadArrayXml(mesh.Groups, st.GroupsXml);
    if (st.HasUVSets) LoadArrayXml(mesh.UVSets, st.UVSetsXml);
    const int V = int(st.Positions.size()), T = int(st.UVs.size());
    // The lists keep their memory: undo steps read records of the same size
    // again and again.
    mesh.Positions.NValues = 0;
    mesh.Positions.Reserve(V);
    for (const comms::cVec3& p : st.Positions) mesh.Positions.Add(p);
    mesh.UVVerts.NValues = 0;
    mesh.UVVerts.Reserve(T);
    // The link to a mesh vertex isn't in the record; it is filled in from the face rings below.
    for (const comms::cVec2& uv : st.UVs) mesh.UVVerts.Add(UVVertex{0, 0, uv.x, uv.y});
    mesh.Faces.NValues = 0;
    mesh.Faces.Reserve(int(st.Faces.size()));
    mesh.FaceVerts.Clear();
    mesh.FaceUVs.Clear();
    // Tables sized for the record, so that large meshes keep short chains.
    const uint32_t faces = uint32_t(st.Faces.size()) + 50;
    for (UniHash<int, int>* t : {&mesh.FaceVerts, &mesh.FaceUVs})
        if (t->BucketCount() < faces) t->Rehash(int(faces));
    int dropped = 0;
    // Faces from before version 4 carry no group and join the UV tool's current one.
    const int group = GetUVMapTool()->Mesh.CurGroup;
    for (size_t n = 0; n < st.Faces.size(); ++n) {
        const StoredFace& sf = st.Faces[n];
        ClusteredFace face;
        face.Shown = st.Version >= 3 ? sf.Shown : true;
        face.Group = st.Version >= 4 ? sf.Group : group;
        face.UVSet = st.Version >= 5 ? sf.UVSet : 0;
        face.Cluster = -1;
        face.Axis = -1;
        face.PreviewStretch = 0;
        // A slot is added before the rings are checked, so a face with bad indices still takes its
        // number. Were it skipped, all later faces would move down by one, and clusters, free
        // lists and selections would name the wrong ones.
        const int f = mesh.Faces.Add(face);
        bool verts = true, uvs = true;
        for (int32_t v : sf.Verts) verts = verts && Below(v, V);
        for (int32_t t : sf.UVs) uvs = uvs && Below(t, T);
        if (!verts) {
            ++dropped;
            continue;
        }
        for (int32_t v : sf.Verts) mesh.FaceVerts.Add(f, v);
        if (!uvs) {
            ++dropped;
            continue;
        }
        for (size_t j = 0; j < sf.UVs.size(); ++j) {
            mesh.FaceUVs.Add(f, sf.UVs[j]);
            // Corner j of the UV ring belongs to corner j of the vertex ring. Where faces sharing
            // a UV vertex disagree, the last one read wins.
            if (j < sf.Verts.size()) mesh.UVVerts[sf.UVs[j]].Vert = sf.Verts[j];
        }
    }
    if (dropped) comms::LogMessage("Retopology mesh state: %d rings with indices outside the record dropped\n", dropped);
    // Connectivity and normals are derived from the rings and positions, so they come after them.
    // CommitSelection later puts the stored normals of loose points over the computed ones.
    mesh.RebuildConnectivity();
    mesh.UpdateNormals(true);
}

void CommitSelection(ClusteredMesh& mesh, const StoredState& st) {
    if (!st.Selection) return;
    UV_map_Tool* tool = GetUVMapTool();
    tool->TweakVerts = st.Flags[0];
    tool->TweakEdges = st.Flags[1];
    tool->TweakFaces = st.Flags[2];
    tool->TweakAuto = false;
    tool->TweakAutoPicked = false;
    if (!st.Flags[0] && !st.Flags[1] && !st.Flags[2]) tool->TweakAuto = true;
    if (st.Full) {
        for (int32_t v : st.FreeVerts) mesh.FreeVerts.Add(v);
        for (int32_t f : st.FreeFaces) mesh.FreeFaces.Add(f);
    }
    mesh.SelVerts.Free();
    mesh.SelWeights.Free();
    for (int32_t v : st.SelVerts) {
        mesh.SelVerts.Add(v);
        // The record holds no weights, so a soft selection comes back with full weight on each
        // vertex.
        mesh.SelWeights.Add(1.0f);
    }
    if (st.Selection == 3) {
        mesh.SelUVVerts.Free();
        for (int32_t v : st.SelUVVerts) mesh.SelUVVerts.Add(v);
    }
    mesh.SelEdges.Free();
    for (size_t i = 0; i + 1 < st.SelEdges.size(); i += 2) {
        const int32_t a = st.SelEdges[i], b = st.SelEdges[i + 1];
        // Mesh edges are kept with the smaller index first, the form SelectEdgesInPen also
        // produces; UV edges below keep their stored order.
        mesh.SelEdges.Add(a < b ? IntPair{a, b} : IntPair{b, a});
    }
    if (st.Selection == 3) {
        mesh.SelUVEdges.Free();
        for (size_t i = 0; i + 1 < st.SelUVEdges.size(); i += 2)
            mesh.SelUVEdges.Add(IntPair{st.SelUVEdges[i], st.SelUVEdges[i + 1]});
    }
    mesh.SelFaces.Free();
    for (int32_t f : st.SelFaces) mesh.SelFaces.Add(f);
    mesh.LoosePoints.Free();
    int dropped = 0;
    for (const LoosePoint& p : st.Loose) {
        if (!Below(p.Vertex, mesh.Positions.Count())) {
            ++dropped;
            continue;
        }
        mesh.LoosePoints.Add(p.Vertex);
        // Normals can be shorter than Positions; it is padded with zero vectors so that the slot
        // written below exists.
        if (mesh.Normals.Count() < mesh.Positions.Count())
            mesh.Normals.AddCopies(comms::cVec3(0, 0, 0), mesh.Positions.Count() - mesh.Normals.Count());
        mesh.Normals[p.Vertex] = p.Normal;
        mesh.Positions[p.Vertex] = p.Position;
        // A loose point is in use, so it mustn't stay on the list of free vertices as well.
        for (int i = 0; i < mesh.FreeVerts.Count(); ++i)
            if (mesh.FreeVerts[i] == p.Vertex) {
                mesh.FreeVerts.RemoveRange(i, 1);
                break;
            }
    }
    if (dropped) comms::LogMessage("Retopology mesh state: %d loose points beyond the vertices dropped\n", dropped);
}

bool HoldsAnything(const ClusteredMesh& mesh) {
    return mesh.Faces.Count() || mesh.Positions.Count() || mesh.UVVerts.Count() || mesh.LoosePoints.Count();
}

}  // namespace

void WriteRetopoMeshState(ClusteredMesh& mesh, BinStream& stream) {
    GetUVMapTool()->PreviewJob.Keep = false;
    Writer s;
    // An estimate to spare reallocations, not a limit: a face with two rings of five entries takes
    // 1 + 4 + 4 + 2 * (4 + 20) = 57 bytes.
    s.bytes.reserve(size_t(64 + 12 * mesh.Positions.Count() + 8 * mesh.UVVerts.Count() + 60 * mesh.Faces.Count()));
    s.WriteDWORD(int(kMeshStateTag));
    s.WriteDWORD(mesh.FixedClusters);
    s.WriteDWORD(mesh.Clusters.Count());
    for (const ClusterRec& c : mesh.Clusters) {
        s.WriteDWORD(c.SeedFace);
        s.WriteDWORD(c.Id);
    }
    // The table is walked twice because the byte size and the count precede the seams. 3 seams
    // give 4 + 36 = 40 bytes, and ParseState refuses a record in which the two disagree.
    int seams = 0;
    PairTable::Iterator it;
    mesh.SeamEdges.Begin(it);
    while (mesh.SeamEdges.NextNode(it)) ++seams;
    s.WriteDWORD(4 + 12 * seams);
    s.WriteDWORD(seams);
    mesh.SeamEdges.Begin(it);
    while (auto* node = mesh.SeamEdges.NextNode(it)) {
        s.WriteDWORD(int(node->key.k1));
        s.WriteDWORD(int(node->key.k2));
        s.WriteDWORD(node->value);
    }
    s.WriteDWORD(int(kVer6));
    WriteArrayXml(s, mesh.Groups);
    WriteArrayXml(s, mesh.UVSets);
    s.WriteDWORD(mesh.Positions.Count());
    for (const comms::cVec3& p : mesh.Positions) {
        WriteFloat(s, p.x);
        WriteFloat(s, p.y);
        WriteFloat(s, p.z);
    }
    s.WriteDWORD(mesh.UVVerts.Count());
    for (const UVVertex& u : mesh.UVVerts) {
        WriteFloat(s, u.TexU);
        WriteFloat(s, u.TexV);
    }
    s.WriteDWORD(mesh.Faces.Count());
    UniHash<int, int>::Iterator ring;
    DynArray<int> entries;
    for (int f = 0; f < mesh.Faces.Count(); ++f) {
        const ClusteredFace& face = mesh.Faces[f];
        s.WriteBYTE(face.Shown ? 1 : 0);
        s.WriteDWORD(face.Group);
        s.WriteDWORD(face.UVSet);
        for (const UniHash<int, int>* table : {&mesh.FaceVerts, &mesh.FaceUVs}) {
            // Entries go out in the table's own order and as stored, including a vertex ring's
            // closing entry, so that CommitMesh can add them back one by one.
            entries.NValues = 0;
            table->BeginKey(f, ring);
            while (const int* v = table->NextValue(ring)) entries.Add(*v);
            WriteList(s, entries);
        }
    }
    s.WriteDWORD(int(kSel2));
    WriteSelectionFlags(s);
    WriteList(s, mesh.FreeVerts);
    WriteList(s, mesh.FreeFaces);
    WriteList(s, mesh.SelVerts);
    WritePairs(s, mesh.SelEdges);
    WriteList(s, mesh.SelFaces);
    s.WriteDWORD(mesh.LoosePoints.Count());
    for (int v : mesh.LoosePoints) {
        // A loose point may have no normal yet; zeros keep its entry at the fixed 28 bytes.
        const comms::cVec3 n = v >= 0 && v < mesh.Normals.Count() ? mesh.Normals[v] : comms::cVec3(0, 0, 0);
        const comms::cVec3 p = mesh.PositionOf(v);
        s.WriteDWORD(v);
        for (float x : {n.x, n.y, n.z, p.x, p.y, p.z}) WriteFloat(s, x);
    }
    s.Flush(stream);
}

void WriteRetopoSelectionState(ClusteredMesh& mesh, BinStream& stream) {
    GetUVMapTool()->PreviewJob.Keep = false;
    // The record holds indices without the vertices and faces they name, so it fits a mesh with
    // the same numbering.
    Writer s;
    s.WriteDWORD(int(kSelectionStateTag));
    s.WriteDWORD(int(kSel3));
    WriteSelectionFlags(s);
    WriteList(s, mesh.SelVerts);
    WriteList(s, mesh.SelUVVerts);
    WritePairs(s, mesh.SelEdges);
    WritePairs(s, mesh.SelUVEdges);
    WriteList(s, mesh.SelFaces);
    s.WriteDWORD(0);
    s.Flush(stream);
}

namespace {

// Parses a record from the stream's position into st; false when it runs
// past the stream or holds impossible counts.
bool ParseState(BinStream& stream, StoredState& st) {
    Reader r{stream};
    const uint32_t tag = uint32_t(r.Int());
    // Any other first tag is taken for a selection record, and the second tag then decides what is
    // read.
    st.Full = r.ok && tag == kMeshStateTag;
    if (st.Full) {
        st.FixedClusters = r.Int();
        r.List(st.Clusters, 2);
        const int seamBytes = r.Count(1);
        if (r.ok && seamBytes < 4) r.ok = false;
        const int seams = r.Count(12);
        if (r.ok && int64_t(seams) * 12 + 4 != seamBytes) r.ok = false;
        st.Seams.resize(size_t(seams) * 3);
        r.Raw(st.Seams.data(), 12 * int64_t(seams));
        st.Version = VersionOf(uint32_t(r.Int()));
        if (st.Version) ReadMeshSection(r, st);
    }
    if (r.ok) ReadSelectionSection(r, st);
    return r.ok;
}

}  // namespace

bool RetopoMeshStateReadable(BinStream& stream) {
    const int start = stream.ReadPos();
    StoredState st;
    const bool ok = ParseState(stream, st);
    // The stream returns to where it was on success and failure alike, so a real read can follow
    // this trial parse.
    stream.SetReadPos(start);
    return ok;
}

bool ReadRetopoMeshState(ClusteredMesh& mesh, BinStream& stream, bool noAppend) {
    // A mesh in retopo mode that already holds something gets the record appended. The record is
    // read into a temporary mesh by a second call, which goes the direct way because that mesh is
    // empty; if it fails, nothing is appended.
    if (!noAppend && mesh.RetopoMode && HoldsAnything(mesh)) {
        auto* stored = new ClusteredMesh();
        const bool read = ReadRetopoMeshState(*stored, stream, false);
        if (read) mesh.AppendMesh(*stored);
        stored->Clear();
        delete stored;
        return read;
    }
    GetUVMapTool()->PreviewJob.Keep = false;

    StoredState st;
    const int start = stream.ReadPos();
    // Up to here the mesh is untouched; a refusal leaves the stream where parsing stopped, not at
    // the record's start.
    if (!ParseState(stream, st)) {
        comms::LogMessage("Retopology mesh state at %d: truncated or oversized record refused, the mesh is unchanged\n",
                          start);
        return false;
    }

    mesh.FreeClusterCaches();
    if (st.Full) CommitMesh(mesh, st);
    // A full record of a known version has rebuilt the UV edges with the
    // rest of the connectivity.
    const bool uvEdgesBuilt = st.Full && st.Version != 0;
    CommitSelection(mesh, st);

    if (auto* active = dynamic_cast<UV_map_Tool*>(paint::GetActiveTool())) active->RebuildFaceIndex();
    mesh.RebuildFreeLists();
    mesh.DropOutOfRangeSelections();
    if (!uvEdgesBuilt) mesh.RebuildUVEdgeFaces();
    // At least one UV set must exist, since faces from records before version 5 are given set 0.
    if (mesh.UVSets.Count() == 0) {
        auto* set = new RetopoUVSet();
        set->Name.string.Assign("Default");
        set->SetParent(&mesh.UVSets);
        mesh.UVSets.Add(set);
    }
    mesh.Changed = true;
    return true;
}

}  // namespace retopo
