#pragma once
// QuadMeshCleaner: turns a polygon mesh of mostly four-sided faces into a
// cleaner quad mesh in place. It splits large faces into quads, removes
// irregular faces by collapsing short chains of edges between them, relaxes
// the vertices, subdivides every face into quads and projects the vertices
// back onto a voxel surface. Each step is its own operation: the caller
// chooses the order.
//
// The polygon stream of the attached mesh is edited in place: a removed
// polygon keeps its place with the first int of its header and corner
// triples set to 0 until CompactFaces drops it. Offsets count triples.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <functional>
#include <vector>

#include "comms/core/list.h"

namespace comms {
class PolyMesh;
}

namespace voxel {
class VolumeObject;
}

namespace retopo {

class QuadMeshCleaner {
public:
    // Sets the mesh, gives every vertex a valence (the polygon corners using
    // it) and enters every directed polygon edge.
    void Attach(comms::PolyMesh& mesh);

    // ---- stream and edge-table upkeep
    void RemoveFace(int offset);
    void CompactFaces();
    void AddFaceEdges(int offset);
    void RemoveFaceEdges(int offset);
    // Appends a header and n corners (0, -1, -1); gives the header's offset.
    int AppendFace(int n, int material, int object);

    // Merges merged into kept at the midpoint of the two.
    void CollapseEdge(int kept, int merged);
    // Cuts a quad off a face of 6 or more corners along the best diagonal;
    // gives the offset of the remainder, -1 for smaller faces.
    int SplitFaceOnce(int offset);
    // Splits every face of more than 4 corners down to quads and at most one
    // pentagon.
    void SplitLargeFaces();
    void SplitHexagon(int offset, bool preferPoles);
    void SmoothAndSplitHexagons();
    // Removes a pentagon (a triangle) with the next irregular face reached
    // through a ring of quads within depth steps; the counts are the faces
    // fixed.
    bool FixPentagon(int offset, int depth);
    int FixPentagons(int depth);
    bool FixTriangle(int offset, int depth);
    int FixTriangles(int depth);
    // Moves every vertex by factor towards the average of the corners of
    // the faces around it. Vertices no face uses stay where they are.
    void Relax(float factor);
    // Every face of n corners becomes n quads through its edge midpoints and
    // its centre.
    void SubdivideToQuads(bool rebuildEdges);
    // Each vertex, taken into the volume's space by matrix, is moved onto
    // the surface twice and taken back.
    void ProjectOntoVolume(voxel::VolumeObject& volume, const float matrix[16]);

    // The polygon of a directed edge, -1 none.
    int FaceOfEdge(int from, int to) const;
    int Valence(int v) const { return v >= 0 && v < int(valence.size()) ? valence[size_t(v)] : 0; }

private:
    using Chain = std::vector<std::pair<int, int>>;
    static uint64_t Key(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }
    int Corner(int offset, int i) const;
    int CornerCount(int offset) const;
    void CollapseChain(const Chain& chain);
    bool WalkChains(std::vector<Chain>& chains, int depth, const std::function<bool(int, int, int, int, int)>& keep);
    float Distance(int a, int b) const;

    comms::PolyMesh* mesh = nullptr;
    std::unordered_map<uint64_t, int> edges;
    std::vector<int> valence;
};

}  // namespace retopo
