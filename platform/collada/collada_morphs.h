#pragma once
// Morph controllers of Collada documents. assimp's controller reader drops
// the targets of a morph (its scene then fails on an empty reference), so
// the kit reads them itself: before the import, every instanced morph
// controller becomes plain geometry instances in node markers of its own
// (the base geometry and, beside it, each target geometry with the same
// material bindings); after the import, the target meshes are hung under
// the base meshes as animation meshes and their marker nodes dropped.

#include <cstddef>
#include <string>
#include <vector>

struct aiScene;

namespace daekit {

// Targets one instance may bring; further targets are ignored.
constexpr size_t kMostMorphTargets = 64;
// Morph instances one document may bring; further ones show the base geometry only.
constexpr size_t kMostMorphInstances = 4096;

struct MorphTargetPlan {
    std::string name;  // the target geometry's name, else its id
    float weight = 0;
};

// One instanced morph: its marker number and targets in document order.
struct MorphInstancePlan {
    std::vector<MorphTargetPlan> targets;
};

struct MorphPlan {
    std::vector<MorphInstancePlan> instances;
};

// The document with its morph instances rewritten as above. False (out and
// plan untouched) when the bytes hold no instanced morph controller or do
// not parse: the document is then imported as it is.
bool RewriteMorphInstances(const char* data, size_t size, std::string& out, MorphPlan& plan);
// Hangs the imported target meshes under the base meshes of each marker
// (only where the vertex counts agree) and removes the target markers.
void AttachMorphTargets(aiScene& scene, const MorphPlan& plan);

// The id (and name) of the material that the bindings rewrite below gives
// every polygon set that its instance binds to no material.
constexpr char kUnboundMaterialId[] = "__quillom_unbound";
// The document with every polygon set that its geometry instance binds to
// no existing material (no material symbol, a symbol the instance does not
// bind, or a binding to a missing material) bound to kUnboundMaterialId,
// which the rewrite adds to the material library: the reader then tells
// those sets apart from bound ones (left alone, it gives them the
// document's first material). False (out untouched) when no set needs it
// or the bytes do not parse.
bool MarkUnboundPolygonSets(const char* data, size_t size, std::string& out);

// The marker names the rewrite gives (exposed for tests).
std::string MorphBaseMarker(size_t instance);
std::string MorphTargetMarker(size_t instance, size_t target);

}  // namespace daekit
