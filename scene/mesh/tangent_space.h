#pragma once
// Per-corner tangent frames of a polygon mesh from its positions, normals and
// texture coordinates. The caller describes the mesh through a table of
// callbacks (faces of three or four corners); the generator welds corners that
// share position, normal, texture coordinate and texture orientation, sums the
// projected, angle-weighted tangents of the triangles around each welded corner
// and hands back one frame per face corner. The workers call the callbacks
// that read the mesh at the same time, for different faces.

namespace scene {

struct TangentSpaceMesh {
    void* context = nullptr;
    int (*faceCount)(const TangentSpaceMesh&) = nullptr;
    // 3 or 4; other counts make the face contribute nothing.
    int (*cornerCount)(const TangentSpaceMesh&, int face) = nullptr;
    void (*position)(const TangentSpaceMesh&, float out[3], int face, int corner) = nullptr;
    void (*normal)(const TangentSpaceMesh&, float out[3], int face, int corner) = nullptr;
    void (*texCoord)(const TangentSpaceMesh&, float out[2], int face, int corner) = nullptr;
    // Unit tangent and bitangent, their magnitudes in texture space and
    // whether the frame is right-handed.
    void (*frameOut)(const TangentSpaceMesh&, const float tangent[3], const float bitangent[3], float magS,
                     float magT, bool orientation, int face, int corner) = nullptr;
    // Set when frameOut may be called from several workers at once; else
    // it is called on one thread, face after face, corner after corner.
    bool frameOutConcurrent = false;
};

// Runs the generator; false when a callback is missing.
bool GenerateTangentSpace(const TangentSpaceMesh& mesh);

}  // namespace scene
