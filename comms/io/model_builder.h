#pragma once
// ModelMeshBuilder collects a model's geometry as the text and scene readers
// find it (positions, texture coordinates, normals, polygons of corner
// triples, material names, per-position bone influences) and splits it into
// one engine mesh per material.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/model.h"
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
    // Per polygon: corner count n, material index, 0, then n corners of
    // (position, texture coordinate or -1, normal or -1).
    cList<int> polygons;
    cList<cStr> materials;  // starts as ["default"]
    int polygonCount = 0;

    ModelMeshBuilder() { materials.Add("default"); }

    void AddPolygon(int corners, int material);
    void AddCorner(int position, int texCoord, int normal);
    // The index of the material of that name, appended when new.
    int FindOrAddMaterial(const char* name);
    // One smooth normal per position (the area-weighted sum of the normals of
    // the polygons around it); every corner then uses its position's normal.
    void ComputeNormals(bool keepExisting);
    // Checks every polygon: corner count at least 3, material and every
    // corner inside its list. On failure `error` names the first fault.
    bool Finish(cStr& error);
    // One mesh per material that has polygons (fans of triangles, one vertex
    // per distinct corner triple), named after its material.
    void SplitStatic(cList<cModelMesh>& out) const;
    void SplitSkinned(cList<cModelMesh>& out) const;

private:
    template <class Vertex>
    void Split(cList<cModelMesh>& out, bool skinned) const;
};

}  // namespace comms
