#pragma once
// The vertex move of a clay brush dab: after the refinement steps every clay
// brush moves the vertices of its working mesh once, each by the vertex rule
// of the brush's action kind (pull, flatten, inflate, crease, ...), blended
// with procedural noise and held back by the vertex's painted freeze weight.
//
// SurfaceEditMesh::ApplyVertexBrush lists the movable vertices, fills the
// job context below and runs DisplaceVertexJob over the list in parallel.
// One pass runs at a time, on the main thread; the workers only read the
// context and the list, and each list position holds a different vertex.

#include <cstdint>
#include <cstring>

#include "ClassEngine/dynarray.h"
#include "voxel/surface/edit_mesh.h"

namespace voxel {

// The action record a brush hands to the vertex pass: word 0 the action kind
// (1 to 15), words 1 to 12 the brush's parameters. The job reads word 1 (the
// noise factor, float; noise is used above 0), word 2 (noise size, float),
// the low byte of word 3 (hard noise), word 9 (octave depth, int) and word 12
// (noise basis code, int).
struct VertexBrushAction {
    uint32_t words[13] = {};

    int32_t Kind() const { return int32_t(words[0]); }
    void SetKind(int32_t kind) { words[0] = uint32_t(kind); }
    float Float(int i) const {
        float f;
        std::memcpy(&f, &words[i], sizeof f);
        return f;
    }
    void SetFloat(int i, float f) { std::memcpy(&words[i], &f, sizeof f); }
    int32_t Int(int i) const { return int32_t(words[i]); }
    void SetInt(int i, int32_t v) { words[i] = uint32_t(v); }

    // The noise words of a brush's "Procedural Noise" settings.
    void SetNoise(float factor, float size, bool hard, int32_t depth, int32_t basisCode) {
        SetFloat(1, factor);
        SetFloat(2, size);
        words[3] = hard ? 1u : 0u;
        SetInt(9, depth);
        SetInt(12, basisCode);
    }
};
static_assert(sizeof(VertexBrushAction) == 52);

// The vertex rules' settings that belong to the brush rather than to the
// action record; the brush writes them before its vertex pass.
struct VertexBrushSettings {
    bool useFalloff = true;     // kind 10: weight by the brush shape and falloff
    bool pullfaces = false;     // kind 12: also moves vertices against their normal
    float frecuency = 1.0f;     // kind 13: wave length
    int extrudeDirection = 0;   // kind 15: the direction selector of the extrusion
    float snakeSharpness = 0.5f;  // kind 2: share of the radius dragged rigidly
};
extern VertexBrushSettings VertexBrushRule;

// Signed strength of a vertex pass: 0.5 * depth * radius / scale, negated
// when the mode's inverted action and the Ctrl key disagree. A scale that is
// not positive and finite counts as 1.
float VertexBrushStrength(float penDepth, float penRadius, float volumeScale, bool modeInverted, bool ctrlHeld);

// Moves the vertex at one position of the affected-vertex list. Only inside
// the parallel loop of SurfaceEditMesh::ApplyVertexBrush.
void DisplaceVertexJob(int listPosition);

// The vertex rule of an action kind: the new place of a vertex at p, with t
// its place with the normal part of its move since the stroke start taken
// out, n the stroke-start normal and w the signed strength. Kinds without a
// rule give p.
comms::cVec3 VertexRuleTarget(int kind, const comms::cVec3& p, const comms::cVec3& t, const comms::cVec3& n,
                              float w);

}  // namespace voxel
