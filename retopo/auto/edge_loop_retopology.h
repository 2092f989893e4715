#pragma once
// The edge-loop friendly automatic retopology: the current volume is
// coarsened into a temporary volume, its surface runs through the stages of
// the cross-field engine (curvature, cross field, cut graph,
// parametrisation, quad extraction) and the quad mesh becomes a new group of
// the retopology mesh. The entry point is RunAutoRetopology
// (retopo/auto/mesh_cleanup.h), which the retopology wizard's last step
// calls.

#include <optional>
#include <string>
#include <vector>

#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace retopo {

struct CrossFieldQuadrangulator;
struct RetopoInputMesh;

// The voxel size factor of the temporary volume: sqrt(triangles / target),
// but 1 while 1.1 x target exceeds the triangle count (only coarsened).
float TemporaryVolumeScale(int triangles, int target);

// The first of base, base1, base2, ... base9999 that no taken name
// matches exactly (an empty base is a name as well: "", "1", "2", ...);
// none when all are taken.
std::optional<std::string> NextRetopoGroupName(const std::string& base, const std::vector<std::string>& taken);

// The guide strokes of the retopology tool as world-space point lists.
std::vector<std::vector<comms::cVec3>> RetopoGuideStrokes();

// The surface's parts labelled and the engine's initial mesh built from it
// (smoothed), with the part of every vertex. The engine's mesh is taken
// into working units by workingScale (1 for the temporary volume's surface,
// already in voxels; the surface itself keeps its positions); the quad mesh
// comes back out of them in ExtractQuadMesh, in the surface's own units.
// With onGivenSurface the quads' corners are placed on the surface's own
// positions (a file's mesh), the field and the parametrisation having
// worked on the smoothed ones; without, on the smoothed mesh (the temporary
// volume's surface, whose voxel steps the smoothing takes away).
// With approxPolycount, a surface of far more triangles than that many
// quads need is worked on in a coarser copy (the engine's symmetryAxis,
// set before, keeps its mirror plane's vertices), and the quads are put
// back onto the surface itself.
void BuildEngineMesh(CrossFieldQuadrangulator& engine, RetopoInputMesh& surface, float workingScale,
                     bool onGivenSurface = true, int approxPolycount = 0);
// The stages from the curvature smoothing to the parametrisation on the
// engine's initial mesh (its symmetryAxis, worldToVolume and densities set
// by the caller). Each stage's time goes to the stage log when logStages is
// set.
void RunCrossFieldStages(CrossFieldQuadrangulator& engine, const std::vector<std::vector<comms::cVec3>>& strokes,
                         int mirrorFlags, int approxPolycount, bool logStages);

}  // namespace retopo
