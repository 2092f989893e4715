#pragma once
// ModelMeshBuilder collects a model's geometry as the text and scene readers
// find it (positions, texture coordinates, normals, polygons of corner
// triples, material names, per-position bone influences) and splits it into
// one engine mesh per material.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/model.h"
#include "comms/core/rawmesh.h"
#include "comms/core/str.h"

namespace comms {

class ModelMeshBuilder {
public:
    cList<cVec3> positions;
    cList<cVec2> texCoords;
    cList<cVec3> normals;
    // Per position, when the model is skinned: four bone indices and weights.
    cList<int32_t> boneIndices;  // 4 per position
    cList<float> boneWeights;    // 4 per position
    // Per polygon: a header record (corner count n, material index, 0), then
    // n corner records (position, texture coordinate or -1, normal or -1).
    cList<RawPolyRecord> polygons;
    // One tangent frame per normal, made by Finish.
    cList<RawTangentPair> tangents;
    cList<cStr> materials;  // starts as ["default"]
    int polygonCount = 0;

    ModelMeshBuilder() { materials.Add("default"); }

    void AddPolygon(int corners, int material);
    void AddCorner(int position, int texCoord, int normal);
    // The index of the material of that name, appended when new.
    int FindOrAddMaterial(const char* name);
    // The raw-mesh normals: one smooth normal per position, every corner then
    // using its position's normal (perPolygon false), or one per polygon.
    void ComputeNormals(bool perPolygon);
    // Checks every polygon: corner count at least 3, material and every
    // corner inside its list. On failure `error` names the first fault.
    // Then the tangent frames are made (none without normals or texture
    // coordinates), one per normal, for the vertices that Split builds.
    bool Finish(cStr& error);
    // One mesh per material that has polygons, named after its material, made
    // by the engine's submesh builder: the raw mesh's triangle fans, corners of
    // one position whose attributes agree byte for byte sharing a vertex.
    void SplitStatic(cList<cModelMesh>& out);
    void SplitSkinned(cList<cModelMesh>& out);

    RawMeshView View() { return {positions, texCoords, normals, tangents, polygons}; }

private:
    template <class Vertex>
    void Split(cList<cModelMesh>& out, bool skinned);
};

}  // namespace comms
